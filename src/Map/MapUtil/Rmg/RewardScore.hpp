#pragma once

#include "ZRMapUtilExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Values/ScoreAttr.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace Zarovia {
namespace Core {
struct Reward;
}

// Scores of reward contents, as the generator compares them with the zone's score targets.

// The attribute estimateArtScore adds the artifact's value under.
ZRMAPUTIL_EXPORT Core::ScoreAttr artScoreAttr(Core::LibraryArtifactConstPtr artifact);
// The attribute estimateSpellScore adds the spell's value under.
ZRMAPUTIL_EXPORT Core::ScoreAttr spellScoreAttr(Core::LibrarySpellConstPtr spell, bool asAny);
// Adds the artifact's value under Control, ArtStat or ArtSupport.
ZRMAPUTIL_EXPORT void estimateArtScore(Core::LibraryArtifactConstPtr artifact, std::map<Core::ScoreAttr, int64_t>& score);
// Adds the spell's value under SpellOffensive, Control or SpellCommon; asAny puts it under SpellAny.
ZRMAPUTIL_EXPORT void estimateSpellScore(Core::LibrarySpellConstPtr spell, std::map<Core::ScoreAttr, int64_t>& score, bool asAny);
// The best spell per attribute counts; then every entry of score is raised by half.
ZRMAPUTIL_EXPORT void estimateSpellListScore(
    const std::vector<Core::LibrarySpellConstPtr>& spells, std::map<Core::ScoreAttr, int64_t>& score, bool asAny);
// Resources, the army under armyAttr and experience; throws for a resource without a pile size.
ZRMAPUTIL_EXPORT std::map<Core::ScoreAttr, int64_t> estimateReward(const Core::Reward& reward, Core::ScoreAttr armyAttr);

}
