#pragma once

#include "ZRMapUtilExport.hpp"
#include "Model/ZRPos.hpp"

#include "Reflection/EnumNames.hpp"
#include "Database/IGameDatabase.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace Zarovia {

namespace Core {
class IRandomGenerator;
}

// Invalid is what an unknown name reads as; it is no valid layer type.
enum class RiverType : int32_t
{
    Invalid = -1,
    None    = 0,
    Water   = 1,
    Ice     = 2,
    Mud     = 3,
    Lava    = 4,
};

enum class RoadType : int32_t
{
    Invalid     = -1,
    None        = 0,
    Dirt        = 1,
    Gravel      = 2,
    Cobblestone = 3,
};

inline constexpr int32_t s_riverTypeCount = 4; // Water .. Lava
inline constexpr int32_t s_roadTypeCount  = 3; // Dirt .. Cobblestone

// The dense tile grid of a map: terrain, river and road layers with the sprite choice of each.
struct ZRTileMap {
    // Working values of the terrain view pass.
    enum class CornerKind : int32_t
    {
        Unset = 0,
        Sand  = 1,
        Dirt  = 2,
        Same  = 3,
    };

    struct TileView {
        uint8_t m_view                = 0; // the sprite index that is drawn
        uint8_t m_viewMin             = 0; // lowest index the pattern allows
        uint8_t m_viewMid             = 0; // highest index of the clear variants (terrain only)
        uint8_t m_viewMax             = 0; // highest index the pattern allows
        bool    m_flipHor             = false;
        bool    m_flipVert            = false;
        bool    m_recommendedFlipHor  = false;
        bool    m_recommendedFlipVert = false;

        bool operator==(const TileView&) const noexcept = default;
    };

    struct Tile {
        Core::LibraryTerrainConstPtr m_terrain   = nullptr;
        RiverType                    m_riverType = RiverType::None;
        RoadType                     m_roadType  = RoadType::None;
        // Top-left, top-right, bottom-left, bottom-right.
        std::array<CornerKind, 4> m_cornerKinds{};
        TileView                  m_terrainView;
        TileView                  m_roadView;
        TileView                  m_riverView;
        bool                      m_coastal = false; // not water and touches water
        // Working values of the terrain view pass: the chosen sprite block.
        int32_t m_viewBase       = 0;
        int32_t m_viewCount      = 0;
        int32_t m_viewClearCount = 0;

        bool operator==(const Tile&) const noexcept = default;
    };

    // The largest map the formats know: 252 x 252 tiles on two levels.
    static constexpr int32_t s_maxSide  = 252;
    static constexpr int32_t s_maxDepth = 2;

    int32_t           m_width  = 0;
    int32_t           m_height = 0;
    int32_t           m_depth  = 0;
    std::vector<Tile> m_tiles; // (z * height + y) * width + x

    // Addressing: the position must lie inside the map.
    Tile&       get(const ZRPos& pos) noexcept { return m_tiles[index(pos.m_x, pos.m_y, pos.m_z)]; }
    const Tile& get(const ZRPos& pos) const noexcept { return m_tiles[index(pos.m_x, pos.m_y, pos.m_z)]; }
    Tile&       get(int32_t x, int32_t y, int32_t z) noexcept { return m_tiles[index(x, y, z)]; }
    const Tile& get(int32_t x, int32_t y, int32_t z) const noexcept { return m_tiles[index(x, y, z)]; }

    constexpr int32_t correctX(int32_t x) const noexcept { return x > m_width - 1 ? m_width - 1 : (x < 0 ? 0 : x); }
    constexpr int32_t correctY(int32_t y) const noexcept { return y > m_height - 1 ? m_height - 1 : (y < 0 ? 0 : y); }
    constexpr bool    inBounds(int32_t x, int32_t y) const noexcept { return x >= 0 && x < m_width && y >= 0 && y < m_height; }

    // A neighbour outside the map is replaced by the nearest edge tile of the same level.
    const Tile& getNeighbour(const ZRPos& pos, int32_t dx, int32_t dy) const noexcept
    {
        return get(correctX(pos.m_x + dx), correctY(pos.m_y + dy), pos.m_z);
    }
    const Tile& getNeighbour(int32_t x, int32_t dx, int32_t y, int32_t dy, int32_t z) const noexcept
    {
        return get(correctX(x + dx), correctY(y + dy), z);
    }
    // A neighbour outside the map is `outside`.
    const Tile& getNeighbour(const ZRPos& pos, int32_t dx, int32_t dy, const Tile& outside) const noexcept
    {
        const int32_t x = pos.m_x + dx, y = pos.m_y + dy;
        return inBounds(x, y) ? get(x, y, pos.m_z) : outside;
    }

    // The product wraps like 32-bit signed arithmetic; a negative product gives a huge value.
    uint64_t totalSize() const noexcept
    {
        const uint32_t product =
            static_cast<uint32_t>(m_width) * static_cast<uint32_t>(m_height) * static_cast<uint32_t>(m_depth);
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(product)));
    }

    // Throws when a size is negative or larger than the formats allow.
    ZRMAPUTIL_EXPORT void checkSize() const;
    // Resizes the tiles to width x height x depth after checking the sizes; kept tiles stay
    // at their indexes, new ones are default.
    ZRMAPUTIL_EXPORT void updateSize();

    // View passes. determineViewRotation runs the terrain, road and river passes; it throws
    // "some terrain tiles are missing" (changing nothing) when a tile has no terrain.
    ZRMAPUTIL_EXPORT void determineViewRotation(const Core::IGameDatabase* database);
    ZRMAPUTIL_EXPORT void determineTerrainViewRotation(
        Core::LibraryTerrainConstPtr dirt, Core::LibraryTerrainConstPtr sand, Core::LibraryTerrainConstPtr water);
    ZRMAPUTIL_EXPORT void determineRoadViewRotation();
    ZRMAPUTIL_EXPORT void determineRiverViewRotation();
    // Takes the recommended flips of every layer as the drawn ones.
    ZRMAPUTIL_EXPORT void makeRecommendedRotation();
    // Draws the view of every layer inside its range; roughPercentage is the chance of the
    // rough terrain variants.
    ZRMAPUTIL_EXPORT void makeRngView(Core::IRandomGenerator* rng, int32_t roughPercentage);

private:
    size_t index(int32_t x, int32_t y, int32_t z) const noexcept
    {
        return (static_cast<size_t>(z) * static_cast<size_t>(m_height) + static_cast<size_t>(y)) * static_cast<size_t>(m_width)
            + static_cast<size_t>(x);
    }
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::RiverType> {
    using E                       = Zarovia::RiverType;
    static constexpr auto s_table = makeEnumTable<E>(
        E::Invalid, {{"None", E::None}, {"Water", E::Water}, {"Ice", E::Ice}, {"Mud", E::Mud}, {"Lava", E::Lava}});
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::RoadType> {
    using E                       = Zarovia::RoadType;
    static constexpr auto s_table = makeEnumTable<E>(
        E::Invalid, {{"None", E::None}, {"Dirt", E::Dirt}, {"Gravel", E::Gravel}, {"Cobblestone", E::Cobblestone}});
};
