#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMap.hpp"
#include "Model/ZRMap.hpp"

#include <cstdint>
#include <string>

namespace Kestrum {
class ByteOrderDataStream;
class PropertyTree;
}

namespace Zarovia {

// The header of a legacy saved game, up to the map description; the game state behind it is
// neither read nor written. Names are raw bytes in the legacy text encoding.
struct ZRMAPUTIL_EXPORT H3SVGSaveGame {
    uint32_t    m_verMajor   = 0;
    uint32_t    m_verMinor   = 0;
    MapFormat   m_format     = MapFormat::Invalid;
    uint8_t     m_anyPlayers = 0; // the byte as read; any non-zero value is true
    std::string m_mapName;
    std::string m_mapDescr;
    H3MTileMap  m_tiles; // the binary form carries only the size and the underground flag

    // Both fail with "Invalid map format:N" for a format a saved game cannot hold.
    void readBinary(Kestrum::ByteOrderDataStream& stream);
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const;

    void toJson(Kestrum::PropertyTree& data) const;
    void fromJson(const Kestrum::PropertyTree& data);

    bool operator==(const H3SVGSaveGame&) const = default;
};

}
