#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include "SpriteMap.hpp"

#include <QtGui/QColor>

#include <set>
#include <string>

namespace Zarovia {

namespace Gui {
class IGraphicsLibrary;
}

struct SpriteRenderSettings;
struct ZRMap;

// Turns a map into its sprite map: terrain, river and road pieces per tile, one or more items per
// object with their inspector rows, the minimap colours, block and visit flags of the cells and the
// debug marks. Sprites are asked of the graphics library (null: every sprite is missing). Throws
// std::runtime_error naming the object for an object it can not draw (a level beyond the map, a
// missing record or def, a def id the database lacks, a spell without an "en_US" name, a random
// monster level above 7) and, with m_strict, for missing sprites and objects left out.
ZRMAPUTILGUI_EXPORT SpriteMap buildSpriteMap(
    const SpriteRenderSettings& settings, const ZRMap& map, const Gui::IGraphicsLibrary* graphics);

// The distinct non-empty generation layers of the map's objects, in text order.
ZRMAPUTILGUI_EXPORT std::set<std::string> generationLayers(const ZRMap& map);

// The colour of a debug mark: 0 transparent, -1 black, -2 white, otherwise the hue value - 1
// (0..359), taken from the smallest hue palette of at least paletteSize entries when there is one.
// The alpha is clamped to 0..255.
ZRMAPUTILGUI_EXPORT QColor makeDebugColor(int value, int paletteSize, int alpha);

}
