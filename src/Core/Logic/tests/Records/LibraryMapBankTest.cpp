/*
 * Checks reading of LibraryMapBank with its variants, guards and rewards, and writing of a Reward
 * back to a tree. BankFixture registers two units, artifacts, resources and terrains, and the
 * tests send trees through its read, error and readReward helpers, so links come back as the
 * addresses of fixture members. The cases cover defaults, the text and object forms of a stack,
 * enum fallbacks, narrowing of large numbers and error messages from nested elements. The last
 * test closes the loop by reading what the writer produced.
 */
#include "Records/LibraryMapBank.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "RecordTestUtils.hpp"


using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {

struct BankFixture : ::testing::Test {
    LibraryUnit      pikeman, archer;
    LibraryArtifact  sword, shield;
    LibraryResource  gold, wood;
    LibraryTerrain   grass, snow;
    FakeGameDatabase db;

    BankFixture()
    {
        add(db.container<LibraryUnit>(), pikeman, "pikeman");
        add(db.container<LibraryUnit>(), archer, "archer");
        add(db.container<LibraryArtifact>(), sword, "sword");
        add(db.container<LibraryArtifact>(), shield, "shield");
        add(db.container<LibraryResource>(), gold, "gold");
        add(db.container<LibraryResource>(), wood, "wood");
        add(db.container<LibraryTerrain>(), grass, "grass");
        add(db.container<LibraryTerrain>(), snow, "snow");
    }

    // Sets the id on the record as well as registering it under that id. Reading looks up the
    // container's key, but the writer in the last test is given no database and must get "shield"
    // and the like from the record itself.
    template<class T>
    static void add(Zarovia::Testing::FakeContainer<T>& container, T& record, const char* id)
    {
        record.id = id;
        container.add(id, &record);
    }

    LibraryMapBank read(const PropertyTree& tree) { return readFresh<LibraryMapBank>(tree, &db); }
    std::string    error(const PropertyTree& tree) { return readError<LibraryMapBank>(tree, &db); }
    // Wraps the reward in a bank with a one-element list, so it takes the same path as in real
    // bank data. The size check is EXPECT because gtest's ASSERT macros need a function returning
    // void; the fallback Reward{} then avoids indexing an empty vector.
    Reward         readReward(const PropertyTree& reward)
    {
        const auto bank = read(M({{"rewards", L({reward})}}));
        EXPECT_EQ(bank.rewards.size(), 1u);
        return bank.rewards.empty() ? Reward{} : bank.rewards[0];
    }
};

}

TEST_F(BankFixture, EmptyRecordsAndElementsReadDefaults)
{
    // An empty object inside a list still counts as an element: it yields one variant and one
    // reward filled with defaults. A missing list, checked at the end, yields none.
    const auto bank = read(M({{"variants", L({M({})})}, {"rewards", L({M({})})}}));
    EXPECT_TRUE(bank.untranslatedName.empty());
    EXPECT_EQ(bank.legacyId, -1);
    EXPECT_EQ(bank.upgradedStackIndex, -1);
    EXPECT_EQ(bank.presentationParams, LibraryMapBank::Presentation{});
    EXPECT_TRUE(bank.objectDefs.m.empty());
    EXPECT_FALSE(bank.isWaterContent);
    EXPECT_TRUE(bank.isEnabledByDefault);
    EXPECT_TRUE(bank.allowedTerrainsOverride.empty());
    EXPECT_TRUE(bank.excludeTerrains.empty());
    EXPECT_EQ(bank.guardValue, -1);
    EXPECT_EQ(bank.frequency, 1000);
    EXPECT_EQ(bank.fieldLayout, FieldLayout::Object);

    ASSERT_EQ(bank.variants.size(), 1u);
    EXPECT_TRUE(bank.variants[0].name.empty());
    EXPECT_EQ(bank.variants[0].rewardIndex, 0);
    EXPECT_TRUE(bank.variants[0].guards.empty());
    EXPECT_EQ(bank.variants[0].frequencyRel, 300);

    ASSERT_EQ(bank.rewards.size(), 1u);
    EXPECT_EQ(bank.rewards[0], Reward{});
    EXPECT_EQ(bank.rewards[0].mpMode, Reward::MovePointsMode::Give);

    const auto none = read(M({}));
    EXPECT_TRUE(none.variants.empty());
    EXPECT_TRUE(none.rewards.empty());
    // Text where a list is expected leaves the list empty and raises no error.
    EXPECT_TRUE(read(M({{"rewards", S("lots")}})).rewards.empty());
}

TEST_F(BankFixture, VariantsWithGuardStacks)
{
    const auto bank = read(M({{"variants",
                                  L({M({{"name", S("Weak")}, {"rewardIndex", S(2)}, {"frequencyRel", S(100)},
                                      {"guards", L({S("pikeman=12"), M({{"id", S("archer")}, {"n", S(3)}})})}})})},
        {"upgradedStackIndex", S(4)}}));
    ASSERT_EQ(bank.variants.size(), 1u);
    const auto& v = bank.variants[0];
    EXPECT_EQ(v.name, "Weak");
    EXPECT_EQ(v.rewardIndex, 2);
    EXPECT_EQ(v.frequencyRel, 100);
    // Both guard forms end in the same pair of unit and count: "pikeman=12" as text, and an object
    // with id and n for the archers.
    EXPECT_EQ(v.guards, (std::vector<UnitWithCount>{{&pikeman, 12}, {&archer, 3}}));
    EXPECT_EQ(bank.upgradedStackIndex, 4);

    // A count of 0 makes the text form invalid, so it is reported as a missing map. "ghost=2" has
    // a valid form and fails only when the id is looked up.
    EXPECT_EQ(error(M({{"variants", L({M({{"guards", L({S("pikeman=0")})}})})}})), "Invalid variant access, map expected");
    EXPECT_EQ(error(M({{"variants", L({M({{"guards", L({S("ghost=2")})}})})}})), "Invalid object key 'ghost' in the link.");
}

TEST_F(BankFixture, RewardMembers)
{
    const Reward reward = readReward(M({
        {"resources", S("gold=500,wood=5")},
        {"units", L({S("archer=7")})},
        {"randomUnits", L({M({{"levels", L({S(3), S(1), S(3)})}, {"value", S(900)}})})},
        {"artifacts",
            L({M({{"only", L({S("sword")})}, {"not", L({S("shield"), S("")})}, {"classes", L({S("major"), S("epic")})},
                {"tags", L({S("stats")})}, {"notTags", L({S("control")})}, {"all", S(true)}})})},
        {"exp", S(int64_t(5'000'000'000))},
        {"mana", S(int64_t(5'000'000'000))},
        {"rng", M({{"morale", S(-1)}})},
        {"stat", M({{"magic", M({{"int", S(2)}})}})},
        {"spells", M({{"levels", L({S(1), S(2)})}})},
        {"mpMode", S("Replenish")},
        {"mp", S(250)},
    }));
    EXPECT_EQ(reward.resources.data, (RecordMap<LibraryResource, int32_t>{{&gold, 500}, {&wood, 5}}));
    EXPECT_EQ(reward.units, (std::vector<UnitWithCount>{{&archer, 7}}));
    ASSERT_EQ(reward.randomUnits.size(), 1u);
    // Levels are a set here, so 3, 1, 3 becomes {1, 3}. The spell levels further down are a vector
    // instead.
    EXPECT_EQ(reward.randomUnits[0].levels, (std::set<int32_t>{1, 3}));
    EXPECT_EQ(reward.randomUnits[0].value, 900);
    ASSERT_EQ(reward.artifacts.size(), 1u);
    const ArtifactFilter& filter = reward.artifacts[0];
    EXPECT_EQ(filter.only, (std::vector<const LibraryArtifact*>{&sword}));
    EXPECT_EQ(filter.notArtifacts, (std::vector<const LibraryArtifact*>{&shield, nullptr}));
    // The name in the data need not match the enumerator: "epic" reads as ArtifactClass::Special.
    EXPECT_EQ(filter.classes, (std::vector<ArtifactClass>{ArtifactClass::Major, ArtifactClass::Special}));
    EXPECT_EQ(filter.tags, (std::vector<ArtifactTag>{ArtifactTag::Stats}));
    EXPECT_EQ(filter.notTags, (std::vector<ArtifactTag>{ArtifactTag::Control}));
    EXPECT_TRUE(filter.all);
    // exp keeps the full 64-bit number, while mana, given the same input, is cut to 32 bits:
    // 5000000000 - 4294967296 = 705032704. A large value there wraps without an error.
    EXPECT_EQ(reward.exp, 5'000'000'000);
    EXPECT_EQ(reward.mana, 705032704); // the low 32 bits
    EXPECT_EQ(reward.rng.morale, -1);
    EXPECT_EQ(reward.rng.luck, 0);
    EXPECT_EQ(reward.stat.magic.intelligence, 2);
    EXPECT_EQ(reward.stat.ad, PrimaryAttackParams{});
    EXPECT_EQ(reward.spells.levels, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(reward.mpMode, Reward::MovePointsMode::Replenish);
    EXPECT_EQ(reward.mp, 250);

    // An amount with no resource name is credited to gold.
    EXPECT_EQ(readReward(M({{"resources", S("100")}})).resources.data, (RecordMap<LibraryResource, int32_t>{{&gold, 100}}));
}

TEST_F(BankFixture, EnumNamesAndFallbacks)
{
    using Mode                                  = Reward::MovePointsMode;
    // A wrong case, a number or even a list gives Invalid and does not throw. This differs from an
    // absent mpMode, which gives the default Give.
    const std::pair<PropertyTree, Mode> modes[] = {
        {S("Give"), Mode::Give},
        {S("Take"), Mode::Take},
        {S("Nullify"), Mode::Nullify},
        {S("Set"), Mode::Set},
        {S("Invalid"), Mode::Invalid},
        {S("give"), Mode::Invalid},
        {S(1), Mode::Invalid},
        {L({}), Mode::Invalid},
    };
    for (const auto& [node, mode] : modes)
        EXPECT_EQ(readReward(M({{"mpMode", node}})).mpMode, mode);

    // The same split exists here: an unknown layout reads as Standard, while an absent one takes
    // the record default Object. A misspelled "obj" therefore changes the result silently.
    const std::pair<PropertyTree, FieldLayout> layouts[] = {
        {S("spit"), FieldLayout::Spit},
        {S("obj"), FieldLayout::Object},
        {S("churchyard2"), FieldLayout::Churchyard2},
        {S("Obj"), FieldLayout::Standard},
        {S(1), FieldLayout::Standard},
    };
    for (const auto& [node, layout] : layouts)
        EXPECT_EQ(read(M({{"fieldLayout", node}})).fieldLayout, layout);
}

TEST_F(BankFixture, TerrainSetsPresentationAndFailures)
{
    const auto bank = read(M({
        {"excludeTerrains", L({S("snow"), S("snow")})},
        {"allowedTerrainsOverride", L({S("grass"), S("snow")})},
        {"presentationParams", M({{"order", S(9)}})},
        {"guardValue", S(12000)},
        {"frequency", S(50)},
    }));
    // The duplicate "snow" collapses, because terrains are collected in a set.
    EXPECT_EQ(bank.excludeTerrains, (RecordSet<LibraryTerrain>{&snow}));
    EXPECT_EQ(bank.allowedTerrainsOverride, (RecordSet<LibraryTerrain>{&grass, &snow}));
    EXPECT_EQ(bank.presentationParams.order, 9);
    EXPECT_TRUE(bank.presentationParams.name.ts.empty());
    EXPECT_EQ(bank.guardValue, 12000);
    EXPECT_EQ(bank.frequency, 50);

    EXPECT_EQ(error(M({{"excludeTerrains", L({S("lava")})}})), "Invalid object key 'lava' in the link.");
    // A failed link deep inside a reward aborts the whole read, and the message names just the id,
    // not the path to it. "archery" below fails because the fixture registers no skills.
    EXPECT_EQ(error(M({{"rewards", L({M({{"artifacts", L({M({{"only", L({S("axe")})}})})}})})}})),
        "Invalid object key 'axe' in the link.");
    EXPECT_EQ(error(M({{"rewards", L({M({{"secSkills", L({M({{"skillId", S("archery")}})})}})})}})),
        "Invalid object key 'archery' in the link.");
    EXPECT_EQ(error(M({{"rewards", L({M({{"rng", S(1)}})})}})), "Invalid variant access, map expected");
    EXPECT_EQ(error(M({{"presentationParams", S("x")}})), "Invalid variant access, map expected");
    // An integer field is stricter than an enum field: a list here throws, while the same list for
    // mpMode reads as Invalid.
    EXPECT_EQ(error(M({{"legacyId", L({})}})), "Invalid variant access, scalar expected");
}

TEST_F(BankFixture, RewardWritesWhatItReads)
{
    PropertyTree                                  written;
    const Kestrum::Reflection::PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    writer.writeStruct(Reward{}, written);
    // With defaults omitted, an untouched Reward has nothing left to write and gives an empty map.
    EXPECT_EQ(written, M({}));

    Reward reward;
    reward.resources.data[&wood] = 3;
    reward.units                 = {{&archer, 4}};
    reward.artifacts             = {ArtifactFilter{.notArtifacts = {&shield}, .classes = {ArtifactClass::Relic}}};
    reward.exp                   = 5'000'000'000;
    reward.mpMode                = Reward::MovePointsMode::Nullify;
    writer.writeStruct(reward, written);
    EXPECT_EQ(written["mpMode"], S("Nullify"));
    // Defaults are left out of nested records too: the filter holds exactly the two members that
    // were set. They appear under their data names, "not" for notArtifacts and "relic" for the
    // class.
    EXPECT_EQ(written["artifacts"], L({M({{"classes", L({S("relic")})}, {"not", L({S("shield")})}})}));
    EXPECT_FALSE(written.contains("mana"));
    // The round trip works because the reader fills in the defaults that the writer dropped, so
    // the two must agree on them. If one side's default changed, members missing from the tree
    // would come back different.
    EXPECT_EQ(readReward(written), reward);
}
