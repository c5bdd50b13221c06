#pragma once

#include "ZRTileMap.hpp"

#include "LibraryTerrain.hpp"
#include "Logger.hpp"
#include "LoggerBackend.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Testing {

// Collects log messages while alive, then puts the console backend back.
class LogCapture {
public:
    struct Backend : Kestrum::ILoggerBackend {
        std::vector<std::pair<int, std::string>>* m_messages = nullptr;
        bool IsLogLevelEnabled(int) const override { return true; }
        void FlushMessage(const std::string& message, int level) const override { m_messages->emplace_back(level, message); }
    };
    LogCapture()
    {
        auto backend        = std::make_unique<Backend>();
        backend->m_messages = &m_messages;
        Kestrum::Logger::SetLoggerBackend(std::move(backend));
    }
    ~LogCapture() { Kestrum::Logger::SetLoggerBackend(std::make_unique<Kestrum::LoggerBackendConsole>(5, 0)); }

    std::vector<std::pair<int, std::string>> m_messages;
};

// A terrain with every sprite block present, its offsets derived as the database does.
inline Core::LibraryTerrain makeTerrain(const std::string& id, Core::LibraryTerrain::TileBase base, bool rotations = false)
{
    Core::LibraryTerrain terrain;
    terrain.id                            = id;
    terrain.tileBase                      = base;
    terrain.pres.dirtBorderTilesOffset    = 0;
    terrain.pres.sandBorderTilesOffset    = 20;
    terrain.pres.mixedBorderTilesOffset   = 40;
    terrain.pres.centerTilesOffset        = 49;
    terrain.pres.centerTilesCount         = 8;
    terrain.pres.centerTilesClearCount    = 4;
    terrain.pres.specialBorderTilesOffset = 57;
    terrain.pres.hasRotations             = rotations;
    terrain.calculateBorderOffsets();
    return terrain;
}

inline ZRTileMap makeMap(int32_t width, int32_t height, int32_t depth, Core::LibraryTerrainConstPtr terrain = nullptr)
{
    ZRTileMap map;
    map.m_width  = width;
    map.m_height = height;
    map.m_depth  = depth;
    map.updateSize();
    for (auto& tile : map.m_tiles)
        tile.m_terrain = terrain;
    return map;
}

}
