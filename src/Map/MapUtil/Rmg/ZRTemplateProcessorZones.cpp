/*
 * Shifts the start tiles of the zones by a random mirroring and a random turn, then has the map
 * divided around them and verifies the result. runZoneCenterPlacement changes only m_startTile,
 * which makeZoneAreas uses as its seed, so it affects the areas only when it runs before
 * runZoneTilesInitial. After the division tiles hold pointers into m_tileZones, so that vector
 * must not be resized or reordered from then on.
 */
#include "Rmg/ZRTemplateProcessor.hpp"

#include "Model/ZRMap.hpp"
#include "Rmg/ZoneAreas.hpp"

#include "IRandomGenerator.hpp"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace Zarovia {

namespace {

// Turns a missing position into an exception, so callers can store the result without a null
// check.
MapTile* tileAt(const MapTileContainer& container, ZRPos pos)
{
    MapTile* tile = container.find(pos);
    if (!tile)
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return tile;
}

// One step along the square ring of the map that pos lies on.
void stepAlongRing(ZRPos& pos, int32_t width, int32_t height, bool clockwise)
{
    const int32_t halfW  = width / 2;
    const int32_t halfH  = height / 2;
    const bool    top    = pos.m_y <= halfH;
    const bool    left   = pos.m_x <= halfW;
    const int32_t right  = width - pos.m_x - 1;
    const int32_t bottom = height - pos.m_y - 1;
    int32_t&      x      = pos.m_x;
    int32_t&      y      = pos.m_y;

    // Within a quadrant the smaller edge distance tells which side of the ring pos is on. With y
    // growing downward, (5, 2) near the top left is on the top side, so clockwise leads to (6, 2)
    // and the other way to (4, 2). On a corner both distances are equal, and the choice of <= or <
    // picks the side that leads onward.
    if (top && left) {
        if (clockwise)
            y <= x ? ++x : --y;
        else
            y < x ? --x : ++y;
    } else if (top) {
        if (clockwise)
            right <= y ? ++y : ++x;
        else
            right < y ? --y : --x;
    } else if (!left) {
        if (clockwise)
            right >= bottom ? --x : ++y;
        else
            right > bottom ? ++x : --y;
    } else {
        if (clockwise)
            bottom >= x ? --y : --x;
        else
            bottom > x ? ++y : ++x;
    }
}

}

void ZRTemplateProcessor::runZoneCenterPlacement()
{
    const int32_t        width       = m_map.m_tileMap.m_width;
    const int32_t        height      = m_map.m_tileMap.m_height;
    const ZRRngTemplate& rngTemplate = m_map.m_rngTemplate;

    if (rngTemplate.m_allowFlip) {
        const bool flipVertical   = m_rng->genSmall(1) == 1;
        const bool flipHorizontal = m_rng->genSmall(1) == 1;
        for (TileZone& zone : m_tileZones) {
            ZRPos pos = zone.m_startTile->m_pos;
            // With a width of 100, x = 0 becomes 99; the level stays the same.
            if (flipHorizontal)
                pos.m_x = width - pos.m_x - 1;
            if (flipVertical)
                pos.m_y = height - pos.m_y - 1;
            zone.m_startTile = tileAt(m_tileContainer, pos);
        }
    }

    const int32_t dispersion = rngTemplate.m_rotationDegreeDispersion;
    // Returns before the draw, so the generator is not advanced when no rotation is configured.
    if (dispersion == 0)
        return;
    const int64_t degrees = static_cast<int64_t>(m_rng->gen(static_cast<uint64_t>(2 * int64_t(dispersion)))) - dispersion;
    m_logOutput << m_indent << "starting rotation of zones to " << degrees << " degrees\n";

    const int32_t halfW = width / 2;
    const int32_t halfH = height / 2;
    for (TileZone& zone : m_tileZones) {
        ZRPos         pos   = zone.m_startTile->m_pos;
        const int32_t dx    = pos.m_x <= halfW ? pos.m_x : width - pos.m_x - 1;
        const int32_t dy    = pos.m_y <= halfH ? pos.m_y : height - pos.m_y - 1;
        const int32_t ring  = std::min(dx, dy);
        // The ring has 2 * (width + height - 4 * ring - 2) tiles, so this is degrees / 360 of it,
        // rounded down. On a 100 x 100 map, ring 10 and 90 degrees give 90 * 158 / 180 = 79 steps,
        // one full side.
        const int32_t steps = int32_t(std::abs(degrees)) * (width + height - 4 * ring - 2) / 180;
        for (int32_t i = 0; i < steps; ++i)
            stepAlongRing(pos, width, height, degrees > 0);
        zone.m_startTile = tileAt(m_tileContainer, pos);
    }
}

void ZRTemplateProcessor::runZoneTilesInitial()
{
    makeZoneAreas(makeStageContext(), m_tileZones);

    bool misplaced = false;
    // A tile that lies in two areas shows up here, because its m_zone can match only one of them.
    // The throw waits until all bad tiles are logged.
    for (TileZone& zone : m_tileZones) {
        for (MapTile* tile : zone.m_area.m_innerArea) {
            if (tile->m_zone == &zone)
                continue;
            misplaced = true;
            m_logOutput << m_indent << "Invalid zone cell:" << tile->toPrintableString() << ", it placed in [" << zone.m_index
                        << "] zone, but cell has [";
            if (tile->m_zone)
                m_logOutput << tile->m_zone->m_index;
            else
                m_logOutput << "NULL";
            m_logOutput << "] zone\n";
        }
    }
    for (MapTile* tile : m_tileContainer.m_all) {
        if (tile->m_zone)
            continue;
        misplaced = true;
        m_logOutput << m_indent << "Unzoned cell:" << tile->toPrintableString() << "\n";
    }
    if (misplaced)
        throw std::runtime_error("All tiles must be zoned!");

    // Checks the areas themselves, since a tile can carry a zone pointer without lying in any
    // area.
    MapTileRegion zoned;
    for (const TileZone& zone : m_tileZones)
        zoned.insert(zone.m_area.m_innerArea);
    for (MapTile* tile : m_tileContainer.m_all) {
        if (!zoned.contains(tile))
            throw std::runtime_error("I forget to place tile: " + tile->toPrintableString());
    }

    for (TileZone& zone : m_tileZones)
        zone.m_centroid = zone.m_area.m_innerArea.makeCentroid(true);
}

}
