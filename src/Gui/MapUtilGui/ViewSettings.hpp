#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include <set>
#include <string>

namespace Kestrum {
class PropertyTree;
}

namespace Zarovia {

// How the sprite map is built; handed to the builder by value.
struct SpriteRenderSettings {
    bool m_reserved = true;  // stored, read by nothing
    bool m_strict   = false; // run time: missing sprites and unrendered objects fail the build
};

// How the sprite map is painted and zoomed; the view parts read it at paint time.
struct SpritePaintSettings {
    int  m_viewScalePercent = 100;
    bool m_doubleScale      = false;
    bool m_quickZoom        = false; // run time: Ctrl + middle button held
    bool m_animateTerrain   = false;
    bool m_animateObjects   = true;
    bool m_grid             = true;
    bool m_gridOnTop        = false;
    bool m_blockMask        = false;
    bool m_overlay          = true;
    int  m_gridOpacity      = 110;
    // Run time only.
    int           m_tileSize = 32;
    std::set<int> m_layerFilter; // empty: no filter
    std::set<int> m_attrFilter;
    std::string   m_genLayerFilter;

    // m_viewScalePercent doubled by each of m_doubleScale and m_quickZoom.
    int effectiveScalePercent() const { return m_viewScalePercent * (m_doubleScale ? 2 : 1) * (m_quickZoom ? 2 : 1); }
};

// The map view's settings; the user preferences among them persist as the "mapEditor" document.
struct ViewSettings {
    SpriteRenderSettings m_renderSettings;
    SpritePaintSettings  m_paintSettings;
    bool                 m_inspectByHover = false;
};

// Resets the settings to the defaults, then reads the stored members of a map tree (absent keys
// keep the defaults, unknown keys are ignored). Throws the tree's errors on a nested value that is
// no map or a field value that is no scalar.
ZRMAPUTILGUI_EXPORT void readViewSettings(const Kestrum::PropertyTree& tree, ViewSettings& settings);
// The stored members that differ from the defaults, under "renderSettings" and "paintSettings"
// (both always present) and "inspectByHover".
ZRMAPUTILGUI_EXPORT Kestrum::PropertyTree writeViewSettings(const ViewSettings& settings);

}
