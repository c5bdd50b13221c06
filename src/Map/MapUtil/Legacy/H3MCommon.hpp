#pragma once

#include "ZRMapUtilExport.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
}

namespace Zarovia {

// All bits set: what the file holds for no id, amount or count.
inline constexpr uint32_t s_h3mNone = 0xFFFFFFFFu;

// A flag the file stores as one byte: any byte but 0 is set, and the byte read is written back as
// it came. Set from a bool it holds 1.
struct H3MFlag {
    uint8_t m_byte = 0;

    constexpr H3MFlag() = default;
    constexpr H3MFlag(bool value)
        : m_byte(value ? 1 : 0)
    { }
    constexpr operator bool() const { return m_byte != 0; }

    bool                  operator==(const H3MFlag&) const = default;
    friend constexpr bool operator==(H3MFlag flag, bool value) { return bool(flag) == value; }
};

ZRMAPUTIL_EXPORT Kestrum::ByteOrderDataStream& operator>>(Kestrum::ByteOrderDataStream& stream, H3MFlag& flag);
ZRMAPUTIL_EXPORT Kestrum::ByteOrderDataStream& operator<<(Kestrum::ByteOrderDataStream& stream, H3MFlag flag);

// Records shared by the legacy map and its objects, held as the file stores them.

struct H3MPos {
    uint8_t m_x = 0;
    uint8_t m_y = 0;
    uint8_t m_z = 0;

    bool operator==(const H3MPos&) const = default;
};

struct H3MSecSkill {
    uint8_t m_id    = 0;
    uint8_t m_level = 0;

    bool operator==(const H3MSecSkill&) const = default;
};

struct H3MResourceSet {
    std::vector<uint32_t> m_resourceAmount;

    bool operator==(const H3MResourceSet&) const = default;
};

// A hero's artifacts: main slots, catapult, spell book, fifth misc slot and the backpack.
struct H3MArtSet {
    H3MFlag               m_hasArts = false;
    std::vector<uint32_t> m_mainSlots;
    uint32_t              m_cata  = 0;
    uint32_t              m_book  = 0;
    uint32_t              m_misc5 = 0;
    std::vector<uint32_t> m_bagSlots;

    static constexpr std::size_t s_mainSlotsCount = 16;

    bool operator==(const H3MArtSet&) const = default;

    // The stream's user data holds the map's MapFormatFeatures.
    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
    ZRMAPUTIL_EXPORT void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
};

struct H3MSpellSet {
    H3MFlag              m_hasCustomSpells = false;
    std::vector<uint8_t> m_spells; // one flag per spell

    bool operator==(const H3MSpellSet&) const = default;

    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
    ZRMAPUTIL_EXPORT void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
};

struct H3MPrimSkillSet {
    H3MFlag              m_hasCustomPrimSkills = false;
    std::vector<uint8_t> m_primSkills;

    bool operator==(const H3MPrimSkillSet&) const = default;

    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
    ZRMAPUTIL_EXPORT void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
};

}
