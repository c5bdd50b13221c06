/*
 * Reads and writes the header of a saved game in two forms, binary and JSON, which meet in the
 * fields of one struct. The binary side goes strictly in stream order: magic, versions, format,
 * map size, then the two texts, which are decoded last because both share one code page. The JSON
 * side runs through the reflected field table, with the player flag handled by hand.
 */
#include "Legacy/H3SVGSaveGame.hpp"
#include "Legacy/TextReading.hpp"

#include "Legacy/H3MMapReflection.hpp"
#include "Legacy/H3MObjectStreamDetail.hpp"

#include "ByteOrderStream.hpp"
#include "PropertyTree.hpp"
#include "Json/MapJsonEngine.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

// The flag is a byte on disk and a boolean in JSON, so it is read and written beside the table.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::H3SVGSaveGame> {
    using T = Zarovia::H3SVGSaveGame;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The code page is written even at its default: without the key, recordedCodePage finds
        // none on reading and the choice made here is lost.
        return std::tuple{
            Field{"format", &T::m_format},
            Field{"verMajor", &T::m_verMajor},
            Field{"verMinor", &T::m_verMinor},
            Field{"mapName", &T::m_mapName},
            Field{"mapDescr", &T::m_mapDescr},
            Field{"tiles", &T::m_tiles, FieldAlwaysWrite},
            Field{"codePage", &T::m_codePage, FieldAlwaysWrite},
        };
    }
};

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;

constexpr Kestrum::Reflection::PropertyTreeWriter s_saveWriter{.resetTarget = true, .omitDefaults = true};
constexpr Kestrum::Reflection::PropertyTreeReader s_saveReader{.fillDefaults = true};

constexpr char     s_magic[]   = "H3SVG";
// Leaves out the terminating null of the array, which is not on disk.
constexpr uint64_t s_magicSize = 5;
constexpr int64_t  s_firstGap  = 3;
// With 5 magic bytes, the gap of 3 and two 4-byte versions before it, this gap puts the format at
// offset 48.
constexpr int64_t  s_secondGap = 32;
constexpr uint8_t  s_nameWidth = 2;

bool acceptedFormat(MapFormat format)
{
    switch (format) {
        case MapFormat::ROE:
        case MapFormat::AB:
        case MapFormat::SOD:
        case MapFormat::HOTA1:
        case MapFormat::HOTA2:
        case MapFormat::HOTA3:
        case MapFormat::WOG:
        case MapFormat::VCMI: return true;
        default: return false;
    }
}

void requireFormat(MapFormat format)
{
    if (!acceptedFormat(format))
        throw std::runtime_error("Invalid map format:" + std::to_string(static_cast<int32_t>(format)));
}

}

CodePageGuess H3SVGSaveGame::readBinary(Kestrum::ByteOrderDataStream& stream, std::optional<CodePage> codePage)
{
    auto& buffer = stream.getBuffer();
    char  magic[s_magicSize];
    stream.readBlock(magic, s_magicSize);
    if (std::memcmp(magic, s_magic, s_magicSize) != 0)
        throw std::runtime_error(std::string("Invalid H3 savegame provided, must start from ") + s_magic + " magic sequence.");
    // The gaps are passed over unchecked; the next read fails when the input ended inside one.
    buffer.markRead(s_firstGap);
    stream >> m_verMajor >> m_verMinor;
    buffer.markRead(s_secondGap);

    const auto format = static_cast<MapFormat>(stream.readUInt32());
    // Stored before the check, so a refused format leaves Invalid in the object while the error
    // still reports the number read.
    m_format          = acceptedFormat(format) ? format : MapFormat::Invalid;
    requireFormat(format);

    stream >> m_anyPlayers >> m_tiles.m_size >> m_tiles.m_hasUnderground;
    Detail::SizeWidthScope width(stream, s_nameWidth);
    stream.readString(m_mapName);
    stream.readString(m_mapDescr);
    const CodePageGuess guess = decodeLegacyTexts({&m_mapName, &m_mapDescr}, codePage);
    m_codePage                = guess.codePage;
    return guess;
}

void H3SVGSaveGame::writeBinary(Kestrum::ByteOrderDataStream& stream) const
{
    // A file the reader would refuse is never written.
    requireFormat(m_format);
    stream.writeBlock(s_magic, s_magicSize);
    // Skipped bytes are not kept by readBinary, so the gaps come out as zeros whatever the source
    // file held.
    Detail::zeros(stream, s_firstGap);
    stream << m_verMajor << m_verMinor;
    Detail::zeros(stream, s_secondGap);
    stream << static_cast<uint32_t>(m_format) << m_anyPlayers << m_tiles.m_size << m_tiles.m_hasUnderground;
    Detail::SizeWidthScope width(stream, s_nameWidth);
    // The second callback turns the address of a text that failed to encode into its JSON key;
    // with two texts, whatever is not the name is the description.
    writeNamingTexts(
        [&] {
            writeLegacyText(stream, m_mapName, m_codePage);
            writeLegacyText(stream, m_mapDescr, m_codePage);
        },
        [this](const LegacyText* text) { return text == &m_mapName ? "mapName" : "mapDescr"; });
}

void H3SVGSaveGame::toJson(PropertyTree& data) const
{
    s_saveWriter.writeStruct(*this, data);
    // The key is left out for 0, which fromJson restores by resetting first. A byte of 7 becomes
    // true here and comes back as 1, while writeBinary keeps the 7.
    if (m_anyPlayers != 0)
        data["anyPlayers"] = PropertyTree(Kestrum::PropertyTreeScalar(true));
}

void H3SVGSaveGame::fromJson(const PropertyTree& data)
{
    *this = H3SVGSaveGame();
    s_saveReader.readStruct(data, *this);
    if (data.contains("anyPlayers"))
        m_anyPlayers = data["anyPlayers"].getScalar().toBool() ? 1 : 0;
    // Must follow readStruct, which fills the texts decoded here; an unknown code page name in the
    // document throws.
    m_codePage = decodeRawJsonTexts(std::vector<LegacyText*>{&m_mapName, &m_mapDescr}, recordedCodePage(data)).codePage;
}

}
