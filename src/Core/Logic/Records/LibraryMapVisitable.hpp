/*
 * Describes map objects a hero can visit, with the numbers used to place them: a score attribute,
 * a value, a frequency and limits per zone and map. A name table converts the kind of visit from
 * and to text, and the MetaInfo field list ties the members to their keys. Records start with no
 * limits and a frequency of 0.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Values/ScoreAttr.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace Zarovia::Core {

struct LibraryMapVisitable {
    // Invalid is the fallback for unknown text, while a record that gives no kind starts as
    // Normal.
    enum class VisitKind : int32_t
    {
        Invalid = 0,
        Normal  = 1,
        Pick    = 2,
        Remove  = 3,
    };

    int32_t     legacyId = -1;
    std::string id;
    ScoreAttr   attr      = ScoreAttr::Invalid;
    int32_t     value     = 0;
    int32_t     frequency = 0;
    // -1 means the bound isn't set, which keeps 0 usable as a real number.
    int32_t     minZone   = -1;
    int32_t     maxZone   = -1;
    // The most the generator places on one map, of every zone together; -1 for no limit.
    int32_t           maxMap    = -1;
    VisitKind         visitKind = VisitKind::Normal;
    ObjectDefMappings objectDefs;
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryMapVisitable::VisitKind> {
    using E                       = Zarovia::Core::LibraryMapVisitable::VisitKind;
    // Here the fallback has a name too, so "Invalid" can be written and read back.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"Normal", E::Normal},
            {"Pick", E::Pick},
            {"Remove", E::Remove},
        });
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryMapVisitable> {
    using T = Zarovia::Core::LibraryMapVisitable;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // id isn't among the keys and has to be set apart from these.
        return std::tuple{
            Field{"legacyId", &T::legacyId},
            Field{"attr", &T::attr},
            Field{"value", &T::value},
            Field{"frequency", &T::frequency},
            Field{"minZone", &T::minZone},
            Field{"maxZone", &T::maxZone},
            Field{"maxMap", &T::maxMap},
            Field{"visitKind", &T::visitKind},
            Field{"objectDefs", &T::objectDefs},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapVisitable)
