#pragma once

// Campaign header parts laid out byte by byte, as the legacy format stores them, and the gzip
// members a campaign file is made of.

#include "CompressionUtils.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Zarovia::Testing {

inline std::string le32(uint32_t v)
{
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}

inline std::string str32(const std::string& text)
{
    return le32(static_cast<uint32_t>(text.size())) + text;
}

inline std::string cutscene(uint8_t enabled, uint8_t video = 0, uint8_t music = 0, const std::string& text = "")
{
    std::string s(1, char(enabled));
    if (enabled)
        s += std::string{char(video), char(music)} + str32(text);
    return s;
}

// Trailing blocks before version 10: 20 bytes, 17 more (18 from version 6), a kind byte and its entries.
inline std::string trailingBlock(uint32_t version, const std::string& kindAndEntries, char fill = '\x11')
{
    return std::string(20 + (version >= 6 ? 18 : 17), fill) + kindAndEntries;
}

// Version 10: 33 bytes, then as many as the scenario's index asks for.
inline std::string trailingBlock10(uint32_t index, char fill = '\x22')
{
    static const uint32_t sizes[] = {31, 34, 34, 37, 21, 33, 35, 31};
    return std::string(33 + sizes[index], fill);
}

struct ScenarioBytes {
    std::string filename;
    std::string preconditions; // packed bytes
    std::string cutscenes;     // prolog (and extras), epilog (and extras)
    std::string trailing;
    uint32_t    packedMapSize = 1234;
    std::string regionText    = "region";
};

inline std::string scenarioBytes(const ScenarioBytes& s)
{
    return str32(s.filename) + le32(s.packedMapSize) + s.preconditions + "\x03\x02" + str32(s.regionText) + s.cutscenes
        + s.trailing;
}

// The header fields up to the first scenario.
inline std::string campaignHead(uint32_t version, const std::string& name = "Camp", const std::string& description = "About")
{
    std::string s = le32(version);
    if (version >= 10)
        s += le32(0x01020304) + le32(0xFFFFFFFF) + "\x07" + le32(42);
    s += "\x05" + str32(name) + str32(description);
    if (version > 4)
        s += "\x01"; // difficulty chosen by the player
    s += "\x09";     // music
    return s;
}

// A header of slots in the campaign's layout, each holding a map ("s<i>.h3m") or empty (no name,
// no packed size), with disabled cutscenes and all-zero trailing blocks.
inline std::string slotsCampaign(uint32_t version, const std::vector<bool>& holdsMap)
{
    std::string s = campaignHead(version);
    for (size_t i = 0; i < holdsMap.size(); ++i) {
        ScenarioBytes sc;
        if (holdsMap[i]) {
            sc.filename = "s" + std::to_string(i) + ".h3m";
        } else {
            sc.packedMapSize = 0;
            sc.regionText.clear();
        }
        sc.preconditions = std::string((holdsMap.size() + 7) / 8, '\0');
        sc.cutscenes     = std::string(version >= 10 ? 6 : 2, '\0');
        sc.trailing =
            version >= 10 ? trailingBlock10(static_cast<uint32_t>(i), '\0') : trailingBlock(version, std::string(1, '\0'), '\0');
        s += scenarioBytes(sc);
    }
    return s;
}

inline std::string gzip(const std::string& bytes, int level = 5)
{
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(bytes.begin(), bytes.end());
    Kestrum::compressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip, level, false});
    return std::string(out.ref().begin(), out.ref().end());
}

inline std::string gunzip(const std::string& bytes)
{
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(bytes.begin(), bytes.end());
    Kestrum::uncompressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip, 5, false});
    return std::string(out.ref().begin(), out.ref().end());
}

// The unpacked content of each gzip member of a file, in order.
inline std::vector<std::string> gzipMembers(const std::string& file)
{
    std::vector<std::string> result;
    for (size_t pos = 0; pos < file.size();) {
        const auto*  data = reinterpret_cast<const uint8_t*>(file.data()) + pos;
        const size_t size =
            Kestrum::compressedMemberSize(data, file.size() - pos, {Kestrum::CompressionInfo::Type::Gzip, 5, false});
        result.push_back(gunzip(file.substr(pos, size)));
        pos += size;
    }
    return result;
}

}
