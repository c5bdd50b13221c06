#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// Cells of an object on the map grid; rows[height - 1] is the bottom row, its last cell the anchor.
struct ObjectDefMask {
    std::vector<std::vector<uint8_t>> rows;
    size_t                            width  = 0;
    size_t                            height = 0;

    bool operator==(const ObjectDefMask&) const = default;
};

// Block and visit masks aligned at their bottom-right cells, with the offsets of their marked cells.
struct ObjectDefCombinedMask {
    struct Cell {
        uint8_t blocked   = 0;
        uint8_t visitable = 0;

        bool operator==(const Cell&) const = default;
    };
    // Offset from the anchor: x <= 0 to the left, y <= 0 upwards; ordered by x, then y.
    struct Position {
        int32_t x = 0;
        int32_t y = 0;

        auto operator<=>(const Position&) const = default;
    };

    std::vector<std::vector<Cell>> rows;
    std::set<Position>             blocked;
    std::set<Position>             visitable;
    size_t                         width  = 0;
    size_t                         height = 0;

    bool operator==(const ObjectDefCombinedMask&) const = default;
};

struct LibraryObjectDef {
    int32_t                  legacyId = -1;
    std::string              id;
    std::string              defFile;
    std::vector<uint8_t>     blockMap;
    std::vector<uint8_t>     visitMap;
    std::vector<uint8_t>     terrainsHard;
    std::vector<uint8_t>     terrainsSoft;
    int32_t                  objId         = -1;
    int32_t                  subId         = -1;
    int32_t                  type          = -1;
    int32_t                  priority      = -1;
    LibraryObjectDefConstPtr substituteFor = nullptr;
    std::string              substituteKey;

    // Derived by the database build.
    std::map<std::string, LibraryObjectDefConstPtr> substitutions;
    RecordSet<LibraryTerrain>                       terrainsSoftCache;
    std::string                                     mappingKey;
    LibraryArtifactConstPtr                         mappedArtifact     = nullptr;
    LibraryDwellingConstPtr                         mappedDwelling     = nullptr;
    LibraryFactionConstPtr                          mappedFaction      = nullptr;
    LibraryMapBankConstPtr                          mappedMapBank      = nullptr;
    LibraryMapObstacleConstPtr                      mappedMapObstacle  = nullptr;
    LibraryMapVisitableConstPtr                     mappedMapVisitable = nullptr;
    LibraryResourceConstPtr                         mappedResource     = nullptr;
    LibraryResourceConstPtr                         mappedResourceMine = nullptr;
    LibraryUnitConstPtr                             mappedUnit         = nullptr;
    ObjectDefMask                                   blockMask;
    ObjectDefMask                                   visitMask;
    ObjectDefCombinedMask                           combinedMask;
};

// Selects the object definition of a map object: a variant of its record's mappings, a key into
// that definition's substitutions, and an explicit definition index (-1 for none).
struct ObjectDefIndex {
    std::string variant;
    std::string substitution;
    int32_t     forcedIndex = -1;

    bool operator==(const ObjectDefIndex&) const = default;
};

// The object definitions of a record by variant name; the empty name is the default variant.
struct ObjectDefMappings {
    std::map<std::string, LibraryObjectDefConstPtr> m;

    bool operator==(const ObjectDefMappings&) const = default;

    // The definition of the variant (the default one when the variant is unknown), replaced by its
    // substitution when it has one; null when nothing fits. The forced index takes no part.
    ZRCORELOGIC_EXPORT LibraryObjectDefConstPtr get(const ObjectDefIndex& index) const;
};

// Mask of the cells of a legacy 8-by-6 map (row-major) whose entry differs from emptyValue,
// turned by half a turn so that entry 0 is the bottom-right cell. Entries past the end of a short
// map count as empty; entries past 48 are ignored.
ZRCORELOGIC_EXPORT ObjectDefMask makeObjectDefMask(const std::vector<uint8_t>& legacyMap, uint8_t emptyValue);

ZRCORELOGIC_EXPORT ObjectDefCombinedMask combineObjectDefMasks(const ObjectDefMask& blockMask, const ObjectDefMask& visitMask);

// Completes a read definition: enters it into the substitutions of its substituteFor, aligns the
// terrain flag lists to terrainCount entries (the last one for legacy id 0), builds the masks and
// collects the soft terrains. terrains holds the legacy id and the record of every terrain, in
// terrain order.
struct ObjectDefTerrain {
    int32_t                legacyId = -1;
    LibraryTerrainConstPtr terrain  = nullptr;
};
ZRCORELOGIC_EXPORT void prepareObjectDef(
    LibraryObjectDef& def, size_t terrainCount, const std::vector<ObjectDefTerrain>& terrains);

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryObjectDef> {
    using T = Zarovia::Core::LibraryObjectDef;
    static constexpr std::tuple s_fields{
        Field{"legacyId", &T::legacyId},
        Field{"defFile", &T::defFile},
        Field{"blockMap", &T::blockMap},
        Field{"visitMap", &T::visitMap},
        Field{"terrainsHard", &T::terrainsHard},
        Field{"terrainsSoft", &T::terrainsSoft},
        Field{"objId", &T::objId},
        Field{"subId", &T::subId},
        Field{"type", &T::type},
        Field{"priority", &T::priority},
        Field{"substituteFor", &T::substituteFor},
        Field{"substituteKey", &T::substituteKey},
    };
};

// Map form {"m": {variant: definition id}} or a single definition id for the default variant.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::ObjectDefMappings> {
    using T = Zarovia::Core::ObjectDefMappings;
    static constexpr std::tuple    s_fields{Field{"m", &T::m}};
    ZRCORELOGIC_EXPORT static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryObjectDef)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::ObjectDefMappings)
