/*
 * Pins down the exact output of RandomGenerator, so that a given seed keeps giving the same
 * values. The raw stream is compared with std::mt19937_64, and bounded draws with a second
 * mask-and-reject routine and with stored results. Other tests compare two generators in step to
 * show how many engine outputs a call consumes. The rest cover reseeding, oversized requests and
 * the factory's starting state.
 */
#include "RandomGenerator.hpp"
#include "RandomGeneratorFactory.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using Zarovia::Core::RandomGenerator;
using Zarovia::Core::RandomGeneratorFactory;

namespace {

constexpr uint64_t fullRange = ~uint64_t(0);

// With the full range as bound, gen() returns one engine output unmasked, which exposes the raw
// stream.
uint64_t raw(RandomGenerator& g)
{
    return g.gen(fullRange);
}

}

// The C++ standard fixes the 10000th output of a default-seeded mt19937_64 at this value.
TEST(RandomGenerator, PublishedCheckValue)
{
    RandomGenerator g;
    EXPECT_EQ(g.getSeed(), 5489u);
    uint64_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = raw(g);
    EXPECT_EQ(value, 9981545732273789042ULL);
}

TEST(RandomGenerator, MatchesStandardEngine)
{
    // Includes the smallest and largest seeds, 0 and all ones, beside the default one.
    for (uint64_t seed : {uint64_t(0), uint64_t(5489), uint64_t(1), fullRange, uint64_t(0x0123456789ABCDEFULL)}) {
        RandomGenerator g;
        g.setSeed(seed);
        std::mt19937_64 reference(seed);
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ(raw(g), reference()) << "seed " << seed << " output " << i;
    }
}

// Bounded draws keep the low bits that cover the bound and discard outputs above it.
TEST(RandomGenerator, BoundedDrawsMaskAndReject)
{
    RandomGenerator g;
    g.setSeed(77);
    std::mt19937_64 reference(77);
    // Repeats the masking and rejection on the reference engine. Both sides run on one stream
    // through all the draws, so a single extra or missing output would upset the comparisons that
    // follow.
    auto            next = [&](uint64_t mask, uint64_t max) {
        uint64_t x;
        do {
            x = reference() & mask;
        } while (x > max);
        return x;
    };
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(g.gen(5), next(7, 5));
        ASSERT_EQ(g.genSmall(200), next(255, 200));
        // A bound of 2^63 + 1 needs all 64 bits, so the mask removes nothing and almost half of
        // the outputs are rejected.
        ASSERT_EQ(g.gen((uint64_t(1) << 63) + 1), next(fullRange, (uint64_t(1) << 63) + 1));
    }
}

TEST(RandomGenerator, GoldenSequences)
{
    const uint64_t maxes[] = {1, 5, 6, 7, 100, 1000000, uint64_t(1) << 32, (uint64_t(1) << 63) + 1, fullRange - 1, fullRange};
    const uint64_t expectedGen[] = {
        1ULL,
        0ULL,
        1ULL,
        7ULL,
        4ULL,
        490725ULL,
        787948352ULL,
        5794988662116461242ULL,
        2323206567115561569ULL,
        9841624324029939057ULL,
        0ULL,
        2ULL,
        0ULL,
        0ULL,
        40ULL,
        435818ULL,
        754687637ULL,
        6390373170342054668ULL,
        3769337116365742868ULL,
        6021634465780350505ULL,
    };
    const uint8_t smallMaxes[]    = {1, 2, 5, 6, 7, 100, 128, 200, 254, 255};
    const uint8_t expectedSmall[] = {1, 0, 3, 5, 0, 45, 88, 23, 23, 178, 0, 0, 5, 5, 3, 89, 114, 118, 40, 168};

    RandomGenerator g;
    g.setSeed(20240611);
    // Twenty results over ten bounds: the index wraps, so each bound is used twice. The small
    // draws below continue the same stream, so changing the number or order of these draws changes
    // their expected values too.
    for (size_t i = 0; i < std::size(expectedGen); ++i)
        EXPECT_EQ(g.gen(maxes[i % std::size(maxes)]), expectedGen[i]) << "draw " << i;
    for (size_t i = 0; i < std::size(expectedSmall); ++i)
        EXPECT_EQ(g.genSmall(smallMaxes[i % std::size(smallMaxes)]), expectedSmall[i]) << "small draw " << i;
}

TEST(RandomGenerator, BoundZeroDrawsNothing)
{
    // Records the first two raw outputs. The other generator must return the second one right
    // after its zero-bound calls, which proves that they consumed nothing.
    RandomGenerator plain;
    const uint64_t  first  = raw(plain);
    const uint64_t  second = raw(plain);

    RandomGenerator g;
    EXPECT_EQ(raw(g), first);
    EXPECT_EQ(g.gen(0), 0u);
    EXPECT_EQ(g.genSmall(0), 0u);
    EXPECT_EQ(g.genSumSmall(50, 0), 0u);
    EXPECT_EQ(g.genSequence(4, 0), std::vector<uint64_t>(4, 0));
    EXPECT_EQ(g.genSequenceSmall(4, 0), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(g.reservedList().empty());
    g.reservedHook();
    EXPECT_EQ(raw(g), second);
}

TEST(RandomGenerator, SumsAndSequencesFollowSingleDraws)
{
    // Equal seeds keep both generators in step: a makes the combined call while b makes the
    // matching single draws.
    RandomGenerator a;
    RandomGenerator b;
    a.setSeed(99);
    b.setSeed(99);

    const uint64_t r0 = raw(b), r1 = raw(b), r2 = raw(b);
    EXPECT_EQ(a.genSum(3), r0 + r1 + r2); // wraps mod 2^64

    uint64_t smallSum = 0;
    for (int i = 0; i < 10; ++i)
        smallSum += b.genSmall(6);
    EXPECT_EQ(a.genSumSmall(10, 6), smallSum);

    std::vector<uint64_t> seq;
    for (int i = 0; i < 7; ++i)
        seq.push_back(b.gen(1000));
    EXPECT_EQ(a.genSequence(7, 1000), seq);

    std::vector<uint8_t> seqSmall;
    for (int i = 0; i < 7; ++i)
        seqSmall.push_back(b.genSmall(9));
    EXPECT_EQ(a.genSequenceSmall(7, 9), seqSmall);

    // Equal next outputs show that both sides consumed the same number of engine outputs, not just
    // that the results agreed.
    EXPECT_EQ(raw(a), raw(b));
}

TEST(RandomGenerator, SeedRestartsSequence)
{
    RandomGenerator g;
    g.setSeed(31337);
    const auto first = g.genSequence(20, 12345);
    // Moves the engine well past the first sequence, so only a real restart can reproduce it.
    g.genSum(500);
    g.setSeed(g.getSeed());
    EXPECT_EQ(g.getSeed(), 31337u);
    EXPECT_EQ(g.genSequence(20, 12345), first);

    g.makeNewSeed();
    // The new seed is not known in advance; getSeed() must report it well enough to rebuild the
    // same stream elsewhere.
    RandomGenerator copy;
    copy.setSeed(g.getSeed());
    EXPECT_EQ(copy.genSequence(20, fullRange), g.genSequence(20, fullRange));
}

TEST(RandomGenerator, HugeSequenceRaisesLengthError)
{
    RandomGenerator g;
    // The count of 2^64 - 1 exceeds what a vector can hold, so reserve() throws before any draw or
    // large allocation.
    EXPECT_THROW(g.genSequence(fullRange, 5), std::length_error);
    EXPECT_THROW(g.genSequenceSmall(fullRange, 5), std::length_error);
}

TEST(RandomGeneratorFactory, GeneratorsStartFromDefaultSeed)
{
    const RandomGeneratorFactory factory;
    auto                         a = factory.create();
    auto                         b = factory.create();
    // Two separate objects, so drawing from one does not advance the other.
    ASSERT_NE(a, b);
    EXPECT_EQ(a->getSeed(), 5489u);
    EXPECT_EQ(a->genSequence(50, 999), b->genSequence(50, 999));
}
