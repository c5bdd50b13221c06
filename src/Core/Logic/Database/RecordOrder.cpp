/*
 * Comparators for sorting record pointers. Each ties its keys into tuples that compare from left
 * to right, so a later key counts only when the earlier ones are equal. The records passed in are
 * dereferenced unchecked and must not be null; only the faction link of units and heroes may be.
 */
#include "Database/RecordOrder.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <tuple>

namespace Zarovia::Core {

namespace {

// A record without a faction gets -1 and so goes before those whose faction has order 0 or higher.
// Changing generatedOrder during a sort would break the ordering.
int32_t factionOrder(const LibraryFaction* faction)
{
    return faction ? faction->generatedOrder : -1;
}

}

bool secondarySkillOrderLess(const LibrarySecondarySkill* a, const LibrarySecondarySkill* b)
{
    return std::tie(a->pres.order, a->id) < std::tie(b->pres.order, b->id);
}

bool spellOrderLess(const LibrarySpell* a, const LibrarySpell* b)
{
    // Level outweighs the rest: a level 1 spell with configOrder 9 goes before a level 2 spell
    // with configOrder 0.
    return std::tie(a->level, a->school, a->pres.configOrder, a->id) < std::tie(b->level, b->school, b->pres.configOrder, b->id);
}

bool unitOrderLess(const LibraryUnit* a, const LibraryUnit* b)
{
    // Named locals are needed because std::tie binds references and does not accept temporaries.
    const int32_t fa = factionOrder(a->factionId);
    const int32_t fb = factionOrder(b->factionId);
    return std::tie(fa, a->level, a->id) < std::tie(fb, b->level, b->id);
}

bool artifactOrderLess(const LibraryArtifact* a, const LibraryArtifact* b)
{
    // The value decides only between artifacts equal in category, group and order; the lower value
    // goes first.
    return std::tie(a->pres.orderCategory, a->pres.orderGroup, a->pres.order, a->value, a->id)
        < std::tie(b->pres.orderCategory, b->pres.orderGroup, b->pres.order, b->value, b->id);
}

bool heroOrderLess(const LibraryHero* a, const LibraryHero* b)
{
    const int32_t fa = factionOrder(a->factionId);
    const int32_t fb = factionOrder(b->factionId);
    // Warriors come before mages.
    const bool ma = !a->isWarrior;
    const bool mb = !b->isWarrior;
    // False sorts before true, hence the negated flag. Within one faction a warrior with order 9
    // still goes before a mage with order 2.
    return std::tie(fa, ma, a->pres.order, a->id) < std::tie(fb, mb, b->pres.order, b->id);
}

bool resourceOrderLess(const LibraryResource* a, const LibraryResource* b)
{
    return std::tie(a->pres.orderKingdom, a->id) < std::tie(b->pres.orderKingdom, b->id);
}

bool terrainOrderLess(const LibraryTerrain* a, const LibraryTerrain* b)
{
    return std::tie(a->pres.order, a->id) < std::tie(b->pres.order, b->id);
}

bool mapBankOrderLess(const LibraryMapBank* a, const LibraryMapBank* b)
{
    return std::tie(a->presentationParams.order, a->id) < std::tie(b->presentationParams.order, b->id);
}

bool playerOrderLess(const LibraryPlayer* a, const LibraryPlayer* b)
{
    return std::tie(a->pres.order, a->id) < std::tie(b->pres.order, b->id);
}

bool buildingOrderLess(const LibraryBuilding* a, const LibraryBuilding* b)
{
    return std::tie(a->pres.order, a->id) < std::tie(b->pres.order, b->id);
}

}
