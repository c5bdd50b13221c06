#pragma once

// The list orders of database records: each says whether the first record goes before the
// second, and ends in the record id, so sorting gives the same list with every library.
// The unit and hero orders read the factions' generatedOrder.

#include "Database/IGameDatabase.hpp"
#include "ZRCoreLogicExport.hpp"

namespace Zarovia::Core {

ZRCORELOGIC_EXPORT bool secondarySkillOrderLess(const LibrarySecondarySkill* a, const LibrarySecondarySkill* b);
ZRCORELOGIC_EXPORT bool spellOrderLess(const LibrarySpell* a, const LibrarySpell* b);
ZRCORELOGIC_EXPORT bool unitOrderLess(const LibraryUnit* a, const LibraryUnit* b);
ZRCORELOGIC_EXPORT bool artifactOrderLess(const LibraryArtifact* a, const LibraryArtifact* b);
ZRCORELOGIC_EXPORT bool heroOrderLess(const LibraryHero* a, const LibraryHero* b);
ZRCORELOGIC_EXPORT bool resourceOrderLess(const LibraryResource* a, const LibraryResource* b);
ZRCORELOGIC_EXPORT bool terrainOrderLess(const LibraryTerrain* a, const LibraryTerrain* b);
ZRCORELOGIC_EXPORT bool mapBankOrderLess(const LibraryMapBank* a, const LibraryMapBank* b);
ZRCORELOGIC_EXPORT bool playerOrderLess(const LibraryPlayer* a, const LibraryPlayer* b);
ZRCORELOGIC_EXPORT bool buildingOrderLess(const LibraryBuilding* a, const LibraryBuilding* b);

}
