/*
 * Implements the 64-bit Mersenne Twister as a small inline engine. seed() fills the state words
 * and rewinds the position; each call then renews the word at that position, steps on and returns
 * a scrambled copy.
 */
#pragma once

#include <cstdint>

namespace Zarovia::Core {

// MT19937-64, producing one state word per output so no draw pays for a full
// regeneration of the state.
class MersenneTwister64 {
public:
    static constexpr uint32_t stateSize   = 312;
    static constexpr uint64_t defaultSeed = 5489;

    explicit MersenneTwister64(uint64_t seedValue = defaultSeed) noexcept { seed(seedValue); }

    void seed(uint64_t value) noexcept
    {
        m_words[0] = value;
        for (uint32_t i = 1; i < stateSize; ++i) {
            const uint64_t prev = m_words[i - 1];
            m_words[i]          = 6364136223846793005ULL * (prev ^ (prev >> 62)) + i;
        }
        m_pos = 0;
    }

    uint64_t operator()() noexcept
    {
        constexpr uint32_t middle    = 156;
        constexpr uint64_t upperMask = ~uint64_t(0) << 31;
        constexpr uint64_t lowerMask = ~upperMask;
        constexpr uint64_t matrixA   = 0xB5026F5AA96619E9ULL;

        const uint32_t i    = m_pos;
        const uint32_t next = i + 1 == stateSize ? 0 : i + 1;
        // Index of the word 156 places ahead, wrapped by hand: i = 200 gives 200 + 156 - 312 = 44.
        const uint32_t mid  = i < stateSize - middle ? i + middle : i + middle - stateSize;

        // Joins the upper 33 bits of this word with the lower 31 of the next. At i = 311 the next
        // word is word 0, already renewed in this round.
        const uint64_t x  = (m_words[i] & upperMask) | (m_words[next] & lowerMask);
        uint64_t       xa = x >> 1;
        if (x & 1)
            xa ^= matrixA;
        uint64_t y = m_words[mid] ^ xa;
        m_words[i] = y;
        m_pos      = next;

        y ^= (y >> 29) & 0x5555555555555555ULL;
        y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
        y ^= (y << 37) & 0xFFF7EEE000000000ULL;
        y ^= y >> 43;
        return y;
    }

private:
    uint64_t m_words[stateSize];
    uint32_t m_pos = 0;
};

}
