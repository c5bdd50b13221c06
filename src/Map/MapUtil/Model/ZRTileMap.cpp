/*
 * Checks the grid's sizes and fits the tile vector to them.
 */
#include "Model/ZRTileMap.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia {

void ZRTileMap::checkSize() const
{
    auto check = [](const char* name, int32_t value, int32_t max) {
        // Zero passes, so an empty map is valid.
        if (value < 0 || value > max)
            throw std::runtime_error(
                "tile map " + std::string(name) + " " + std::to_string(value) + " is outside 0 .. " + std::to_string(max));
    };
    check("width", m_width, s_maxSide);
    check("height", m_height, s_maxSide);
    check("depth", m_depth, s_maxDepth);
}

void ZRTileMap::updateSize()
{
    checkSize();
    // Needs the check above: a negative product would become a huge count.
    m_tiles.resize(totalSize());
}

}
