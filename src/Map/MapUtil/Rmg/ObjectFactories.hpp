/*
 * Declares the factories that create a zone's objects, one per kind of object, each tying a record
 * type and a payload type to the AbstractFactory template. Their constructors take the map, the
 * generator settings, the score settings, the database and the random generator, and some also
 * take pools, limits or counts by pointer, through which several factories can work on the same
 * state. Objects come from make, except for banks and artifacts, which come from makeWithScore.
 */
#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/ArtifactPool.hpp"
#include "Rmg/ObjectFactory.hpp"

#include "Values/RecordIdOrder.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Zarovia::ObjectGenerator {

// The factions of the zone's banks so far and how many distinct ones they may have.
struct ZRMAPUTIL_EXPORT UniqueFactionLimit {
    // Holds distinct factions, so a further bank of a faction already present does not use up more
    // of the limit.
    Core::RecordSet<Core::LibraryFaction> factions;
    int64_t                               maxUniqueFactions = 100;

    // Being const, this only answers the question and leaves the set as it is; an accepted faction
    // has to be added to factions separately.
    bool allows(const Core::Reward& reward) const;
};

// A default payload names no bank, so the pointer has to be set before anything reads the bank
// through it.
struct BankPayload {
    Core::LibraryMapBankConstPtr bank    = nullptr;
    int32_t                      variant = 0;
    int64_t                      guard   = 0;
};

// Bank choice depends on state outside the factory: the artifact pool and the faction limit are
// both passed in by pointer, so factories given the same ones affect each other, and the order in
// which they run can matter.
class ZRMAPUTIL_EXPORT ObjectFactoryBank : public AbstractFactory<RecordBank, BankPayload> {
public:
    using ObjectBank = ObjectGenerator::ObjectBank;

    ObjectFactoryBank(ZRMap& map, const ZRRngZone::GeneratorBanks& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng, ArtifactPool* artifactPool,
        UniqueFactionLimit* factionLimit, Core::LibraryTerrainConstPtr terrain);

    // Yields null for every argument, so a caller that holds the base type must use makeWithScore
    // to get a bank.
    IZoneObjectPtr make(size_t) override { return nullptr; }
    // Score settings are passed with each call, in addition to those given to the constructor.
    IZoneObjectPtr makeWithScore(size_t rngFreq, const ZRScoreSettings& settings) override;

    // Plain pointers that do not keep their targets alive; the pool and the limit must exist for
    // as long as the factory uses them.
    ArtifactPool*       m_artifactPool = nullptr;
    UniqueFactionLimit* m_factionLimit = nullptr;
};

// The record serves as its own payload, so both template arguments are the same type. As with
// banks, the pool is passed in from outside.
class ZRMAPUTIL_EXPORT ObjectFactoryArtifact : public AbstractFactory<RecordArtifact, RecordArtifact> {
public:
    using ObjectArtifact = ObjectGenerator::ObjectArtifact;

    ObjectFactoryArtifact(ZRMap& map, const ZRRngZone::GeneratorArtifacts& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng, ArtifactPool* artifactPool);

    // Always null, as for banks; artifacts come from makeWithScore.
    IZoneObjectPtr make(size_t) override { return nullptr; }
    IZoneObjectPtr makeWithScore(size_t rngFreq, const ZRScoreSettings& settings) override;

    ArtifactPool* m_artifactPool = nullptr;
};

// Pairs a prepared box with unit choices that are still open. The choices sit beside the object,
// so a payload can carry several of them, or none when the vector is empty.
struct PandoraPayload {
    struct RandomUnitChoice {
        // May be empty by default, so code that picks from it has to check the size first.
        std::vector<Core::LibraryUnitConstPtr> candidates;
        int32_t                                value = 0;
    };
    ObjectPandora                 object;
    std::vector<RandomUnitChoice> randomUnits;
};

class ZRMAPUTIL_EXPORT ObjectFactoryPandora : public AbstractFactory<RecordPandora, PandoraPayload> {
public:
    // zoneCounts may be left out and is then null, so code that uses it must allow for that. One
    // rewards faction is given for the whole factory.
    ObjectFactoryPandora(ZRMap& map, const ZRRngZone::GeneratorPandoras& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
        Core::LibraryFactionConstPtr rewardsFaction, ZoneCounts* zoneCounts = nullptr);

    IZoneObjectPtr make(size_t rngFreq) override;

    // Matched to the entries by position, so adding, removing or reordering entries requires the
    // same change here. Reading past its end is undefined.
    std::vector<bool> m_limited; // per entry: its acceptances count against the pandora box's limits
};

// The payload is the finished object type itself. No pool, limit or zone counts are passed in,
// unlike for most of the other kinds.
class ZRMAPUTIL_EXPORT ObjectFactoryResourcePile : public AbstractFactory<RecordResourcePile, ObjectResourcePile> {
public:
    ObjectFactoryResourcePile(ZRMap& map, const ZRRngZone::GeneratorResources& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng);

    IZoneObjectPtr make(size_t rngFreq) override;
};

// Shared by the scroll and shrine factories, so a change to a field or default affects both.
struct SpellPayload {
    Core::SpellFilter                 filter;
    Core::LibraryMapVisitableConstPtr visitable = nullptr;
    // Starts at -1, while the bank and dwelling payloads start their guard at 0; code that handles
    // several payloads cannot assume one common default.
    int64_t                           guard     = -1;
    bool                              asAny     = false;
    std::string                       recordName;
};

class ZRMAPUTIL_EXPORT ObjectFactoryScroll : public AbstractFactory<RecordSpellScroll, SpellPayload> {
public:
    using ObjectScroll = ObjectGenerator::ObjectScroll;

    ObjectFactoryScroll(ZRMap& map, const ZRRngZone::GeneratorScrolls& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng);

    IZoneObjectPtr make(size_t rngFreq) override;

    // The key is a pointer and no other order is given, so walking the map would follow memory
    // addresses, which can differ between runs and would make the generated result vary. Lookups
    // do not depend on that order.
    std::map<Core::LibrarySpellConstPtr, Core::LibraryArtifactConstPtr> m_scrollArtifacts; // looked up only
    // Held by value, so it lives and dies with this factory; a pointer to it must not be used
    // after the factory is gone.
    SpellPool                                                           m_spellPool;
};

// Uses the same payload type as scrolls but takes its spell pool from outside, so spells can be
// shared with whatever else uses that pool.
class ZRMAPUTIL_EXPORT ObjectFactoryShrine : public AbstractFactory<RecordSpellShrine, SpellPayload> {
public:
    using ObjectShrine = ObjectGenerator::ObjectShrine;

    ObjectFactoryShrine(ZRMap& map, const ZRRngZone::GeneratorShrines& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng, SpellPool* spellPool,
        ZoneCounts* zoneCounts = nullptr);

    IZoneObjectPtr make(size_t rngFreq) override;

    // Not owned: the pool's owner must outlive the use of this factory.
    SpellPool*        m_spellPool = nullptr;
    // One flag per entry by position, so it has to stay the same length and order as the entries.
    std::vector<bool> m_limited; // per entry: its acceptances count against its shrine's limits
};

// Value and guard are separate amounts, both 64-bit and 0 until set; the dwelling pointer is null
// until set.
struct DwellingPayload {
    Core::LibraryDwellingConstPtr dwelling = nullptr;
    int64_t                       value    = 0;
    int64_t                       guard    = 0;
};

// Works for one dwelling faction, fixed at construction, so another faction needs another factory.
class ZRMAPUTIL_EXPORT ObjectFactoryDwelling : public AbstractFactory<RecordDwelling, DwellingPayload> {
public:
    using ObjectDwelling = ObjectGenerator::ObjectDwelling;

    ObjectFactoryDwelling(ZRMap& map, const ZRRngZone::GeneratorDwellings& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
        Core::LibraryFactionConstPtr dwellingFaction);

    IZoneObjectPtr make(size_t rngFreq) override;

    // Null until it is assigned, so it must be set before an object is given this player.
    Core::LibraryPlayerConstPtr m_nonePlayer = nullptr;
};

// The ZRMine settings entry is the payload itself. The terrain is passed once, at construction, as
// for banks and visitables.
class ZRMAPUTIL_EXPORT ObjectFactoryMine : public AbstractFactory<RecordMine, ZRMine> {
public:
    using ObjectMine = ObjectGenerator::ObjectMine;

    ObjectFactoryMine(ZRMap& map, const ZRRngZone::GeneratorMines& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
        Core::LibraryTerrainConstPtr terrain);

    IZoneObjectPtr make(size_t rngFreq) override;
};

// Takes both a terrain and optional zone counts. Unlike the pandora and shrine factories it
// declares no list of limited entries.
class ZRMAPUTIL_EXPORT ObjectFactoryVisitable : public AbstractFactory<RecordVisitable, ZRVisitable> {
public:
    using ObjectVisitable = ObjectGenerator::ObjectVisitable;

    ObjectFactoryVisitable(ZRMap& map, const ZRRngZone::GeneratorVisitables& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
        Core::LibraryTerrainConstPtr terrain, ZoneCounts* zoneCounts = nullptr);

    IZoneObjectPtr make(size_t rngFreq) override;
};

// Has no data and serves only as a distinct type for the record argument of the template below.
struct RecordSkillHut { };

// Everything specific to an entry is in the ZRSkillHut payload, as the record type is empty. Zone
// counts are optional here too and null by default.
class ZRMAPUTIL_EXPORT ObjectFactorySkillHut : public AbstractFactory<RecordSkillHut, ZRSkillHut> {
public:
    using ObjectSkillHut = ObjectGenerator::ObjectSkillHut;

    ObjectFactorySkillHut(ZRMap& map, const ZRRngZone::GeneratorSkillHuts& generator, const ZRScoreSettings& scoreSettings,
        std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng, ZoneCounts* zoneCounts = nullptr);

    IZoneObjectPtr make(size_t rngFreq) override;
};

}
