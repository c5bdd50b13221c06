/*
 * Describes scenery on the map: each record has a kind and the object definitions that draw it.
 * The kind is stored as an enum, and a name table translates it from and to the text in the
 * database. The MetaInfo field list then connects the record's members with their keys, and the
 * kind passes through the name table on the way. A new kind therefore needs two changes, one in
 * the enum and one in the table.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace Zarovia::Core {

// A freshly made record has type Invalid and no object definitions, so it isn't usable until it
// has been read.
struct LibraryMapObstacle {
    // The values run from 0 to 59 without gaps and are written out, so a line can be moved without
    // changing its number. The names are in capitals because they match the text in the data
    // letter for letter.
    enum class Type : int32_t
    {
        Invalid            = 0, // fallback, has no name
        // Real kinds start at 1, which leaves 0 for a value that was never set.
        BRUSH              = 1,
        BUSH               = 2,
        CACTUS             = 3,
        CANYON             = 4,
        CRATER             = 5,
        DEAD_VEGETATION    = 6,
        FLOWERS            = 7,
        FROZEN_LAKE        = 8,
        HEDGE              = 9,
        HILL               = 10,
        HOLE               = 11,
        KELP               = 12,
        LAKE               = 13,
        LAVA_FLOW          = 14,
        LAVA_LAKE          = 15,
        MUSHROOMS          = 16,
        LOG                = 17,
        MANDRAKE           = 18,
        MOSS               = 19,
        MOUND              = 20,
        MOUNTAIN           = 21,
        OAK_TREES          = 22,
        OUTCROPPING        = 23,
        PINE_TREES         = 24,
        PLANT              = 25,
        // The list isn't strictly alphabetical, as here between PLANT and RIVER_DELTA, so don't
        // rely on name order when searching or comparing.
        DECORATION         = 26,
        RIVER_DELTA        = 27,
        ROCK               = 28,
        SAND_DUNE          = 29,
        SAND_PIT           = 30,
        SHRUB              = 31,
        SKULL              = 32,
        STALAGMITE         = 33,
        STUMP              = 34,
        TAR_PIT            = 35,
        TREES              = 36,
        VINE               = 37,
        VOLCANIC_VENT      = 38,
        VOLCANO            = 39,
        WILLOW_TREES       = 40,
        YUCCA_TREES        = 41,
        REEF               = 42,
        DESERT_HILLS       = 43,
        DIRT_HILLS         = 44,
        GRASS_HILLS        = 45,
        ROUGH_HILLS        = 46,
        SUBTERRANEAN_ROCKS = 47,
        SWAMP_FOLIAGE      = 48,
        CLOVER_FIELD       = 49,
        CURSED_GROUND      = 50,
        EVIL_FOG           = 51,
        FAVORABLE_WINDS    = 52,
        FIERY_FIELDS       = 53,
        HOLY_GROUNDS       = 54,
        LUCID_POOLS        = 55,
        MAGIC_CLOUDS       = 56,
        MAGIC_PLAINS       = 57,
        ROCKLANDS          = 58,
        // Has a name in the table like the other real kinds, so data can select it; it differs
        // from Invalid, which stands for text that names no kind.
        EXCLUDED           = 59,
    };

    // -1 marks a record without a legacy number.
    int32_t           legacyId = -1;
    std::string       id;
    Type              type = Type::Invalid;
    // Held by value, but the definitions inside are links. One obstacle can have several, told
    // apart by variant name, with the empty name as the default.
    ObjectDefMappings objectDefs;
};

}

// Must be visible before the record's fields are read or written, since the type member is
// converted through it.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryMapObstacle::Type> {
    using E                       = Zarovia::Core::LibraryMapObstacle::Type;
    // The first argument is the fallback for unknown text. The 59 pairs cover the values 1 to 59;
    // for example "HILL" gives 10 and "ROCK" gives 28. A kind missing here could not be chosen by
    // name, even though the enum has it.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"BRUSH", E::BRUSH},
            {"BUSH", E::BUSH},
            {"CACTUS", E::CACTUS},
            {"CANYON", E::CANYON},
            {"CRATER", E::CRATER},
            {"DEAD_VEGETATION", E::DEAD_VEGETATION},
            {"FLOWERS", E::FLOWERS},
            {"FROZEN_LAKE", E::FROZEN_LAKE},
            {"HEDGE", E::HEDGE},
            {"HILL", E::HILL},
            {"HOLE", E::HOLE},
            {"KELP", E::KELP},
            {"LAKE", E::LAKE},
            {"LAVA_FLOW", E::LAVA_FLOW},
            {"LAVA_LAKE", E::LAVA_LAKE},
            {"MUSHROOMS", E::MUSHROOMS},
            {"LOG", E::LOG},
            {"MANDRAKE", E::MANDRAKE},
            {"MOSS", E::MOSS},
            {"MOUND", E::MOUND},
            {"MOUNTAIN", E::MOUNTAIN},
            {"OAK_TREES", E::OAK_TREES},
            {"OUTCROPPING", E::OUTCROPPING},
            {"PINE_TREES", E::PINE_TREES},
            {"PLANT", E::PLANT},
            {"DECORATION", E::DECORATION},
            {"RIVER_DELTA", E::RIVER_DELTA},
            {"ROCK", E::ROCK},
            {"SAND_DUNE", E::SAND_DUNE},
            {"SAND_PIT", E::SAND_PIT},
            {"SHRUB", E::SHRUB},
            {"SKULL", E::SKULL},
            {"STALAGMITE", E::STALAGMITE},
            {"STUMP", E::STUMP},
            {"TAR_PIT", E::TAR_PIT},
            {"TREES", E::TREES},
            {"VINE", E::VINE},
            {"VOLCANIC_VENT", E::VOLCANIC_VENT},
            {"VOLCANO", E::VOLCANO},
            {"WILLOW_TREES", E::WILLOW_TREES},
            {"YUCCA_TREES", E::YUCCA_TREES},
            {"REEF", E::REEF},
            {"DESERT_HILLS", E::DESERT_HILLS},
            {"DIRT_HILLS", E::DIRT_HILLS},
            {"GRASS_HILLS", E::GRASS_HILLS},
            {"ROUGH_HILLS", E::ROUGH_HILLS},
            {"SUBTERRANEAN_ROCKS", E::SUBTERRANEAN_ROCKS},
            {"SWAMP_FOLIAGE", E::SWAMP_FOLIAGE},
            {"CLOVER_FIELD", E::CLOVER_FIELD},
            {"CURSED_GROUND", E::CURSED_GROUND},
            {"EVIL_FOG", E::EVIL_FOG},
            {"FAVORABLE_WINDS", E::FAVORABLE_WINDS},
            {"FIERY_FIELDS", E::FIERY_FIELDS},
            {"HOLY_GROUNDS", E::HOLY_GROUNDS},
            {"LUCID_POOLS", E::LUCID_POOLS},
            {"MAGIC_CLOUDS", E::MAGIC_CLOUDS},
            {"MAGIC_PLAINS", E::MAGIC_PLAINS},
            {"ROCKLANDS", E::ROCKLANDS},
            {"EXCLUDED", E::EXCLUDED},
        });
};

// Connects the three stored members with their keys.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryMapObstacle> {
    using T = Zarovia::Core::LibraryMapObstacle;
    // The body is compiled on first use, when Self is known, not when this header is read.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // id is left out, so it must be supplied by the code that creates the record. legacyId, in
        // contrast, comes from the data.
        return std::tuple{
            Field{"legacyId", &T::legacyId},
            Field{"objectDefs", &T::objectDefs},
            Field{"type", &T::type},
        };
    }
};

// Covers reading and writing; the matching instantiation must exist exactly once in the program.
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapObstacle)
