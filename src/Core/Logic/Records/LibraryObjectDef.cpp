/*
 * Turns the raw lists of an object definition into the data used on the map, and picks the
 * definition for a map object. prepareObjectDef drives the first part: it registers substitutes,
 * aligns the terrain flags, builds both masks and merges them. ObjectDefMappings::get later
 * follows the substitutions registered there, so all definitions must be prepared before it is
 * called.
 */
#include "Records/LibraryObjectDef.hpp"

#include <algorithm>

namespace Zarovia::Core {

namespace {

constexpr size_t s_legacyColumns = 8;
constexpr size_t s_legacyRows    = 6;

// Brings a legacy-ordered flag list to count entries, adding or removing at the front.
void alignTerrainFlags(std::vector<uint8_t>& flags, size_t count)
{
    // Works at the front because legacy id 0 sits at the end: growing 9 flags to 10 puts one 0 in
    // front and leaves the last flag in place.
    if (flags.size() > count)
        flags.erase(flags.begin(), flags.begin() + ptrdiff_t(flags.size() - count));
    else if (flags.size() < count)
        flags.insert(flags.begin(), count - flags.size(), uint8_t(0));
}

}

ObjectDefMask makeObjectDefMask(const std::vector<uint8_t>& legacyMap, uint8_t emptyValue)
{
    // Only the entries that are present are cells of the map; missing ones count as empty.
    const size_t cells    = std::min(legacyMap.size(), s_legacyColumns * s_legacyRows);
    // The bound is tested first, so a short map is never read past its end.
    auto         isMarked = [&](size_t index) { return index < cells && legacyMap[index] != emptyValue; };

    ObjectDefMask mask;
    // Finds the extent from entry 0 to the farthest marked cell. Empty cells next to entry 0 are
    // kept, since cutting them would move the anchor.
    for (size_t r = 0; r < s_legacyRows; ++r) {
        for (size_t c = 0; c < s_legacyColumns; ++c) {
            if (isMarked(r * s_legacyColumns + c)) {
                mask.width  = std::max(mask.width, c + 1);
                mask.height = std::max(mask.height, r + 1);
            }
        }
    }
    mask.rows.assign(mask.height, std::vector<uint8_t>(mask.width, uint8_t(0)));
    for (size_t r = 0; r < mask.height; ++r) {
        for (size_t c = 0; c < mask.width; ++c) {
            // With only entry 9 marked, r and c are 1 and the mask is 2 by 2; the mark lands in
            // rows[0][0], and the anchor rows[1][1] stays 0.
            if (isMarked(r * s_legacyColumns + c))
                mask.rows[mask.height - 1 - r][mask.width - 1 - c] = 1;
        }
    }
    return mask;
}

ObjectDefCombinedMask combineObjectDefMasks(const ObjectDefMask& blockMask, const ObjectDefMask& visitMask)
{
    ObjectDefCombinedMask result;
    result.width  = std::max(blockMask.width, visitMask.width);
    result.height = std::max(blockMask.height, visitMask.height);
    result.rows.assign(result.height, std::vector<ObjectDefCombinedMask::Cell>(result.width));

    auto place = [&result](const ObjectDefMask& mask, uint8_t ObjectDefCombinedMask::Cell::*flag,
                     std::set<ObjectDefCombinedMask::Position>& positions) {
        for (size_t j = 0; j < mask.height; ++j) {
            for (size_t k = 0; k < mask.width; ++k) {
                const bool set                                                                    = mask.rows[j][k] != 0;
                // The size difference shifts the smaller mask down and right, so both anchors
                // share the last cell.
                result.rows[j + result.height - mask.height][k + result.width - mask.width].*flag = set ? 1 : 0;
                // The offset uses the mask's own size: in a mask 3 wide, k = 0 gives x = -2 and k
                // = 2 gives 0.
                if (set)
                    positions.insert({int32_t(k) - int32_t(mask.width) + 1, int32_t(j) - int32_t(mask.height) + 1});
            }
        }
    };
    place(blockMask, &ObjectDefCombinedMask::Cell::blocked, result.blocked);
    place(visitMask, &ObjectDefCombinedMask::Cell::visitable, result.visitable);
    return result;
}

void prepareObjectDef(LibraryObjectDef& def, size_t terrainCount, const std::vector<ObjectDefTerrain>& terrains)
{
    if (!def.substituteKey.empty() && def.substituteFor) {
        // Records are immutable once handed out; the build completes them in place before that.
        auto* target                             = const_cast<LibraryObjectDef*>(def.substituteFor);
        // Stores the address of def, which must therefore not move afterwards. A second definition
        // with the same key replaces the first.
        target->substitutions[def.substituteKey] = &def;
    }

    alignTerrainFlags(def.terrainsHard, terrainCount);
    alignTerrainFlags(def.terrainsSoft, terrainCount);

    // The two maps use opposite empty values: 1 is free in the block map, 0 in the visit map.
    def.blockMask    = makeObjectDefMask(def.blockMap, 1);
    def.visitMask    = makeObjectDefMask(def.visitMap, 0);
    def.combinedMask = combineObjectDefMasks(def.blockMask, def.visitMask);

    for (const ObjectDefTerrain& terrain : terrains) {
        // Also covers a terrainCount of 0, where the index below would wrap around.
        if (terrain.legacyId < 0 || size_t(terrain.legacyId) >= terrainCount)
            continue;
        // Flags run backwards: with 10 terrains, legacy id 0 is at index 9.
        if (def.terrainsSoft[terrainCount - 1 - size_t(terrain.legacyId)] != 0)
            def.terrainsSoftCache.insert(terrain.terrain);
    }
}

LibraryObjectDefConstPtr ObjectDefMappings::get(const ObjectDefIndex& index) const
{
    auto it = m.find(index.variant);
    if (it == m.end()) {
        // The empty name has just been looked up, so there is no other default to try.
        if (index.variant.empty())
            return nullptr;
        it = m.find(std::string());
        if (it == m.end())
            return nullptr;
    }
    LibraryObjectDefConstPtr def = it->second;
    // An unknown substitution key isn't an error; the variant's own definition is returned.
    if (def && !index.substitution.empty()) {
        auto sub = def->substitutions.find(index.substitution);
        if (sub != def->substitutions.end())
            return sub->second;
    }
    return def;
}

}
