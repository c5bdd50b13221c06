/*
 * Compares written map bytes with the bytes read, and sizes the fixed lists of a map and its
 * records to the counts of its format. The feature set supplies those counts, so after a change of
 * format or ver1, updateFeatures must run before prepareArrays.
 */
#include "Legacy/H3MMap.hpp"

#include <algorithm>

namespace Zarovia {

H3MByteComparison compareH3MBytes(
    const uint8_t* in, size_t inSize, const uint8_t* out, size_t outSize, const std::set<int64_t>& ignoredOffsets)
{
    H3MByteComparison result;
    result.m_inSize     = inSize;
    result.m_outSize    = outSize;
    const size_t common = std::min(inSize, outSize);
    for (size_t pos = 0; pos < common; ++pos) {
        if (in[pos] == out[pos])
            continue;
        // Cleared before the ignored offsets are looked up, so equal() stays strict while
        // conditionallyEqual() tolerates them. For 1 2 3 against 1 9 8 with offset 1 ignored, one
        // byte is skipped and one difference is counted, at offset 2.
        result.m_commonPartEqual = false;
        if (ignoredOffsets.contains(static_cast<int64_t>(pos))) {
            ++result.m_skippedIgnored;
            continue;
        }
        if (result.m_firstDifferences.size() < 10)
            result.m_firstDifferences.push_back(pos);
        ++result.m_differences;
    }
    return result;
}

void H3MCustomHeroData::prepareArrays(const MapFormatFeatures& features)
{
    m_artSet.m_mainSlots.resize(H3MArtSet::s_mainSlotsCount);
    m_spellSet.m_spells.resize(features.m_spellsCount);
    m_primSkillSet.m_primSkills.resize(features.m_primarySkillsCount);
}

void H3MGlobalEvent::prepareArrays(const MapFormatFeatures& features)
{
    m_resourceSet.m_resourceAmount.resize(features.m_resourcesCount);
    m_players.resize(features.m_playersCount);
}

H3MMap::H3MMap()
    : m_features(std::make_shared<MapFormatFeatures>())
{
    m_hotaVer.m_allowedDifficulties.resize(5);
}

void H3MMap::updateFeatures()
{
    // A new object is made, so a holder of the old pointer keeps the old counts.
    m_features = std::make_shared<MapFormatFeatures>(m_format, static_cast<int>(m_hotaVer.m_ver1));
}

void H3MMap::prepareArrays()
{
    const MapFormatFeatures& features = *m_features;
    m_players.resize(features.m_playersCount);
    for (auto& player : m_players)
        player.m_allowedFactionsBitmask.resize(features.m_factionsCount);
    m_allowedHeroes.resize(features.m_heroesCount);
    m_customHeroData.resize(features.m_heroesCount);
    m_customHeroDataExt.resize(features.m_heroesCount);
    m_allowedArtifacts.resize(features.m_artifactsCount);
    m_allowedSpells.resize(features.m_spellsCount);
    m_allowedSecSkills.resize(features.m_secondarySkillsCount);
    // Runs after the resize above, so that newly added heroes get their inner lists sized too.
    for (auto& hero : m_customHeroData)
        hero.prepareArrays(features);
}

}
