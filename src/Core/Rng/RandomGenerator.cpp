/*
 * Implements the seeded generator on top of MersenneTwister64. Bounded draws pass through two
 * helpers that mask and reject engine outputs, while genSum() adds raw outputs. Since the methods
 * share one engine, each draw shifts what later calls return.
 */
#include "RandomGenerator.hpp"

#include <bit>
#include <random>

namespace Zarovia::Core {

IRandomGenerator::~IRandomGenerator() = default;

namespace {

// Draw in [0, max]: take the low bits that cover max, reject values above it.
// Every attempt uses one engine output; max 0 uses none.
uint64_t drawUpTo(MersenneTwister64& engine, uint64_t max)
{
    // Also keeps the shift below valid: bit_width(0) is 0, and shifting a 64-bit value by 64 is
    // undefined.
    if (max == 0)
        return 0;
    if (max == ~uint64_t(0))
        return engine();
    // For max 5 the bit width is 3 and the mask 7, so 6 and 7 are drawn again. Reducing by modulo
    // instead would favour some values.
    const uint64_t mask = ~uint64_t(0) >> (64 - std::bit_width(max));
    uint64_t       x;
    do {
        x = engine() & mask;
    } while (x > max);
    return x;
}

uint8_t drawUpToSmall(MersenneTwister64& engine, uint8_t max)
{
    if (max == 0)
        return 0;
    const uint64_t mask = (uint64_t(1) << std::bit_width(uint32_t(max))) - 1;
    uint64_t       x;
    do {
        x = engine() & mask;
    } while (x > max);
    return static_cast<uint8_t>(x);
}

}

RandomGenerator::RandomGenerator() noexcept = default;
RandomGenerator::~RandomGenerator()         = default;

void RandomGenerator::setSeed(uint64_t seed)
{
    m_engine.seed(seed);
    m_seed = seed;
}

uint64_t RandomGenerator::getSeed() const
{
    return m_seed;
}

void RandomGenerator::makeNewSeed()
{
    std::random_device device;
    // Each call yields an unsigned int, so two are joined into one 64-bit seed.
    const uint64_t     low  = device();
    const uint64_t     high = device();
    // Going through setSeed() records the seed, so getSeed() can later replay the sequence.
    setSeed(low | (high << 32));
}

std::vector<uint64_t> RandomGenerator::reservedList()
{
    return {};
}

void RandomGenerator::reservedHook() { }

uint64_t RandomGenerator::gen(uint64_t max)
{
    return drawUpTo(m_engine, max);
}

uint64_t RandomGenerator::genSum(uint64_t count)
{
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count; ++i)
        sum += m_engine();
    return sum;
}

std::vector<uint64_t> RandomGenerator::genSequence(uint64_t count, uint64_t max)
{
    std::vector<uint64_t> result;
    // A count beyond max_size() throws std::length_error here, before the engine has moved.
    result.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        result.push_back(drawUpTo(m_engine, max));
    return result;
}

uint8_t RandomGenerator::genSmall(uint8_t max)
{
    return drawUpToSmall(m_engine, max);
}

uint64_t RandomGenerator::genSumSmall(uint64_t count, uint8_t max)
{
    // Gives the same result as the loop would, without running count times.
    if (max == 0)
        return 0;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count; ++i)
        sum += drawUpToSmall(m_engine, max);
    return sum;
}

std::vector<uint8_t> RandomGenerator::genSequenceSmall(uint64_t count, uint8_t max)
{
    std::vector<uint8_t> result;
    result.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        result.push_back(drawUpToSmall(m_engine, max));
    return result;
}

}
