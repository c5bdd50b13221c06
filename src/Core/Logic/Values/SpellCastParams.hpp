#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>

namespace Zarovia::Core {

// A spell cast that a record grants.
struct SpellCastParams {
    LibrarySpellConstPtr    spell         = nullptr;
    int32_t                 sp            = 1;
    int32_t                 level         = 0;
    int32_t                 extraRounds   = 0;  // rounds added to the effect's duration; not read from records
    int32_t                 heroSpecLevel = -1; // level of the casting hero when the spell is its speciality; -1: none
    bool                    spPerUnit     = false;
    LibraryArtifactConstPtr artifact      = nullptr; // worn artifact that casts at battle start; not read from records

    bool operator==(const SpellCastParams&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::SpellCastParams> {
    using T = Zarovia::Core::SpellCastParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"spell", &T::spell},
            Field{"sp", &T::sp},
            Field{"level", &T::level},
            Field{"spPerUnit", &T::spPerUnit},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::SpellCastParams)
