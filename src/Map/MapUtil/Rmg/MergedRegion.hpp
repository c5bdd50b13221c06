#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/MapTileRegion.hpp"

#include <map>
#include <string>
#include <vector>

namespace Zarovia {

class MapTileContainer;

// Disjoint regions of one map level packed into a character grid: one character per
// tile, row by row, naming the region that holds it.
class ZRMAPUTIL_EXPORT MergedRegion {
public:
    std::map<char, MapTileRegion> m_regions;
    MapTile*                      m_origin = nullptr;
    int                           m_width  = 0;
    int                           m_height = 0;

    void initFromTileContainer(const MapTileContainer* container, int z);
    void initFromTile(MapTile* tile);

    // Replaces all regions by those of the text.
    void        load(const std::string& text, char emptyChar);
    std::string save(char emptyChar) const;
    // The text cut into lines of the grid width.
    std::string dump(char emptyChar) const;

    static std::string makePrintable(const std::string& text, int width);

    // Region i gets key '0'..'9', 'A'..'Z', 'a'..'z'; at most 61 regions.
    static std::map<char, MapTileRegion> makeRegionsFromList(const std::vector<MapTileRegion>& list);
    static std::vector<MapTileRegion>    makeListFromRegions(const std::map<char, MapTileRegion>& regions);

    std::vector<MapTileRegion> getList() const { return makeListFromRegions(m_regions); }
    void                       setList(const std::vector<MapTileRegion>& list) { m_regions = makeRegionsFromList(list); }

private:
    MapTile* cellTile(int x, int y) const;
};

}
