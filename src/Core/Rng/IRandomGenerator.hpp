/*
 * Abstract interface through which callers seed a generator and draw single values, sums or
 * sequences, in 64-bit or 8-bit form. The draws are not const, since they advance the generator,
 * so the order of calls decides the results.
 */
#pragma once

#include "ZRCoreRngExport.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

// Seeded random draws. Bounded draws give values in [0, max].
class ZRCORERNG_EXPORT IRandomGenerator {
public:
    virtual ~IRandomGenerator();

    virtual void     setSeed(uint64_t seed) = 0;
    virtual uint64_t getSeed() const        = 0;
    virtual void     makeNewSeed()          = 0;

    virtual std::vector<uint64_t> reservedList() = 0;
    virtual void                  reservedHook() = 0;

    virtual uint64_t              gen(uint64_t max)                         = 0;
    // Takes no bound: RandomGenerator adds up full 64-bit outputs, so the sum may wrap.
    virtual uint64_t              genSum(uint64_t count)                    = 0;
    virtual std::vector<uint64_t> genSequence(uint64_t count, uint64_t max) = 0;

    virtual uint8_t              genSmall(uint8_t max)                         = 0;
    virtual uint64_t             genSumSmall(uint64_t count, uint8_t max)      = 0;
    virtual std::vector<uint8_t> genSequenceSmall(uint64_t count, uint8_t max) = 0;
};

}
