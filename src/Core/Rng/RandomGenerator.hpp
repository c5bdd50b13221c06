/*
 * Declares the concrete generator, which holds a Mersenne Twister engine and the seed it was last
 * started from. setSeed() updates both together, and the drawing methods advance the engine only,
 * so getSeed() keeps naming the start of the current sequence.
 */
#pragma once

#include "IRandomGenerator.hpp"
#include "MersenneTwister64.hpp"
#include "ZRCoreRngExport.hpp"

namespace Zarovia::Core {

class ZRCORERNG_EXPORT RandomGenerator : public IRandomGenerator {
public:
    RandomGenerator() noexcept;
    ~RandomGenerator() override;

    void     setSeed(uint64_t seed) override;
    uint64_t getSeed() const override;
    void     makeNewSeed() override;

    std::vector<uint64_t> reservedList() override;
    void                  reservedHook() override;

    uint64_t              gen(uint64_t max) override;
    uint64_t              genSum(uint64_t count) override;
    std::vector<uint64_t> genSequence(uint64_t count, uint64_t max) override;

    uint8_t              genSmall(uint8_t max) override;
    uint64_t             genSumSmall(uint64_t count, uint8_t max) override;
    std::vector<uint8_t> genSequenceSmall(uint64_t count, uint8_t max) override;

private:
    MersenneTwister64 m_engine;
    // Matches the engine's own default, so getSeed() is right before any setSeed().
    uint64_t          m_seed = MersenneTwister64::defaultSeed;
};

}
