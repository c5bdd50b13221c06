/*
 * Checks the factories that offer map objects to a zone: which records become entries, with what
 * weight, score and guard, and when an entry is dropped. A factory filters its records when built,
 * by terrain, enabled flags and the attributes present in the target's score settings, and throws
 * there on most kinds of bad data. A draw number then picks an entry by its place on a line of
 * summed weights, and setAccepted on the made object feeds back into attempts, shared pools and
 * zone counts. The fixture supplies a loaded database, an empty map and a scripted generator;
 * tests that need special records use a fake database.
 */
#include "FakeGameDatabase.hpp"
#include "FixtureDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"
#include "TestUtils.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rmg/ObjectFactories.hpp"

#include <gtest/gtest.h>

#include <set>

namespace Zarovia {
namespace {

using namespace ObjectGenerator;
using Attr = Core::ScoreAttr;

struct FactoryFixture : ::testing::Test {
    const Core::IGameDatabase*       db = loadDatabase();
    ZRMap                            map;
    Testing::ScriptedRandomGenerator rng;
    ZRScoreSettings                  settings;

    // The log capture is a local, so it covers the loading alone and ends before the test body
    // runs.
    static const Core::IGameDatabase* loadDatabase()
    {
        Testing::LogCapture quiet;
        return Testing::fixtureDatabase();
    }
    void allow(std::initializer_list<Attr> attrs)
    {
        // Indexing creates a default entry, and the presence of the key is what lets the attribute
        // count for the target.
        for (Attr attr : attrs)
            settings.m_score[attr];
    }
    Core::LibraryTerrainConstPtr terrain(const char* id = "sod.terrain.grass") const { return db->terrains()->find(id); }
    template<class T>
    const T* find(const std::string& id) const
    {
        const T* record = Core::containerOf<T>(*db)->find(id);
        // A wrong id fails the test without stopping it, so the caller still receives null.
        EXPECT_NE(record, nullptr) << id;
        return record;
    }
    static std::vector<int64_t> weights(const RecordPool& pool)
    {
        std::vector<int64_t> result;
        size_t               previous = 0;
        // m_freqIndex is keyed by the point where each entry starts, so a weight is the distance
        // to the next start, or to m_totalFreq for the last entry. Starts of 0 and 25 with a total
        // of 100 give 25 and 75.
        for (auto it = pool.m_freqIndex.begin(); it != pool.m_freqIndex.end(); ++it) {
            auto next = std::next(it);
            result.push_back(int64_t((next == pool.m_freqIndex.end() ? pool.m_totalFreq : next->first) - it->first));
            previous = it->first;
        }
        (void)previous;
        return result;
    }
    template<class F>
    static std::string errorOf(F&& f)
    {
        // An empty result means that nothing was thrown. Something not derived from std::exception
        // would pass through and fail the test.
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(FactoryFixture, BankWeightsAttemptsAndObject)
{
    allow({Attr::Gold, Attr::ArtSupport});
    ArtifactPool       pool(map, *db, rng);
    UniqueFactionLimit limit;

    ZRRngZone::GeneratorBanks banks;
    banks.m_isEnabled = true;
    // No zone record is set yet, so the entries come from the database alone, one per variant of
    // the bank.
    ObjectFactoryBank own(map, banks, settings, "t", db, &rng, &pool, &limit, terrain());
    EXPECT_EQ(weights(own.m_pool), (std::vector<int64_t>{25, 75}));
    EXPECT_EQ(own.m_pool.m_records[0].attempts, 1);
    EXPECT_EQ(own.m_pool.m_records[1].attempts, 3);

    // The bank does not belong on dirt, which leaves the factory empty rather than raising an
    // error.
    ObjectFactoryBank elsewhere(map, banks, settings, "t", db, &rng, &pool, &limit, terrain("sod.terrain.dirt"));
    EXPECT_EQ(elsewhere.totalFreq(), 0u);

    banks.m_records["treasury"] = RecordBank{10, 700, true, find<Core::LibraryMapBank>("sod.mapBank.treasury")};
    ObjectFactoryBank zone(map, banks, settings, "t", db, &rng, &pool, &limit, terrain());
    // The record's weight of 10 is split 25 to 75 between the variants and each share is rounded
    // down: 2.5 becomes 2 and 7.5 becomes 7, for a total of 9.
    EXPECT_EQ(weights(zone.m_pool), (std::vector<int64_t>{2, 7}));

    // The first variant covers 0 and 1 and the second covers 2 to 8, so a draw of 5 picks the
    // second, which shows as [2] in the id.
    IZoneObjectPtr made = zone.makeWithScore(5, settings);
    ASSERT_NE(made, nullptr);
    IZoneObjectPtr bankPtr = made;
    auto*          bank    = dynamic_cast<ObjectBank*>(bankPtr.get());
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->getId(), "sod.mapBank.treasury [2]");
    EXPECT_EQ(bank->m_obj.m_upgradedStack, ZRBank::UpgradedStack::No);
    EXPECT_EQ(
        bank->m_obj.m_artifacts, std::vector<Core::LibraryArtifactConstPtr>{find<Core::LibraryArtifact>("sod.artifact.clover")});
    EXPECT_EQ(bank->getScore(), (ZoneObjectScore{{Attr::Gold, 20}, {Attr::ArtSupport, 1000}}));
    // The guard is the 700 of the zone record.
    EXPECT_EQ(bank->getGuard(), 700);
    EXPECT_EQ(bank->m_obj.m_generationId, "t");
    EXPECT_EQ(bank->getVisitableMask(), (ZRPosSet{{0, 0, 0}}));
    EXPECT_EQ(bank->getBlockedUnvisitableMask(), (ZRPosSet{{-1, 0, 0}}));

    // A rejection costs an attempt and gives the artifact back.
    bank->setAccepted(false);
    EXPECT_EQ(zone.m_pool.m_records[1].attempts, 2);
    // The artifact drawn for the bank goes back to the shared pool, where other factories of the
    // zone can draw it again.
    ASSERT_EQ(pool.m_subPools.size(), 1u);
    EXPECT_EQ(pool.m_subPools.begin()->second.m_returned.size(), 1u);

    banks.m_records["treasury"].m_enabled = false;
    EXPECT_EQ(ObjectFactoryBank(map, banks, settings, "t", db, &rng, &pool, &limit, terrain()).totalFreq(), 0u);
    // Clearing the records first matters: the disabled record would empty the factory by itself
    // and hide the effect of the map's own ban.
    banks.m_records.clear();
    map.m_disabledBanks.m_data[find<Core::LibraryMapBank>("sod.mapBank.treasury")] = true;
    EXPECT_EQ(ObjectFactoryBank(map, banks, settings, "t", db, &rng, &pool, &limit, terrain()).totalFreq(), 0u);
}

TEST_F(FactoryFixture, BankVariantsWithoutWeightAreRefused)
{
    Testing::FakeGameDatabase fake;
    Core::LibraryMapBank      bank;
    bank.id       = "test.bank";
    bank.rewards  = {Core::Reward{}};
    // Both variants have weight 0, so there is no sum by which to divide the bank's weight. The
    // factory refuses the bank by id when built, before anything is drawn.
    bank.variants = {{"a", 0, {}, 0}, {"b", 0, {}, 0}};
    bank.allowedTerrainsOverride.insert(terrain());
    fake.container<Core::LibraryMapBank>().add(bank.id, &bank);
    ArtifactPool              pool(map, fake, rng);
    UniqueFactionLimit        limit;
    ZRRngZone::GeneratorBanks banks;
    banks.m_isEnabled = true;
    EXPECT_EQ(errorOf([&] { ObjectFactoryBank(map, banks, settings, "t", &fake, &rng, &pool, &limit, terrain()); }),
        "Bank 'test.bank' has no variant weight (frequencyRel sum is 0)!");
}

TEST_F(FactoryFixture, UniqueFactionLimitCountsEveryUnit)
{
    const auto*        centaur = find<Core::LibraryUnit>("sod.unit.centaur");
    const auto*        captain = find<Core::LibraryUnit>("sod.unit.centaurCaptain");
    const auto*        pikeman = find<Core::LibraryUnit>("sod.unit.pikeman");
    UniqueFactionLimit limit;
    // Each unit entry of a faction not yet in the set counts as one, even when two entries share
    // the faction. Centaur and captain count 2 against the limit of 1 and are refused, while five
    // centaurs are one entry and pass.
    limit.maxUniqueFactions = 1;
    Core::Reward twoFactions, oneFaction, single;
    twoFactions.units = {{centaur, 1}, {pikeman, 1}};
    oneFaction.units  = {{centaur, 1}, {captain, 1}};
    single.units      = {{centaur, 5}};
    EXPECT_FALSE(limit.allows(twoFactions));
    EXPECT_FALSE(limit.allows(oneFaction));
    EXPECT_TRUE(limit.allows(single));
    // Once the faction is in the set, its units add nothing, so the pair that was refused above
    // now fits.
    limit.factions.insert(centaur->factionId);
    EXPECT_TRUE(limit.allows(oneFaction));
}

TEST_F(FactoryFixture, ArtifactEntriesNeedAcceptableArtifacts)
{
    allow({Attr::ArtStat});
    ArtifactPool                  pool(map, *db, rng);
    ZRRngZone::GeneratorArtifacts artifacts;
    artifacts.m_isEnabled = true;
    RecordArtifact minor, treasure;
    minor.m_filter.classes    = {Core::ArtifactClass::Minor};
    // The pool takes a copy of the filter as it stands, so the classes have to be filled in before
    // this line.
    minor.m_pool              = minor.m_filter;
    minor.m_frequency         = 40;
    treasure.m_filter.classes = {Core::ArtifactClass::Treasure}; // only an ArtSupport artifact
    treasure.m_pool           = treasure.m_filter;
    artifacts.m_records       = {{"minor", minor}, {"treasure", treasure}};
    ObjectFactoryArtifact factory(map, artifacts, settings, "t", db, &rng, &pool);
    // The treasure entry is dropped when the factory is built, since nothing it could draw has an
    // allowed attribute. Only the weight of 40 remains.
    EXPECT_EQ(weights(factory.m_pool), std::vector<int64_t>{40});
    EXPECT_EQ(factory.m_pool.m_records[0].attempts, 3);

    IZoneObjectPtr made = factory.makeWithScore(0, settings);
    ASSERT_NE(made, nullptr);
    // The score names ArtStat alone, the one attribute that the target allows.
    EXPECT_EQ(made->getId(), "sod.artifact.ringOfVitality");
    EXPECT_EQ(made->getScore(), (ZoneObjectScore{{Attr::ArtStat, 3000}}));
    EXPECT_EQ(made->getType(), IZoneObject::Type::Pickable);
    EXPECT_EQ(made->getVisitableMask(), (ZRPosSet{{0, 0, 0}}));
    // A pickable artifact takes up just the tile it is visited on, unlike the bank above, which
    // also blocks the tile to its left.
    EXPECT_TRUE(made->getBlockedUnvisitableMask().empty());
}

// An artifact without an object def cannot stand on the map: the factory never makes it, while a
// bank may still hold it.
TEST_F(FactoryFixture, ArtifactsWithoutADefStayOffTheMap)
{
    allow({Attr::ArtStat});
    Testing::FakeGameDatabase fake;
    Core::LibraryObjectDef    def;
    Core::LibraryArtifact     shown, unshown;
    // The two artifacts get the same class, value and tags, so the def set below is the only
    // difference that can decide which one is made.
    for (Core::LibraryArtifact* artifact : {&shown, &unshown}) {
        artifact->artifactClass      = Core::ArtifactClass::Minor;
        artifact->value              = 5000;
        artifact->tags               = {Core::ArtifactTag::Stats};
        artifact->isEnabledByDefault = true;
    }
    shown.id               = "test.shown";
    shown.objectDefs.m[""] = &def;
    unshown.id             = "test.unshown";
    fake.container<Core::LibraryArtifact>().add(unshown.id, &unshown);
    fake.container<Core::LibraryArtifact>().add(shown.id, &shown);
    ArtifactPool                  pool(map, fake, rng);
    ZRRngZone::GeneratorArtifacts artifacts;
    artifacts.m_isEnabled = true;
    RecordArtifact minor;
    minor.m_filter.classes = {Core::ArtifactClass::Minor};
    minor.m_pool           = minor.m_filter;
    artifacts.m_records    = {{"minor", minor}};
    ObjectFactoryArtifact factory(map, artifacts, settings, "t", &fake, &rng, &pool);
    // Four draws from two candidates: if the one without a def could be drawn, its turn would come
    // within them.
    for (int draw = 0; draw < 4; ++draw) {
        IZoneObjectPtr made = factory.makeWithScore(0, settings);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getId(), "test.shown");
    }
    // Drawn for a bank, without the factory's filter, both take their turn.
    std::set<Core::LibraryArtifactConstPtr> drawn;
    // The pool hands out both artifacts before repeating one, so two draws are enough to see the
    // pair. The def is a rule of the factory, not of the pool.
    for (int draw = 0; draw < 2; ++draw)
        drawn.insert(pool.make(minor.m_pool, minor.m_filter, true, settings).artifact);
    EXPECT_EQ(drawn, (std::set<Core::LibraryArtifactConstPtr>{&shown, &unshown}));
}

TEST_F(FactoryFixture, PandoraKeysGuardsAndErrors)
{
    allow({Attr::ArmyAux, Attr::Control});
    const auto*                  rampart = find<Core::LibraryFaction>("sod.faction.rampart");
    ZRRngZone::GeneratorPandoras pandoras;
    pandoras.m_isEnabled = true;
    // Builds a record whose only reward is random units of the given levels, worth the given value
    // in total.
    auto army            = [](std::set<int32_t> levels, int32_t value) {
        RecordPandora record;
        record.m_reward.randomUnits = {{levels, value}};
        return record;
    };
    pandoras.m_records = {
        {"army", army({10}, 1000)}, {"armyu", army({11}, 1000)}, {"armyw", army({52}, 1000)}, {"armyx", army({99}, 1000)}};
    settings.m_openPandoras = true;
    ObjectFactoryPandora factory(map, pandoras, settings, "t", db, &rng, rampart);
    // A record with no unit to draw is left out quietly, whereas an empty or invalid reward
    // further down throws.
    ASSERT_EQ(factory.activeRecordCount(), 3u); // no unit of level 99

    // The three draws land in three entries that follow the order of the record keys. The made key
    // starts with the record's key and adds a suffix and a number that depend on the units drawn.
    const std::vector<std::pair<size_t, std::string>> keys{{0, "army-20"}, {1000, "armyuu-10"}, {2000, "armywuu-3"}};
    for (const auto& [rngFreq, key] : keys) {
        IZoneObjectPtr pandoraPtr = factory.make(rngFreq);
        auto*          pandora    = dynamic_cast<ObjectPandora*>(pandoraPtr.get());
        ASSERT_NE(pandora, nullptr);
        EXPECT_EQ(pandora->m_obj.m_key, key);
        // No guard is set in the record, so it follows from the value: twice 1000.
        EXPECT_EQ(pandora->getGuard(), 2000);
        EXPECT_EQ(pandora->getScore(), (ZoneObjectScore{{Attr::ArmyAux, 1000}}));
        EXPECT_EQ(pandora->getType(), IZoneObject::Type::PickableEnclosed);
        // The random request is settled when the box is made, so the object holds no open choice
        // any more.
        EXPECT_TRUE(pandora->m_obj.m_reward.randomUnits.empty());
    }
    EXPECT_EQ(factory.make(1000)->getId(), "pandora_armyuu-10");

    RecordPandora spells;
    // Only slow has an allowed attribute here, so bless is removed from the list and the box holds
    // one spell.
    spells.m_reward.spells.onlySpells = {find<Core::LibrarySpell>("sod.spell.slow"), find<Core::LibrarySpell>("sod.spell.bless")};
    spells.m_guard                    = 100;
    pandoras.m_records                = {{"spells", spells}};
    ObjectFactoryPandora spellFactory(map, pandoras, settings, "t", db, &rng, rampart);
    IZoneObjectPtr       withSpellsPtr = spellFactory.make(0);
    auto*                withSpells    = dynamic_cast<ObjectPandora*>(withSpellsPtr.get());
    ASSERT_NE(withSpells, nullptr);
    EXPECT_EQ(withSpells->m_obj.m_reward.spells.onlySpells,
        std::vector<Core::LibrarySpellConstPtr>{find<Core::LibrarySpell>("sod.spell.slow")});
    EXPECT_EQ(withSpells->getScore(), (ZoneObjectScore{{Attr::Control, 375}}));
    // m_openPandoras is still set in the settings, but that alone does not open a box with this
    // reward.
    EXPECT_FALSE(withSpells->m_obj.m_openPandora);

    RecordPandora invalid;
    // With bless as the only choice the filter has nothing left, and that is an error rather than
    // a silently dropped record.
    invalid.m_reward.spells.onlySpells = {find<Core::LibrarySpell>("sod.spell.bless")};
    pandoras.m_records                 = {{"badSpells", invalid}};
    EXPECT_EQ(errorOf([&] { ObjectFactoryPandora(map, pandoras, settings, "t", db, &rng, rampart); }),
        "Pandora 'badSpells' has invalid spell filter!");
    pandoras.m_records = {{"empty", RecordPandora{}}};
    // A default record asks for nothing at all, which is reported apart from a filter that matches
    // nothing.
    EXPECT_EQ(errorOf([&] { ObjectFactoryPandora(map, pandoras, settings, "t", db, &rng, rampart); }),
        "Pandora 'empty' has no valid reward!");
    // Castle units carry no value in the fixture.
    pandoras.m_records = {{"army", army({10}, 1000)}};
    EXPECT_EQ(errorOf([&] {
        // The same record worked for rampart. The faction decides which units can be drawn, and
        // one without a value cannot be scored, so the check fails at once and names it.
        ObjectFactoryPandora(map, pandoras, settings, "t", db, &rng, find<Core::LibraryFaction>("sod.faction.castle"));
    }),
        "Pandora 'army' may draw unit 'sod.unit.pikeman', which has no value!");
}

TEST_F(FactoryFixture, ResourcePileScores)
{
    allow({Attr::Resource});
    ZRRngZone::GeneratorResources resources;
    resources.m_isEnabled = true;
    // The amounts in braces each become an entry of their own with the full weight of 30, not a
    // share of it.
    RecordResourcePile wood{{5, 10, 0}, find<Core::LibraryResource>("sod.resource.wood"), 30, 100};
    RecordResourcePile gold{{500}, find<Core::LibraryResource>("gold"), 30, 100};
    resources.m_records = {{"gold", gold}, {"wood", wood}};
    ObjectFactoryResourcePile factory(map, resources, settings, "t", db, &rng);
    ASSERT_EQ(factory.activeRecordCount(), 3u); // gold scores Gold, absent from the target
    // The draws 0, 30 and 60 meet the amounts 5, 10 and 0 at 250 points a unit: 1250, 2500 and 0.
    // An amount of 0 is still offered. Gold sorts before wood but takes up no weight, so 0 is
    // already wood.
    EXPECT_EQ(factory.make(0)->getScore(), (ZoneObjectScore{{Attr::Resource, 1250}}));
    EXPECT_EQ(factory.make(30)->getScore(), (ZoneObjectScore{{Attr::Resource, 2500}}));
    EXPECT_EQ(factory.make(60)->getScore(), (ZoneObjectScore{{Attr::Resource, 0}}));
    EXPECT_EQ(factory.make(0)->getId(), "sod.resource.wood");

    Core::LibraryResource noPile;
    noPile.id           = "test.resource";
    noPile.pileSize     = 0;
    // The message names the resource's own id, not the record key "broken".
    resources.m_records = {{"broken", RecordResourcePile{{5}, &noPile, 30, 0}}};
    EXPECT_EQ(errorOf([&] { ObjectFactoryResourcePile(map, resources, settings, "t", db, &rng); }),
        "Resource 'test.resource' has no pile size!");
}

TEST_F(FactoryFixture, ScrollAndShrineGuards)
{
    allow({Attr::Control, Attr::SpellAny});
    ZRRngZone::GeneratorScrolls scrolls;
    scrolls.m_isEnabled = true;
    // Scrolls have to be asked for by spell id; with an empty include list the factory offers
    // none, although it is enabled.
    EXPECT_EQ(ObjectFactoryScroll(map, scrolls, settings, "t", db, &rng).totalFreq(), 0u);
    settings.m_objectIdInclude = {"sod.spell.slow"};
    ObjectFactoryScroll scroll(map, scrolls, settings, "t", db, &rng);
    EXPECT_EQ(scroll.totalFreq(), 1000u);
    IZoneObjectPtr made = scroll.make(0);
    // The id is the prefix "sod.artifact." followed by the whole spell id.
    EXPECT_EQ(made->getId(), "sod.artifact.sod.spell.slow");
    // The guard is twice the score of 250.
    EXPECT_EQ(made->getGuard(), 500);
    EXPECT_EQ(made->getScore(), (ZoneObjectScore{{Attr::Control, 250}}));
    settings.m_objectIdInclude = {"sod.spell.none"};
    ObjectFactoryScroll none(map, scrolls, settings, "t", db, &rng);
    // An unknown spell id does not stop the factory from being built. The error comes with the
    // first draw, so a caller has to expect make to throw.
    EXPECT_EQ(errorOf([&] { none.make(0); }), "Scroll of 't' found no spell in its objectIdInclude that its score allows!");
    // Emptied so that the shrine checks below start without the scroll's list.
    settings.m_objectIdInclude.clear();

    SpellPool                   spellPool(map, *db, rng);
    ZRRngZone::GeneratorShrines shrines;
    shrines.m_isEnabled = true;
    RecordSpellShrine record;
    record.m_filter.onlySpells = {find<Core::LibrarySpell>("sod.spell.slow")};
    record.m_visualLevel       = 4;
    record.m_frequency         = 60;
    shrines.m_records          = {{"slow", record}};
    ObjectFactoryShrine shrine(map, shrines, settings, "t", db, &rng, &spellPool);
    // One record gives two entries of full weight, because the target allows both the spell's own
    // attribute and SpellAny.
    EXPECT_EQ(weights(shrine.m_pool), (std::vector<int64_t>{60, 60})); // own kind and as any
    IZoneObjectPtr ownPtr = shrine.make(0);
    auto*          own    = dynamic_cast<ObjectShrine*>(ownPtr.get());
    ASSERT_NE(own, nullptr);
    // A shrine is guarded by one and a half times its spell's value, 250 * 1.5 = 375, while the
    // scroll of the same spell above has twice the value.
    EXPECT_EQ(own->getGuard(), 375);
    EXPECT_EQ(own->getId(), "shrine sod.spell.slow");
    EXPECT_EQ(own->m_obj.m_visitableId, find<Core::LibraryMapVisitable>("hota.visitable.shrine4"));
    // The second entry starts at 60 and scores the same 250 under SpellAny.
    EXPECT_EQ(shrine.make(60)->getScore(), (ZoneObjectScore{{Attr::SpellAny, 250}}));

    // The visual level picks the shrine's map object and is checked when the factory is built.
    shrines.m_records["slow"].m_visualLevel = 7;
    EXPECT_EQ(errorOf([&] { ObjectFactoryShrine(map, shrines, settings, "t", db, &rng, &spellPool); }),
        "Shrine 'slow' has visual level 7, not 1 to 4!");
}

TEST_F(FactoryFixture, ShrineLevelFourFallsBackToLevelThree)
{
    Testing::FakeGameDatabase fake;
    Core::LibraryMapVisitable shrines[3];
    const char*               ids[] = {"sod.visitable.shrine1", "sod.visitable.shrine2", "sod.visitable.shrine3"};
    // Just three shrine objects are registered, so level 4 finds none of its own.
    for (int i = 0; i < 3; ++i) {
        shrines[i].id = ids[i];
        fake.container<Core::LibraryMapVisitable>().add(ids[i], &shrines[i]);
    }
    Core::LibrarySpell spell;
    spell.id    = "test.spell";
    spell.value = 100;
    fake.container<Core::LibrarySpell>().add(spell.id, &spell);
    allow({Attr::SpellCommon});
    SpellPool                   spellPool(map, fake, rng);
    ZRRngZone::GeneratorShrines generator;
    generator.m_isEnabled = true;
    RecordSpellShrine record;
    record.m_filter.all  = true;
    record.m_visualLevel = 4;
    generator.m_records  = {{"any", record}};
    ObjectFactoryShrine factory(map, generator, settings, "t", &fake, &rng, &spellPool);
    // The target allows SpellCommon alone, so the record gives one entry here, not the two seen
    // with SpellAny.
    ASSERT_EQ(factory.activeRecordCount(), 1u);
    IZoneObjectPtr madePtr = factory.make(0);
    auto*          made    = dynamic_cast<ObjectShrine*>(madePtr.get());
    ASSERT_NE(made, nullptr);
    // The level 3 object stands in for level 4, so a database without a fourth shrine still works.
    EXPECT_EQ(made->m_obj.m_visitableId, &shrines[2]);
    // 100 * 1.5 = 150: the fallback changes the look, not the guard.
    EXPECT_EQ(made->getGuard(), 150);
}

TEST_F(FactoryFixture, DwellingValuesAndGuards)
{
    allow({Attr::ArmyDwelling});
    const auto*                   rampart = find<Core::LibraryFaction>("sod.faction.rampart");
    ZRRngZone::GeneratorDwellings dwellings;
    dwellings.m_isEnabled = true;
    RecordDwelling derived;
    derived.m_level                  = 52;
    // A value or guard of -1 asks the factory to work it out from the dwelling's units.
    derived.m_value                  = -1;
    derived.m_guard                  = -1;
    // The later records start as copies, so the fields of the first one have to be complete by
    // this line.
    RecordDwelling faction           = derived;
    faction.m_factionValues[rampart] = 1500;
    RecordDwelling noLevel           = derived;
    noLevel.m_level                  = 10;
    dwellings.m_records              = {{"a", derived}, {"b", faction}, {"c", noLevel}};
    ObjectFactoryDwelling factory(map, dwellings, settings, "t", db, &rng, rampart);
    ASSERT_EQ(factory.activeRecordCount(), 2u); // the mixed dwelling starts with a castle unit
    IZoneObjectPtr first = factory.make(0), second = factory.make(1000);
    EXPECT_EQ(first->getId(), "sod.dwelling.centaur");
    EXPECT_EQ(first->getScore(), (ZoneObjectScore{{Attr::ArmyDwelling, 2000}}));
    EXPECT_EQ(first->getGuard(), 4000);
    // The faction's own value of 1500 replaces the derived 2000 in the score.
    EXPECT_EQ(second->getScore(), (ZoneObjectScore{{Attr::ArmyDwelling, 1500}}));
    // The guard stays at twice the derived value, 2 * 2000. Had it followed the faction's value,
    // it would be 3000.
    EXPECT_EQ(second->getGuard(), 4000);
    // A new dwelling belongs to the player record "None", not to a null player.
    EXPECT_EQ(dynamic_cast<ObjectDwelling*>(first.get())->m_obj.m_player, find<Core::LibraryPlayer>("None"));
}

TEST_F(FactoryFixture, MineMinZoneWeightUntilRefresh)
{
    allow({Attr::ResourceGen});
    ZRRngZone::GeneratorMines mines;
    mines.m_isEnabled = true;
    RecordMine record;
    record.m_resourceId = find<Core::LibraryResource>("sod.resource.ore");
    record.m_minZone    = 1;
    record.m_maxZone    = 2;
    mines.m_records     = {{"ore", record}};
    ObjectFactoryMine factory(map, mines, settings, "t", db, &rng, terrain());
    // Below its zone minimum a mine gets a weight of 1000000, which all but forces it to be drawn
    // before ordinary entries.
    EXPECT_EQ(factory.totalFreq(), 1000000u);
    IZoneObjectPtr first = factory.make(0);
    EXPECT_EQ(first->getId(), "mine.sod.resource.ore");
    EXPECT_EQ(first->getBlockedUnvisitableMask(), (ZRPosSet{{-1, 0, 0}}));
    first->setAccepted(true);
    // The first acceptance meets the minimum of 1, yet the raised weight stays, because an
    // acceptance below the maximum does not work the weights out anew.
    EXPECT_EQ(factory.totalFreq(), 1000000u);
    factory.make(0)->setAccepted(true);
    // The second acceptance reaches the maximum of 2, and the entry goes at once.
    EXPECT_EQ(factory.totalFreq(), 0u);
}

TEST_F(FactoryFixture, VisitableSelectionAndGuards)
{
    allow({Attr::Resource, Attr::Gold});
    ZRRngZone::GeneratorVisitables visitables;
    visitables.m_isEnabled = true;
    ObjectFactoryVisitable all(map, visitables, settings, "t", db, &rng, terrain());
    EXPECT_EQ(weights(all.m_pool), (std::vector<int64_t>{50, 1000000})); // campfire, windmill below its minZone
    // The campfire covers the draws 0 to 49, so 50 is the first one that meets the windmill.
    IZoneObjectPtr windmill = all.make(50);
    EXPECT_EQ(windmill->getId(), "sod.visitable.windmill");
    EXPECT_EQ(windmill->getGuard(), 1500);
    EXPECT_EQ(windmill->getType(), IZoneObject::Type::Visitable);
    EXPECT_EQ(all.make(0)->getType(), IZoneObject::Type::Pickable);
    // Of the two objects only one may stand on dirt.
    EXPECT_EQ(
        ObjectFactoryVisitable(map, visitables, settings, "t", db, &rng, terrain("sod.terrain.dirt")).activeRecordCount(), 1u);

    settings.m_objectIdExclude = {"sod.visitable.campfire"};
    // Excluding the campfire and, below, including only the campfire both leave one entry, but not
    // the same one. The lists are cleared in between so that they do not act together.
    EXPECT_EQ(ObjectFactoryVisitable(map, visitables, settings, "t", db, &rng, terrain()).activeRecordCount(), 1u);
    settings.m_objectIdExclude.clear();
    settings.m_objectIdInclude = {"sod.visitable.campfire"};
    EXPECT_EQ(ObjectFactoryVisitable(map, visitables, settings, "t", db, &rng, terrain()).activeRecordCount(), 1u);
    settings.m_objectIdInclude.clear();

    const auto* campfire = find<Core::LibraryMapVisitable>("sod.visitable.campfire");
    // The weight of -1 keeps the database's 50, while the guard of 90 replaces the default.
    visitables.m_records = {{"campfire", RecordVisitable{-1, 90, true, campfire}}};
    ObjectFactoryVisitable overridden(map, visitables, settings, "t", db, &rng, terrain());
    // The windmill is still offered without a record: zone records adjust visitables and do not
    // select them.
    EXPECT_EQ(weights(overridden.m_pool), (std::vector<int64_t>{50, 1000000}));
    EXPECT_EQ(overridden.make(0)->getGuard(), 90);
    // A disabled record removes its object; deleting the record instead would bring the database's
    // defaults back.
    visitables.m_records["campfire"].m_enabled = false;
    EXPECT_EQ(ObjectFactoryVisitable(map, visitables, settings, "t", db, &rng, terrain()).activeRecordCount(), 1u);

    Testing::FakeGameDatabase fake;
    Core::LibraryObjectDef    def;
    // The def is tied to the terrain so that the object passes the terrain check and gets as far
    // as being scored.
    def.terrainsSoftCache.insert(terrain());
    Core::LibraryMapVisitable worthless;
    worthless.id               = "test.worthless";
    worthless.attr             = Attr::Gold;
    worthless.objectDefs.m[""] = &def;
    fake.container<Core::LibraryMapVisitable>().add(worthless.id, &worthless);
    visitables.m_records.clear();
    // The attribute is allowed but no value was set, and an object that cannot be scored is an
    // error, not a skipped entry.
    EXPECT_EQ(errorOf([&] { ObjectFactoryVisitable(map, visitables, settings, "t", &fake, &rng, terrain()); }),
        "'test.worthless' has no valid score!");
}

// The windmill's maximum of 2 holds for the zone: the factories of its targets count together,
// and a factory built once the zone has 2 offers none.
TEST_F(FactoryFixture, VisitableMaximumCountsOverTheZone)
{
    allow({Attr::Resource, Attr::Gold});
    ZRRngZone::GeneratorVisitables visitables;
    visitables.m_isEnabled = true;
    ZoneCounts             counts;
    // Both factories get the same ZoneCounts, so an acceptance in one is visible to the other.
    ObjectFactoryVisitable first(map, visitables, settings, "a", db, &rng, terrain(), &counts);
    ObjectFactoryVisitable second(map, visitables, settings, "b", db, &rng, terrain(), &counts);
    first.make(50)->setAccepted(true);
    second.make(50)->setAccepted(true);
    EXPECT_EQ(counts.accepted, (std::map<std::string, int32_t>{{"sod.visitable.windmill", 2}}));
    // This factory had one windmill accepted itself; the shared count of 2 is what removes the
    // entry and leaves the campfire.
    EXPECT_EQ(second.activeRecordCount(), 1u);
    EXPECT_EQ(ObjectFactoryVisitable(map, visitables, settings, "c", db, &rng, terrain(), &counts).activeRecordCount(), 1u);
    // Without the zone's counts each factory counts its own.
    ObjectFactoryVisitable own(map, visitables, settings, "d", db, &rng, terrain());
    own.make(50)->setAccepted(true);
    // One accepted windmill is below the maximum of 2, so both entries stay.
    EXPECT_EQ(own.activeRecordCount(), 2u);
}

// A limit per map counts what the map held before the zone and what the zone's targets accepted.
TEST_F(FactoryFixture, VisitableMapLimitCountsTheMapAndTheZone)
{
    Testing::FakeGameDatabase fake;
    Core::LibraryObjectDef    def;
    def.terrainsSoftCache.insert(terrain());
    Core::LibraryMapVisitable obelisk;
    obelisk.id               = "test.obelisk";
    obelisk.attr             = Attr::Gold;
    obelisk.value            = 100;
    obelisk.frequency        = 10;
    obelisk.maxMap           = 3;
    obelisk.objectDefs.m[""] = &def;
    fake.container<Core::LibraryMapVisitable>().add(obelisk.id, &obelisk);
    allow({Attr::Gold});
    ZRRngZone::GeneratorVisitables visitables;
    visitables.m_isEnabled = true;

    struct Case {
        int32_t onMap;
        size_t  offered; // entries before an acceptance
        size_t  after;   // after one
    };
    // The limit is 3. With none on the map, one acceptance gives 0 + 1 and the entry stays; with
    // two it gives 2 + 1 = 3 and the entry goes; with three nothing is offered from the start.
    for (const Case& c : {Case{0, 1, 1}, Case{2, 1, 0}, Case{3, 0, 0}}) {
        SCOPED_TRACE(c.onMap);
        // New counts for each case keep the acceptance of one from leaking into the next.
        ZoneCounts counts;
        counts.onMap["test.obelisk"] = c.onMap;
        ObjectFactoryVisitable factory(map, visitables, settings, "t", &fake, &rng, terrain(), &counts);
        EXPECT_EQ(factory.activeRecordCount(), c.offered);
        // With no entry there is nothing to draw, so the case that starts at the limit skips the
        // acceptance.
        if (c.offered > 0)
            factory.make(0)->setAccepted(true);
        EXPECT_EQ(factory.activeRecordCount(), c.after);
        // A factory of another target of the zone sees the zone's count too.
        EXPECT_EQ(
            ObjectFactoryVisitable(map, visitables, settings, "u", &fake, &rng, terrain(), &counts).activeRecordCount(), c.after);
    }
}

TEST(LimitedObjects, CountedByTheirVisitableRecord)
{
    Testing::FakeGameDatabase fake;
    Core::LibraryMapVisitable shrine, hut, pandora;
    shrine.id  = "sod.visitable.shrine1";
    hut.id     = "sod.visitable.witchHut";
    pandora.id = "sod.visitable.pandoras_box";
    for (Core::LibraryMapVisitable* record : {&shrine, &hut, &pandora})
        fake.container<Core::LibraryMapVisitable>().add(record->id, record);
    ZRMap map;
    map.m_objects.m_shrines.resize(2);
    map.m_objects.m_shrines[0].m_visitableId = &shrine;
    map.m_objects.m_shrines[1].m_visitableId = &shrine;
    map.m_objects.m_skillHuts.resize(1);
    map.m_objects.m_skillHuts[0].m_visitableId = &hut;
    // The second visitable is left without a record and adds to no count.
    map.m_objects.m_visitables.resize(2);
    map.m_objects.m_visitables[0].m_visitableId = &hut; // a hut kept as a plain visitable counts alike
    // The boxes are given no record of their own here; they are counted under the id of the
    // pandora record found in the database.
    map.m_objects.m_pandoras.resize(3);
    EXPECT_EQ(countLimitedObjects(map, fake),
        (std::map<std::string, int32_t>{
            {"sod.visitable.pandoras_box", 3},
            {"sod.visitable.shrine1", 2},
            {"sod.visitable.witchHut", 2},
        }));
    // Without a pandora record the boxes count against nothing.
    Testing::FakeGameDatabase empty;
    // With the other lists emptied the three boxes are all that is left, so an empty result shows
    // that they were not counted.
    map.m_objects.m_shrines.clear();
    map.m_objects.m_skillHuts.clear();
    map.m_objects.m_visitables.clear();
    EXPECT_TRUE(countLimitedObjects(map, empty).empty());
}

TEST_F(FactoryFixture, SkillHutsPerTeachableSkill)
{
    // This both allows the attribute and sets the lowest single score to 0, which shuts out the
    // skills scored -1.
    settings.m_score[Attr::Upgrade].m_minSingle = 0;
    ZRRngZone::GeneratorSkillHuts huts;
    huts.m_isEnabled = true;
    huts.m_frequency = 20;
    huts.m_guard     = 800;
    ObjectFactorySkillHut factory(map, huts, settings, "t", db, &rng);
    ASSERT_EQ(factory.activeRecordCount(), 1u); // the skills without a value score -1
    IZoneObjectPtr hut = factory.make(0);
    EXPECT_EQ(hut->getId(), "sod.visitable.witchHut");
    EXPECT_EQ(hut->getScore(), (ZoneObjectScore{{Attr::Upgrade, 400}}));
    EXPECT_EQ(hut->getGuard(), 800);
    // The hut is scored by one skill, but the made object lists none.
    EXPECT_TRUE(dynamic_cast<ObjectSkillHut*>(hut.get())->m_obj.m_skillIds.empty());

    // The hut's own value scores every teachable skill, those without a worth too.
    huts.m_value = 1500;
    ObjectFactorySkillHut valued(map, huts, settings, "t", db, &rng);
    EXPECT_GT(valued.activeRecordCount(), 1u);
    // The hut's value replaces the skill's own worth of 400.
    EXPECT_EQ(valued.make(0)->getScore(), (ZoneObjectScore{{Attr::Upgrade, 1500}}));
    // The hut's maximum (1) counts huts of any skill in the zone.
    ZoneCounts            counts;
    ObjectFactorySkillHut counted(map, huts, settings, "t", db, &rng, &counts);
    counted.make(0)->setAccepted(true);
    // The entries differ by skill but share one hut record, so a single acceptance removes them
    // all.
    EXPECT_EQ(counted.activeRecordCount(), 0u);
    EXPECT_EQ(counts.accepted, (std::map<std::string, int32_t>{{"sod.visitable.witchHut", 1}}));
    // Back to 0, so that the skills are scored by their own worth again.
    huts.m_value = 0;

    // Scouting is the one skill with a worth in this database, so banning it on the map leaves no
    // entry.
    map.m_disabledSkills.m_data[find<Core::LibrarySecondarySkill>("sod.skill.scouting")] = true;
    EXPECT_EQ(ObjectFactorySkillHut(map, huts, settings, "t", db, &rng).activeRecordCount(), 0u);
    huts.m_isEnabled = false;
    EXPECT_EQ(ObjectFactorySkillHut(map, huts, settings, "t", db, &rng).totalFreq(), 0u);
}

}
}
