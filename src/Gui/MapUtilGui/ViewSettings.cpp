/*
 * Lists the settings records' fields for the reflection library and converts ViewSettings to and
 * from a property tree with those lists. Both directions belong together: writing leaves out
 * values equal to their defaults, and reading starts from the defaults, so what was left out comes
 * back.
 */
#include "ViewSettings.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include "PropertyTree.hpp"

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::SpriteRenderSettings> {
    using T = Zarovia::SpriteRenderSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"reserved", &T::m_reserved}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::SpritePaintSettings> {
    using T = Zarovia::SpritePaintSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Only listed fields reach the tree. The filters and the tile size, which the painter also
        // reads, are not among them and do not survive a write and a read.
        return std::tuple{
            Field{"viewScalePercent", &T::m_viewScalePercent},
            Field{"doubleScale", &T::m_doubleScale},
            Field{"animateTerrain", &T::m_animateTerrain},
            Field{"animateObjects", &T::m_animateObjects},
            Field{"grid", &T::m_grid},
            Field{"gridOnTop", &T::m_gridOnTop},
            Field{"blockMask", &T::m_blockMask},
            Field{"overlay", &T::m_overlay},
            Field{"gridOpacity", &T::m_gridOpacity},
        };
    }
};

// The nested records are written as maps even when they hold only defaults.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ViewSettings> {
    using T = Zarovia::ViewSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"renderSettings", &T::m_renderSettings, FieldAlwaysWrite},
            Field{"paintSettings", &T::m_paintSettings, FieldAlwaysWrite},
            Field{"inspectByHover", &T::m_inspectByHover},
        };
    }
};

namespace Zarovia {

void readViewSettings(const Kestrum::PropertyTree& tree, ViewSettings& settings)
{
    // Clears the caller's old values first, including members without a listed field, which the
    // reader would leave untouched.
    settings = ViewSettings{};
    Kestrum::Reflection::PropertyTreeReader{.fillDefaults = true}.readStruct(tree, settings);
}

Kestrum::PropertyTree writeViewSettings(const ViewSettings& settings)
{
    Kestrum::PropertyTree tree;
    Kestrum::Reflection::PropertyTreeWriter{.resetTarget = true, .omitDefaults = true}.writeStruct(settings, tree);
    return tree;
}

}
