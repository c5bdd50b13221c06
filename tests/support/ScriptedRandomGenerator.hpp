/*
 * Replaces random draws with values a test queues in advance, and logs each draw request with its
 * arguments. The gen methods write their log entry first and then take values through one shared
 * helper, so they all use up the same queue in call order.
 */
#pragma once

#include "IRandomGenerator.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Zarovia::Testing {

using Core::IRandomGenerator;

// Draws come from a script, front first; without a script every draw gives its upper bound, so
// that no chance below 1 succeeds. Every call is recorded as "gen N", "genSmall N" and so on.
class ScriptedRandomGenerator : public IRandomGenerator {
public:
    std::deque<uint64_t>     script;
    std::vector<std::string> calls;

    // The seed is only stored and read back; it has no influence on the draws.
    void     setSeed(uint64_t seed) override { m_seed = seed; }
    uint64_t getSeed() const override { return m_seed; }
    void     makeNewSeed() override { }

    std::vector<uint64_t> reservedList() override { return {}; }
    void                  reservedHook() override { }

    uint64_t gen(uint64_t max) override
    {
        calls.push_back("gen " + std::to_string(max));
        return next(max);
    }
    // Takes one script entry as the whole sum, limited to count, whereas genSumSmall takes an
    // entry per summand.
    uint64_t genSum(uint64_t count) override
    {
        calls.push_back("genSum " + std::to_string(count));
        return next(count);
    }
    std::vector<uint64_t> genSequence(uint64_t count, uint64_t max) override
    {
        calls.push_back("genSequence " + std::to_string(count) + " " + std::to_string(max));
        std::vector<uint64_t> result;
        for (uint64_t i = 0; i < count; ++i)
            result.push_back(next(max));
        return result;
    }
    uint8_t genSmall(uint8_t max) override
    {
        calls.push_back("genSmall " + std::to_string(max));
        // The cast loses nothing, since next never exceeds max.
        return static_cast<uint8_t>(next(max));
    }
    uint64_t genSumSmall(uint64_t count, uint8_t max) override
    {
        calls.push_back("genSumSmall " + std::to_string(count) + " " + std::to_string(max));
        // With script {2, 9}, count 3 and max 5 the sum is 2 + 5 + 5 = 12: the 9 is cut to 5, and
        // the third draw finds the script empty.
        uint64_t sum = 0;
        for (uint64_t i = 0; i < count; ++i)
            sum += next(max);
        return sum;
    }
    std::vector<uint8_t> genSequenceSmall(uint64_t count, uint8_t max) override
    {
        calls.push_back("genSequenceSmall " + std::to_string(count) + " " + std::to_string(max));
        std::vector<uint8_t> result;
        for (uint64_t i = 0; i < count; ++i)
            result.push_back(static_cast<uint8_t>(next(max)));
        return result;
    }

private:
    uint64_t next(uint64_t max)
    {
        if (script.empty())
            return max;
        const uint64_t value = script.front();
        script.pop_front();
        // The bound is inclusive, and an entry above it is used up all the same.
        return value < max ? value : max;
    }

    uint64_t m_seed = 0;
};

}
