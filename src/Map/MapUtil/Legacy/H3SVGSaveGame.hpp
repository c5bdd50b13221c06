#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMap.hpp"
#include "Model/ZRMap.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Kestrum {
class ByteOrderDataStream;
class PropertyTree;
}

namespace Zarovia {

// The header of a legacy saved game, up to the map description; the game state behind it is
// neither read nor written. The names are decoded with the code page detected from them.
struct ZRMAPUTIL_EXPORT H3SVGSaveGame {
    uint32_t   m_verMajor   = 0;
    uint32_t   m_verMinor   = 0;
    MapFormat  m_format     = MapFormat::Invalid;
    uint8_t    m_anyPlayers = 0; // the byte as read; any non-zero value is true
    LegacyText m_mapName;
    LegacyText m_mapDescr;
    H3MTileMap m_tiles; // the binary form carries only the size and the underground flag
    CodePage   m_codePage = CodePage::Windows1252;

    // Both fail with "Invalid map format:N" for a format a saved game cannot hold.
    // The names are decoded with `codePage`, or with the code page guessed from them.
    CodePageGuess readBinary(Kestrum::ByteOrderDataStream& stream, std::optional<CodePage> codePage = std::nullopt);
    void          writeBinary(Kestrum::ByteOrderDataStream& stream) const;

    void toJson(Kestrum::PropertyTree& data) const;
    void fromJson(const Kestrum::PropertyTree& data);

    bool operator==(const H3SVGSaveGame&) const = default;
};

}
