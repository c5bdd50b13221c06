/*
 * Describes a dwelling by the units it links to, its object definitions and a player flag, and
 * maps those three to text keys. Neither id nor legacyId has a key.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

struct LibraryDwelling {
    std::string                     id;
    int32_t                         legacyId = -1; // never read: dwellings have no legacy id
    // Despite the name, these are non-owning pointers to unit records, not id strings.
    std::vector<const LibraryUnit*> creatureIds;
    ObjectDefMappings               objectDefs;
    bool                            hasPlayer = true;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryDwelling> {
    using T = Zarovia::Core::LibraryDwelling;
    // The local T hides the outer alias, which makes the member pointers depend on Self.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"creatureIds", &T::creatureIds},
            Field{"objectDefs", &T::objectDefs},
            Field{"hasPlayer", &T::hasPlayer},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryDwelling)
