/*
 * Converts between regions of one map level and a text with one character per tile. An init call
 * sets the origin tile and grid size that load and save walk row by row. Before it the grid is 0
 * by 0, so load only clears the regions and save returns an empty string. The list functions
 * translate between region keys and list positions.
 */
#include "Rmg/MergedRegion.hpp"

#include "Rmg/MapTile.hpp"

#include <limits>
#include <stdexcept>

namespace Zarovia {

namespace {

// Indices 0 to 60 give keys up to 'y'. A limit above 62 would produce keys that indexForKey cannot
// read back.
constexpr size_t s_maxListRegions = 61;

// Index 9 gives '9', 10 gives 'A' and 36 gives 'a'. The range is not checked here;
// makeRegionsFromList checks it first.
char keyForIndex(size_t index)
{
    if (index < 10)
        return static_cast<char>('0' + index);
    if (index < 36)
        return static_cast<char>('A' + (index - 10));
    return static_cast<char>('a' + (index - 36));
}

size_t indexForKey(char key)
{
    if (key >= '0' && key <= '9')
        return static_cast<size_t>(key - '0');
    if (key >= 'A' && key <= 'Z')
        return static_cast<size_t>(key - 'A') + 10;
    if (key >= 'a' && key <= 'z')
        return static_cast<size_t>(key - 'a') + 36;
    // No list is this long, so the at() call in makeListFromRegions throws for an unknown key.
    return std::numeric_limits<size_t>::max();
}

}

void MergedRegion::initFromTileContainer(const MapTileContainer* container, int z)
{
    m_origin = container->m_tileIndex.at(ZRPos(0, 0, z));
    m_width  = container->m_width;
    m_height = container->m_height;
}

void MergedRegion::initFromTile(MapTile* tile)
{
    initFromTileContainer(tile->m_container, tile->m_pos.m_z);
}

MapTile* MergedRegion::cellTile(int x, int y) const
{
    const ZRPos offset(x, y, 0);
    MapTile*    tile = m_origin->neighbourByOffset(offset);
    if (!tile)
        throw std::runtime_error("Invalid offset: " + offset.toPrintableString());
    return tile;
}

void MergedRegion::load(const std::string& text, char emptyChar)
{
    m_regions.clear();
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            MapTile*   tile = cellTile(x, y);
            // The text must have no line breaks, so dump output does not fit here. At width 10, x
            // = 3 and y = 2 read character 23. A text that is too short throws after the old
            // regions are gone; surplus characters are ignored.
            const char c    = text.at(static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width));
            if (c == emptyChar)
                continue;
            m_regions[c].insert(tile);
        }
    }
}

std::string MergedRegion::save(char emptyChar) const
{
    std::string result;
    if (m_height <= 0)
        return result;
    result.reserve(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            MapTile* tile = cellTile(x, y);
            char     c    = emptyChar;
            // All regions are tested even after a match, since that is how an overlap is found.
            // emptyChar must not be a region key, or that region's tiles would read back as empty.
            for (const auto& [key, region] : m_regions) {
                if (!region.contains(tile))
                    continue;
                if (c != emptyChar)
                    throw std::runtime_error("Regions have intersection!");
                c = key;
            }
            result += c;
        }
    }
    return result;
}

std::string MergedRegion::dump(char emptyChar) const
{
    return makePrintable(save(emptyChar), m_width);
}

std::string MergedRegion::makePrintable(const std::string& text, int width)
{
    // A step of 0 would never advance the loop below.
    if (width < 1)
        throw std::invalid_argument("Grid width must be at least 1");
    std::string  result;
    const size_t step = static_cast<size_t>(width);
    for (size_t pos = 0; pos < text.size(); pos += step) {
        // The last line may be shorter: "AABB0" at width 2 gives "AA", "BB" and "0".
        result += text.substr(pos, step);
        result += '\n';
    }
    return result;
}

std::map<char, MapTileRegion> MergedRegion::makeRegionsFromList(const std::vector<MapTileRegion>& list)
{
    if (list.size() > s_maxListRegions)
        throw std::runtime_error("Too many segments to pack to string");
    std::map<char, MapTileRegion> result;
    for (size_t i = 0; i < list.size(); ++i)
        result[keyForIndex(i)] = list[i];
    return result;
}

std::vector<MapTileRegion> MergedRegion::makeListFromRegions(const std::map<char, MapTileRegion>& regions)
{
    std::vector<MapTileRegion> result(regions.size());
    // Keys must run from '0' without gaps: with only '0' and '2', index 2 is outside a list of two
    // and at() throws. An empty region leaves no character in saved text, so a reload can create
    // such a gap.
    for (const auto& [key, region] : regions)
        result.at(indexForKey(key)) = region;
    return result;
}

}
