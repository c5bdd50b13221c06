/*
 * Defines a terrain record with its border tile counts, and the tables that bind it to stored
 * data. Reading fills the counts of three border groups through one shared codec, and
 * calculateBorderOffsets then derives the offsets from those counts and from hasRotations. The
 * offsets are neither read nor written, so they stay empty until that call. Visual values sit in
 * Presentation, while values such as the move cost and the obstacle flag sit in the terrain
 * itself.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/RngChanceMultiplier.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

struct LibraryTerrain {
    enum class TileBase : int32_t
    {
        None = 0,
        Sand = 1,
        Dirt = 2,
    };

    // The numbers form blocks: 10 to 15 for plain borders, 20 to 28 for mixed and 73 to 78 for
    // special ones, with Center alone at 49. Each block has its own count map in Presentation, and
    // calculateBorderOffsets gives Center no offset. Because of the gaps, a value cannot serve as
    // a dense array index.
    enum class BorderType : int32_t
    {
        Invalid = 0, // fallback, has no name

        TL  = 10,
        L   = 11,
        T   = 12,
        BR  = 13,
        TLS = 14,
        BRS = 15,

        Mixed_DNND = 20,
        Mixed_DNNS = 21,
        Mixed_SNNS = 22,
        Mixed_NDSD = 23,
        Mixed_NSDD = 24,
        Mixed_NDNS = 25,
        Mixed_NNDS = 26,
        Mixed_NSDS = 27,
        Mixed_NDSS = 28,

        Center = 49,

        Special_DDDD = 73,
        Special_SSSS = 74,
        Special_DDDS = 75,
        Special_SSSD = 76,
        Special_NSSD = 77,
        Special_NDDS = 78,
    };

    struct BorderCounts {
        // A kind may be absent. calculateBorderOffsets then counts it as 0 and inserts that entry,
        // so the map can gain keys during the call.
        std::map<BorderType, int32_t> counts;
        std::map<BorderType, int32_t> offsets = {}; // derived after reading, never read from data

        // Compares the offsets too. Two values with equal counts differ if the offsets of one have
        // been calculated and those of the other have not.
        bool operator==(const BorderCounts&) const = default;
    };

    struct Bonus {
        RngChanceMultiplier rngMult;

        bool operator==(const Bonus&) const = default;
    };

    struct Presentation {
        int32_t                  order = 0;
        std::string              music;
        std::vector<std::string> backgroundsBattle;
        std::string              defFile;
        TranslationMap           name;
        // This and the six members after it start at -1 and come from the data.
        // calculateBorderOffsets does not touch them: it gives positions inside a group, which
        // start at 0 and do not include the group's own offset.
        int32_t                  dirtBorderTilesOffset    = -1;
        int32_t                  sandBorderTilesOffset    = -1;
        int32_t                  mixedBorderTilesOffset   = -1;
        int32_t                  specialBorderTilesOffset = -1;
        int32_t                  centerTilesOffset        = -1;
        int32_t                  centerTilesCount         = -1;
        int32_t                  centerTilesClearCount    = -1;
        // Six kinds with 4 + 4 + 4 + 4 + 2 + 2 = 20 tiles. With rotations TL, BR, TLS and BRS take
        // four places per tile and L and T two, which makes 12 * 4 + 8 * 2 = 64 places.
        BorderCounts             borderCounts{.counts = {
                                                  {BorderType::TL, 4},
                                                  {BorderType::L, 4},
                                                  {BorderType::T, 4},
                                                  {BorderType::BR, 4},
                                                  {BorderType::TLS, 2},
                                                  {BorderType::BRS, 2},
                                  }};
        // One tile per kind, so the nine offsets come out as 0 to 8 in the order listed.
        BorderCounts             borderMixedCounts{.counts = {
                                                       {BorderType::Mixed_DNND, 1},
                                                       {BorderType::Mixed_DNNS, 1},
                                                       {BorderType::Mixed_SNNS, 1},
                                                       {BorderType::Mixed_NDSD, 1},
                                                       {BorderType::Mixed_NSDD, 1},
                                                       {BorderType::Mixed_NDNS, 1},
                                                       {BorderType::Mixed_NNDS, 1},
                                                       {BorderType::Mixed_NSDS, 1},
                                                       {BorderType::Mixed_NDSS, 1},
                                       }};
        // Six kinds with one tile each give offsets 0 to 5. hasRotations does not change the
        // factor for this group or the mixed one.
        BorderCounts             borderSpecialCounts{.counts = {
                                                         {BorderType::Special_DDDD, 1},
                                                         {BorderType::Special_SSSS, 1},
                                                         {BorderType::Special_DDDS, 1},
                                                         {BorderType::Special_SSSD, 1},
                                                         {BorderType::Special_NSSD, 1},
                                                         {BorderType::Special_NDDS, 1},
                                         }};
        // Changes the offsets of borderCounts, so set it before calculateBorderOffsets runs. With
        // 4 tiles for TL, L starts at 4 without rotations and at 16 with them.
        bool                     hasRotations = false;
        std::vector<int32_t>     minimapBlocked;
        std::vector<int32_t>     minimapUnblocked;

        bool operator==(const Presentation&) const = default;
    };

    std::string           id;
    std::string           untranslatedName;
    int32_t               legacyId   = -1;
    int32_t               moveCost   = 100;
    bool                  isObstacle = false;
    bool                  extraLayer = false;
    Bonus                 bonusAll;
    // May be null and is not owned; the terrain it points to must outlive this record and stay at
    // its address.
    const LibraryTerrain* nonUnderground = nullptr;
    // Starts as Dirt, while the name table of TileBase falls back to None.
    TileBase              tileBase       = TileBase::Dirt;
    Presentation          pres;

    // Sets the offset of every border kind inside its tile group from the counts.
    ZRCORELOGIC_EXPORT void calculateBorderOffsets();
};

// A border count map is stored as the counts object alone; the offsets are never stored.
ZRCORELOGIC_EXPORT void readBorderCounts(const Kestrum::Reflection::PropertyTreeReader& reader, const Kestrum::PropertyTree& node,
    LibraryTerrain::BorderCounts& value);
// One pair of functions serves the three border maps. Both are handed to withCodec as function
// pointers, so their parameter lists must keep the form it accepts.
ZRCORELOGIC_EXPORT void writeBorderCounts(const Kestrum::Reflection::PropertyTreeWriter& writer,
    const LibraryTerrain::BorderCounts& value, Kestrum::PropertyTree& node);

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryTerrain::TileBase> {
    using E                       = Zarovia::Core::LibraryTerrain::TileBase;
    static constexpr auto s_table = makeEnumTable<E>(E::None, {{"None", E::None}, {"Sand", E::Sand}, {"Dirt", E::Dirt}});
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryTerrain::BorderType> {
    using E                       = Zarovia::Core::LibraryTerrain::BorderType;
    // Invalid is the fallback and has no entry, so a name that falls back to it cannot be confused
    // with a real border kind.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"TL", E::TL},
            {"L", E::L},
            {"T", E::T},
            {"BR", E::BR},
            {"TLS", E::TLS},
            {"BRS", E::BRS},
            {"Mixed_DNND", E::Mixed_DNND},
            {"Mixed_DNNS", E::Mixed_DNNS},
            {"Mixed_SNNS", E::Mixed_SNNS},
            {"Mixed_NDSD", E::Mixed_NDSD},
            {"Mixed_NSDD", E::Mixed_NSDD},
            {"Mixed_NDNS", E::Mixed_NDNS},
            {"Mixed_NNDS", E::Mixed_NNDS},
            {"Mixed_NSDS", E::Mixed_NSDS},
            {"Mixed_NDSS", E::Mixed_NDSS},
            {"Center", E::Center},
            {"Special_DDDD", E::Special_DDDD},
            {"Special_SSSS", E::Special_SSSS},
            {"Special_DDDS", E::Special_DDDS},
            {"Special_SSSD", E::Special_SSSD},
            {"Special_NSSD", E::Special_NSSD},
            {"Special_NDDS", E::Special_NDDS},
        });
};

// Terrain fields read and write it through readBorderCounts and writeBorderCounts, so that a
// value that is not an object keeps the counts; the table only names its stored member.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryTerrain::BorderCounts> {
    using T = Zarovia::Core::LibraryTerrain::BorderCounts;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The offsets have no entry, which keeps derived values out of the stored form described
        // by this table.
        return std::tuple{Field{"counts", &T::counts}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryTerrain::Bonus> {
    using T = Zarovia::Core::LibraryTerrain::Bonus;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"rngMult", &T::rngMult}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryTerrain::Presentation> {
    using T = Zarovia::Core::LibraryTerrain::Presentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The three border fields carry their own codec, which stands in for the plain handling of
        // BorderCounts as a struct. A new border map needs the same withCodec call to be stored in
        // the same form, as its counts object alone.
        return std::tuple{
            Field{"music", &T::music},
            Field{"backgroundsBattle", &T::backgroundsBattle},
            Field{"order", &T::order},
            Field{"defFile", &T::defFile},
            Field{"dirtBorderTilesOffset", &T::dirtBorderTilesOffset},
            Field{"sandBorderTilesOffset", &T::sandBorderTilesOffset},
            Field{"mixedBorderTilesOffset", &T::mixedBorderTilesOffset},
            Field{"specialBorderTilesOffset", &T::specialBorderTilesOffset},
            Field{"centerTilesOffset", &T::centerTilesOffset},
            Field{"centerTilesCount", &T::centerTilesCount},
            Field{"centerTilesClearCount", &T::centerTilesClearCount},
            Field{"borderCounts", &T::borderCounts}.withCodec(
                &Zarovia::Core::readBorderCounts, &Zarovia::Core::writeBorderCounts),
            Field{"borderMixedCounts", &T::borderMixedCounts}.withCodec(
                &Zarovia::Core::readBorderCounts, &Zarovia::Core::writeBorderCounts),
            Field{"borderSpecialCounts", &T::borderSpecialCounts}.withCodec(
                &Zarovia::Core::readBorderCounts, &Zarovia::Core::writeBorderCounts),
            Field{"hasRotations", &T::hasRotations},
            Field{"minimapBlocked", &T::minimapBlocked},
            Field{"minimapUnblocked", &T::minimapUnblocked},
            Field{"name", &T::name},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryTerrain> {
    using T = Zarovia::Core::LibraryTerrain;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The id has no entry here, and nonUnderground is a link to another terrain record, not a
        // nested one.
        return std::tuple{
            Field{"untranslatedName", &T::untranslatedName},
            Field{"legacyId", &T::legacyId},
            Field{"moveCost", &T::moveCost},
            Field{"isObstacle", &T::isObstacle},
            Field{"extraLayer", &T::extraLayer},
            Field{"bonusAll", &T::bonusAll},
            Field{"pres", &T::pres},
            Field{"tileBase", &T::tileBase},
            Field{"nonUnderground", &T::nonUnderground},
        };
    }
};

// Follows the specializations in this header, because one declared after its first implicit
// instantiation would be ill-formed.
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryTerrain)
