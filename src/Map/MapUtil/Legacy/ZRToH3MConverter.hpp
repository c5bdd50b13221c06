#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Model/ZRMap.hpp"

#include "Database/IGameDatabase.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia {

// Writes the legacy ids of a native map's records into an h3m record. Ids that a sized legacy
// list cannot hold and links the legacy form needs but the map leaves null are errors.
class ZRMAPUTIL_EXPORT ZRToH3MConverter {
public:
    explicit ZRToH3MConverter(const Core::IGameDatabase* database);

    // Fills dest from src; on an error dest is partly filled and must not be written.
    void convertMap(const ZRMap& src, H3MMap& dest) const;

    // -1 for none, spell legacy id * 65536 + 1 for a scroll, else the artifact's legacy id.
    static uint32_t legacyArtifactId(Core::LibraryArtifactConstPtr artifact);

    void                  convertSquad(const Core::AdventureSquad& squad, H3MStackSet& army) const;
    std::vector<uint32_t> convertResourceSet(const Core::ResourceAmount& amounts) const;
    std::vector<uint8_t>  convertPrimaryStats(const Core::HeroPrimaryParams& primary) const;
    void                  convertMessageWithBattle(const ZRMessageWithBattle& message, H3MMessage& out) const;
    void                  convertReward(const Core::Reward& reward, H3MReward& out) const;
    void                  convertSeerReward(const Core::Reward& reward, H3MSeerHutEntry& out) const;
    void                  convertQuest(const ZRQuest& quest, MapQuest& out) const;
    void                  convertArtifactSet(const Core::AdventureHero& hero, H3MArtSet& out) const;
    void                  convertVisitableRewards(const ZRVisitable& visitable, MapVisitableWithReward& out) const;
    void                  convertGlobalEvent(const ZRGlobalMapEvent& event, H3MGlobalEvent& out) const;
    // Hero settings of a wandering hero (in the map's format) and of the hero settings list.
    void convertHeroData(const ZRHeroData& data, MapHero& out, const MapFormatFeatures& features) const;
    void convertHeroData(const ZRHeroData& data, H3MCustomHeroData& out) const;

private:
    const Core::IGameDatabase* m_database;
};

// Builds dest from the native map over the game database that src holds.
ZRMAPUTIL_EXPORT void convertZRToH3M(const ZRMap& src, H3MMap& dest);
// Writes the legacy record that convertZRToH3M made of `map`: a text that would not read back the
// same is refused with the native map's key of it (the first of its texts that holds the same).
ZRMAPUTIL_EXPORT void writeLegacyRecordOfMap(const ZRMap& map, const H3MMap& record, Kestrum::ByteOrderDataStream& stream);

}
