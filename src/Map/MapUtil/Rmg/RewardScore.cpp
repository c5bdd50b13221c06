/*
 * Turns artifacts, spells and whole rewards into values per score attribute, and tests such a
 * score against the limits in ZRScoreSettings. The artifact and spell functions write into a map
 * the caller owns, so contents can be summed by calling them in turn, while estimateReward returns
 * a new map. An artifact or spell counts under a single attribute, picked by the first tag test
 * that matches.
 */
#include "Rmg/RewardScore.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "Records/Reward.hpp"

#include <algorithm>
#include <stdexcept>

namespace Zarovia {

namespace {

template<class Tag>
bool hasTag(const std::vector<Tag>& tags, Tag tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

Core::ScoreAttr spellAttr(Core::LibrarySpellConstPtr spell, bool asAny)
{
    if (asAny)
        return Core::ScoreAttr::SpellAny;
    if (hasTag(spell->tags, Core::SpellTag::Offensive))
        return Core::ScoreAttr::SpellOffensive;
    if (hasTag(spell->tags, Core::SpellTag::Control))
        return Core::ScoreAttr::Control;
    return Core::ScoreAttr::SpellCommon;
}

}

// One nonzero attribute within its limits is enough, whatever the others hold. An empty score
// passes, but one with only zeros or attributes without settings fails. A limit of -1 is open:
// with minimum 100 and maximum -1, 5000 passes and 99 does not.
bool ZRScoreSettings::isValidScore(const std::map<Core::ScoreAttr, int64_t>& score) const
{
    if (score.empty())
        return true;
    for (const auto& [attr, value] : score) {
        if (value == 0)
            continue;
        auto it = m_score.find(attr);
        if (it == m_score.end())
            continue;
        const AttrSettings& settings = it->second;
        if ((settings.m_minSingle == -1 || value >= settings.m_minSingle)
            && (settings.m_maxSingle == -1 || value <= settings.m_maxSingle))
            return true;
    }
    return false;
}

Core::ScoreAttr artScoreAttr(Core::LibraryArtifactConstPtr artifact)
{
    if (hasTag(artifact->tags, Core::ArtifactTag::Control))
        return Core::ScoreAttr::Control;
    if (hasTag(artifact->tags, Core::ArtifactTag::Stats))
        return Core::ScoreAttr::ArtStat;
    return Core::ScoreAttr::ArtSupport;
}

Core::ScoreAttr spellScoreAttr(Core::LibrarySpellConstPtr spell, bool asAny)
{
    return spellAttr(spell, asAny);
}

void estimateArtScore(Core::LibraryArtifactConstPtr artifact, std::map<Core::ScoreAttr, int64_t>& score)
{
    score[artScoreAttr(artifact)] += artifact->value;
}

void estimateSpellScore(Core::LibrarySpellConstPtr spell, std::map<Core::ScoreAttr, int64_t>& score, bool asAny)
{
    score[spellAttr(spell, asAny)] += spell->value;
}

void estimateSpellListScore(
    const std::vector<Core::LibrarySpellConstPtr>& spells, std::map<Core::ScoreAttr, int64_t>& score, bool asAny)
{
    for (Core::LibrarySpellConstPtr spell : spells) {
        int64_t& value = score[spellAttr(spell, asAny)];
        value          = std::max(value, int64_t(spell->value));
    }
    // The raise covers the whole map, including entries the caller put there before. Spells of 100
    // and 160 under one attribute leave 160, which becomes 240.
    for (auto& [attr, value] : score)
        value = value * 3 / 2;
}

std::map<Core::ScoreAttr, int64_t> estimateReward(const Core::Reward& reward, Core::ScoreAttr armyAttr)
{
    std::map<Core::ScoreAttr, int64_t> result;
    for (const auto& [resource, amount] : reward.resources.data) {
        if (resource->pileSize <= 0)
            throw std::runtime_error("Resource '" + resource->id + "' has no pile size!");
        // Only whole piles count: 25 units at a pile size of 10 give 2 pieces. Less than one pile
        // still makes an entry, and isValidScore skips it if it stays 0.
        const int64_t pieces = amount / resource->pileSize;
        const auto    attr =
            resource->rarity == Core::LibraryResource::Rarity::Gold ? Core::ScoreAttr::Gold : Core::ScoreAttr::Resource;
        result[attr] += pieces * resource->value;
    }
    int64_t army = 0;
    for (const Core::UnitWithCount& unit : reward.units)
        army += int64_t(unit.n) * unit.id->value;
    for (const Core::RandomUnitGroup& group : reward.randomUnits)
        army += group.value;
    if (army != 0)
        result[armyAttr] = army;
    if (reward.exp != 0)
        result[Core::ScoreAttr::Experience] = reward.exp * 5 / 4;
    return result;
}

}
