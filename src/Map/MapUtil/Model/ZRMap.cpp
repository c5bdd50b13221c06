/*
 * Fits a random-map template to the size the user asks for. applyRngUserSettings reads the user
 * settings, which hold that size, so it has to run before rescaleToUserSize. The latter checks the
 * size, lets rescaleToSize convert the zones from the tile map's current dimensions, and then
 * stores the new size in the tile map. A size or value that does not fit throws before zones or
 * tile map change.
 */
#include "Model/ZRMap.hpp"

#include "Json/RngTemplateJson.hpp"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace Zarovia {

void ZRRngTemplate::rescaleToSize(int32_t newSize, int32_t oldWidth, int32_t oldHeight)
{
    if (newSize <= 0 || oldWidth <= 0 || oldHeight <= 0)
        throw std::runtime_error("Cannot rescale the template from " + std::to_string(oldWidth) + " x "
            + std::to_string(oldHeight) + " to size " + std::to_string(newSize) + ": sizes must be positive");
    // Multiplied in 64 bits: a coordinate read from a file may not survive a 32-bit product.
    auto scaled = [newSize](const std::string& zone, int32_t value, int32_t oldSize) {
        // Integer division truncates toward zero. At size 144, coordinate 36 from a side of 72
        // becomes 144 * 36 / 72 = 72.
        const int64_t result = int64_t(newSize) * value / oldSize;
        if (result < INT32_MIN || result > INT32_MAX)
            throw std::runtime_error("Cannot rescale template zone '" + zone + "': coordinate " + std::to_string(value)
                + " does not fit at size " + std::to_string(newSize));
        return int32_t(result);
    };
    // Score targets are for the template's frame: they grow with the map's area, except those
    // counted per zone or per free tiles.
    const int64_t newArea     = int64_t(newSize) * newSize;
    const int64_t oldArea     = int64_t(oldWidth) * oldHeight;
    auto          scaledScore = [&](const std::string& zone, int64_t value) {
        if (value <= 0 || newArea == oldArea)
            return value;
        // Compared by division, because the product itself could overflow 64 bits.
        if (value > INT64_MAX / newArea)
            throw std::runtime_error("Cannot rescale template zone '" + zone + "': score " + std::to_string(value)
                         + " does not fit at size " + std::to_string(newSize));
        // Going from 72 x 72 to 144 x 144, a score of 1000 becomes 1000 * 20736 / 5184 = 4000.
        return value * newArea / oldArea;
    };
    // Works on a copy, so an exception partway through leaves m_zones as it was.
    std::map<std::string, ZRRngZone> zones = m_zones;
    for (auto& [name, zone] : zones) {
        zone.m_centerAvg.m_x        = scaled(name, zone.m_centerAvg.m_x, oldWidth);
        zone.m_centerAvg.m_y        = scaled(name, zone.m_centerAvg.m_y, oldHeight);
        zone.m_centerDispersion.m_x = scaled(name, zone.m_centerDispersion.m_x, oldWidth);
        zone.m_centerDispersion.m_y = scaled(name, zone.m_centerDispersion.m_y, oldHeight);
        for (auto& [group, settings] : zone.m_scoreTargets) {
            if (settings.m_perZone || settings.m_perFreeTiles > 0)
                continue;
            for (auto& [attr, score] : settings.m_score) {
                score.m_target    = scaledScore(name, score.m_target);
                score.m_maxRemain = scaledScore(name, score.m_maxRemain);
            }
        }
    }
    m_zones = std::move(zones);
}

std::string ZRScoreSettings::attrToString(Core::ScoreAttr attr)
{
    return std::string(Kestrum::Reflection::enumToName(attr));
}

void ZRMap::applyRngUserSettings(const Kestrum::PropertyTree& settings)
{
    MapJson::readRngUserSettings({.fillMissing = true, .database = m_database}, settings, m_rngTemplate.m_userSettings);
}

void ZRMap::rescaleToUserSize()
{
    const int32_t size = m_rngTemplate.m_userSettings.m_mapSize;
    if (size <= 0 || size > ZRTileMap::s_maxSide)
        throw std::runtime_error(
            "Invalid random map size " + std::to_string(size) + ": expected 1 to " + std::to_string(ZRTileMap::s_maxSide));
    // Needs the old width and height, so it runs before they are overwritten. Repeating the call
    // with an unchanged size scales by 1 and alters nothing.
    m_rngTemplate.rescaleToSize(size, m_tileMap.m_width, m_tileMap.m_height);
    m_tileMap.m_width  = size;
    m_tileMap.m_height = size;
}

}
