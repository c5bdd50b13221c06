/*
 * Works out where each border kind starts inside its tile group. calculateBorderOffsets picks the
 * factors from pres.hasRotations and passes three lists of kinds to fillOffsets, which keeps a
 * running sum for each group, starting at 0. Call it after the counts and hasRotations have been
 * read, and again when either changes.
 */
#include "Records/LibraryTerrain.hpp"

#include <initializer_list>
#include <utility>

namespace Zarovia::Core {

namespace {

using BorderType = LibraryTerrain::BorderType;

// Each kind takes its count times its factor; a kind missing from the counts is added with 0.
void fillOffsets(LibraryTerrain::BorderCounts& borders, std::initializer_list<std::pair<BorderType, int32_t>> kinds)
{
    int32_t sum = 0;
    for (const auto& [kind, factor] : kinds) {
        // Stored before the sum grows, so the first kind gets 0.
        borders.offsets[kind] = sum;
        sum += borders.counts[kind] * factor;
    }
}

}

void LibraryTerrain::calculateBorderOffsets()
{
    const int32_t straight = pres.hasRotations ? 2 : 1;
    const int32_t corner   = pres.hasRotations ? 4 : 1;
    // With the default counts 4, 4, 4, 4, 2, 2 the offsets are 0, 4, 8, 12, 16, 18 without
    // rotations and 0, 16, 24, 32, 48, 56 with them.
    fillOffsets(pres.borderCounts,
        {
            {BorderType::TL, corner},
            {BorderType::L, straight},
            {BorderType::T, straight},
            {BorderType::BR, corner},
            {BorderType::TLS, corner},
            {BorderType::BRS, corner},
        });
    fillOffsets(pres.borderMixedCounts,
        {
            {BorderType::Mixed_DNND, 1},
            {BorderType::Mixed_DNNS, 1},
            {BorderType::Mixed_SNNS, 1},
            {BorderType::Mixed_NDSD, 1},
            {BorderType::Mixed_NSDD, 1},
            {BorderType::Mixed_NDNS, 1},
            {BorderType::Mixed_NNDS, 1},
            {BorderType::Mixed_NSDS, 1},
            {BorderType::Mixed_NDSS, 1},
        });
    fillOffsets(pres.borderSpecialCounts,
        {
            {BorderType::Special_DDDD, 1},
            {BorderType::Special_SSSS, 1},
            {BorderType::Special_DDDS, 1},
            {BorderType::Special_SSSD, 1},
            {BorderType::Special_NSSD, 1},
            {BorderType::Special_NDDS, 1},
        });
}

}
