#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Model/ZRMap.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zarovia {

// Turns the legacy ids of an h3m map into records of a game database. Lists indexed by legacy id
// hold null where no record has that id; an id past the end of a list is an error.
class ZRMAPUTIL_EXPORT H3MToZRConverter {
public:
    explicit H3MToZRConverter(const Core::IGameDatabase* database);

    // Fills dest from src; dest must hold the game database. Errors leave dest partly filled.
    void convertMap(const H3MMap& src, ZRMap& dest) const;

    // -1 gives null; 65536 and above is the scroll of the spell in the upper 16 bits.
    Core::LibraryArtifactConstPtr findArtifact(uint32_t legacyId) const;

    Core::LibraryObjectDef convertDef(const H3MObjectDef& def) const;
    std::string            describeDef(const Core::LibraryObjectDef& def) const;

    std::vector<Core::LibraryPlayerConstPtr> convertPlayerSet(const std::vector<uint8_t>& bits) const;
    Core::ResourceAmount                     convertResourceSet(const std::vector<uint32_t>& amounts) const;
    std::vector<Core::UnitWithCount>         convertUnitList(const std::vector<H3MStack>& stacks) const;
    Core::AdventureSquad                     convertSquad(const std::vector<H3MStack>& stacks) const;
    ZRMessageWithBattle                      convertMessageWithBattle(const H3MMessage& message) const;
    Core::Reward                             convertReward(const H3MReward& reward) const;
    Core::Reward                             convertSeerReward(const H3MSeerHutEntry& entry) const;
    ZRQuest                                  convertQuest(const MapQuest& quest) const;
    void                                     convertArtifactSet(const H3MArtSet& set, Core::AdventureHero& hero) const;
    ZRGlobalMapEvent                         convertGlobalEvent(const H3MGlobalEvent& event) const;
    void                                     convertVisitableReward(const MapVisitableWithReward& src, ZRVisitable& dest) const;
    void                                     convertTiles(const H3MMap& src, ZRMap& dest) const;

    Core::LibraryPlayerConstPtr player(uint8_t index) const;
    Core::LibraryUnitConstPtr   unit(int64_t legacyId) const;
    Core::LibraryHeroConstPtr   hero(int64_t legacyId) const;
    Core::LibrarySpellConstPtr  spell(int64_t legacyId) const;

private:
    Core::LibrarySecondarySkillConstPtr secSkill(int64_t legacyId) const;
    Core::LibraryResourceConstPtr       resource(int64_t legacyId) const;
    std::vector<Core::HeroSkill>        convertSkills(const std::vector<H3MSecSkill>& skills) const;
    void                                convertPrimary(const std::vector<uint8_t>& bytes, Core::HeroPrimaryParams& primary) const;
    // The spell book of a hero with custom spells; spellByte: the format stores one spell byte.
    void convertSpellSet(const H3MSpellSet& set, bool spellByte, ZRHeroData& data) const;

    struct MapTables;
    void convertObject(const H3MMap& src, const H3MObject& object, int32_t order, const MapTables& tables, ZRMap& dest) const;

    const Core::IGameDatabase*                       m_database;
    std::vector<Core::LibraryArtifactConstPtr>       m_artifactsByLegacyId;
    std::vector<Core::LibraryBuildingConstPtr>       m_buildingsByLegacyId;
    std::vector<Core::LibraryFactionConstPtr>        m_factionsByLegacyId;
    std::vector<Core::LibraryHeroConstPtr>           m_heroesByLegacyId;
    std::map<uint8_t, Core::LibraryPlayerConstPtr>   m_playersByIndex;
    std::vector<Core::LibraryResourceConstPtr>       m_resourcesByLegacyId;
    std::vector<Core::LibrarySecondarySkillConstPtr> m_secSkillsByLegacyId;
    std::vector<Core::LibrarySpellConstPtr>          m_spellsByLegacyId;
    std::vector<Core::LibraryTerrainConstPtr>        m_terrainsByLegacyId;
    std::vector<Core::LibraryUnitConstPtr>           m_unitsByLegacyId;
    std::map<int32_t, Core::LibraryArtifactConstPtr> m_scrollsBySpellId;
};

// Builds dest from the legacy map over the game database that dest already holds.
ZRMAPUTIL_EXPORT void convertH3MToZR(const H3MMap& src, ZRMap& dest);

}
