#pragma once

#include "ZRMapUtilExport.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace Zarovia {

// The GB18030 code as the C library's conversion has it (the table of GB18030-2022), made from that
// conversion: the one table by which texts are read, written and judged.
//
// A character is one byte below 0x80, two bytes (a lead 0x81-0xFE, a trail 0x40-0x7E or 0x80-0xFE)
// or four (0x81-0xFE, a digit, 0x81-0xFE, a digit). The conversion reads every two-byte sequence,
// those of the user-defined areas as characters of the private use area, and the four-byte ones of
// its table.
class ZRMAPUTIL_EXPORT Gb18030Table {
public:
    // The table of the two-byte characters, made on first use; the four-byte ones and the way back
    // are made when first needed.
    static const Gb18030Table& get();

    // What the bytes from `at` on are.
    struct Sequence {
        int32_t c      = -1;    // the character; -1 where the bytes there are none
        uint8_t length = 0;     // the bytes of the character; 0 where they are none
        bool    cut    = false; // none, as the bytes end inside a sequence that could be one
    };
    Sequence at(std::string_view bytes, size_t at) const
    {
        const auto lead = static_cast<uint8_t>(bytes[at]);
        if (lead < 0x80)
            return {lead, 1, false};
        if (lead == 0x80 || lead == 0xFF)
            return {};
        if (at + 1 >= bytes.size())
            return {-1, 0, true};
        const auto second = static_cast<uint8_t>(bytes[at + 1]);
        if (second >= 0x30 && second <= 0x39)
            return fourBytes(bytes, at);
        if (second < 0x40 || second == 0x7F || second == 0xFF)
            return {};
        const int32_t c = m_twoBytes[twoByteIndex(lead, second)];
        return {c, static_cast<uint8_t>(c < 0 ? 0 : 2), false};
    }

    // Whether writing the character of the sequence at `at` gives its bytes back.
    bool givesBack(const Sequence& sequence, std::string_view bytes, size_t at) const;

    // The bytes of a character, the first in the highest byte of the value: two bytes or four; 0
    // where the code has none.
    uint32_t bytesOf(int32_t c) const;

    // Whether a character is one of the private use areas.
    static bool isPrivateUse(int32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

private:
    Gb18030Table();

    static size_t twoByteIndex(uint8_t lead, uint8_t trail) { return (lead - 0x81u) * 191u + (trail - 0x40u); }
    Sequence      fourBytes(std::string_view bytes, size_t at) const;
    void          makeFourBytes() const;
    void          makeWayBack() const;

    std::vector<int32_t> m_twoBytes; // by twoByteIndex, -1 where the conversion reads none

    // The characters of the Basic Multilingual Plane by their linear place from 81 30 81 30 on, 0 where
    // the conversion reads none.
    // Made once; the flags say so without the cost of a call_once for each character read.
    mutable std::once_flag        m_fourBytesMade;
    mutable std::atomic<bool>     m_fourBytesReady{false};
    mutable std::vector<uint16_t> m_fourBytes;
    // Whether each two-byte character is written with its pair; the bytes of each character of the
    // Basic Multilingual Plane, 0 where there are none; the characters above it that have two bytes.
    mutable std::once_flag                            m_wayBackMade;
    mutable std::atomic<bool>                         m_wayBackReady{false};
    mutable std::vector<bool>                         m_twoBytesBack;
    mutable std::vector<uint32_t>                     m_bytesOfBmp;
    mutable std::vector<std::pair<int32_t, uint32_t>> m_bytesAbove;
};

}
