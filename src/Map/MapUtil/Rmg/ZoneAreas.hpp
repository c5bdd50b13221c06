#pragma once

#include "ZRMapUtilExport.hpp"

#include <vector>

namespace Zarovia {

struct TileZone;
struct StageContext;

// Divides all tiles of the map among the zones in proportion to their relative sizes.
ZRMAPUTIL_EXPORT void makeZoneAreas(const StageContext& context, std::vector<TileZone>& zones);

}
