/*
 * Checks how an artifact record is read from a property tree: defaults, enum names, nested values,
 * links to other records and failures. Each test builds a tree with the M, L and S helpers, reads
 * it through readFresh or readError and compares the fields. Links are resolved through a
 * FakeGameDatabase filled with local objects, so a resolved link is checked by address. Together
 * the tests fix which malformed input is tolerated and which must throw.
 */
#include "Records/LibraryArtifact.hpp"

#include "Records/LibrarySpell.hpp"
#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryArtifactTest, EmptyRecordReadsDefaults)
{
    const auto artifact = readFresh<LibraryArtifact>(M({}));
    EXPECT_EQ(artifact.slot, ArtifactSlotType::Sword);
    EXPECT_EQ(artifact.artifactClass, ArtifactClass::Special);
    EXPECT_EQ(artifact.special, LibraryArtifact::Special::None);
    EXPECT_EQ(artifact.statBonus, HeroPrimaryParams{});
    EXPECT_EQ(artifact.legacyId, -1);
    // For these numbers -1 marks a value that the record did not give, which keeps it distinct
    // from an explicit 0.
    EXPECT_EQ(artifact.cost, -1);
    EXPECT_EQ(artifact.value, -1);
    EXPECT_EQ(artifact.guard, -1);
    EXPECT_TRUE(artifact.calc.empty());
    EXPECT_TRUE(artifact.tags.empty());
    EXPECT_TRUE(artifact.spellCasts.empty());
    EXPECT_TRUE(artifact.noPenalty.empty());
    EXPECT_TRUE(artifact.parts.empty());
    EXPECT_EQ(artifact.provideSpells, SpellFilter{});
    EXPECT_EQ(artifact.protectSpells, SpellFilter{});
    EXPECT_EQ(artifact.forbidSpells, SpellFilter{});
    EXPECT_EQ(artifact.bmUnit, nullptr);
    EXPECT_EQ(artifact.scrollSpell, nullptr);
    EXPECT_EQ(artifact.partOf, nullptr);
    EXPECT_TRUE(artifact.slotsUsed.empty());
    EXPECT_TRUE(artifact.providedSpells.empty());
    EXPECT_FALSE(artifact.isWaterContent);
    EXPECT_TRUE(artifact.isEnabledByDefault);
    EXPECT_TRUE(artifact.objectDefs.m.empty());
    EXPECT_EQ(artifact.pres, LibraryArtifact::Presentation{});
    EXPECT_EQ(artifact.pres.orderCategory, LibraryArtifact::OrderCategory::Special);
}

TEST(LibraryArtifactTest, EnumNamesAndFallbacks)
{
    // Feeds one node to four enum fields at once and returns their numeric values in the order
    // slot, class, special, orderCategory. A single call thus shows both where a name is known and
    // what the other tables fall back to: 17, 8, 0 and 0.
    const auto r = [](const PropertyTree& node) {
        const auto a = readFresh<LibraryArtifact>(
            M({{"slot", node}, {"class", node}, {"special", node}, {"pres", M({{"orderCategory", node}})}}));
        return std::vector<int32_t>{static_cast<int32_t>(a.slot), static_cast<int32_t>(a.artifactClass),
            static_cast<int32_t>(a.special), static_cast<int32_t>(a.pres.orderCategory)};
    };
    // Each name is valid in some of the tables; the others fall back.
    EXPECT_EQ(r(S("misc4")), (std::vector<int32_t>{16, 8, 0, 0}));
    EXPECT_EQ(r(S("bagOnly")), (std::vector<int32_t>{18, 8, 0, 0}));
    EXPECT_EQ(r(S("none")), (std::vector<int32_t>{17, 8, 0, 0}));
    EXPECT_EQ(r(S("stats")), (std::vector<int32_t>{17, 8, 0, 1}));
    // Known to two tables with different numbers, 5 as a class and 6 as an order category, so the
    // tables must not be mixed up.
    EXPECT_EQ(r(S("complex")), (std::vector<int32_t>{17, 5, 0, 6}));
    EXPECT_EQ(r(S("bm")), (std::vector<int32_t>{17, 6, 0, 0}));
    EXPECT_EQ(r(S("permanentDeath")), (std::vector<int32_t>{17, 8, 12, 0}));
    // Names are case-sensitive, so the capital letter leads to the fallback in all four tables.
    EXPECT_EQ(r(S("Sword")), (std::vector<int32_t>{17, 8, 0, 0}));
    // A number is not taken as an enum index; it falls back like an unknown name.
    EXPECT_EQ(r(S(3)), (std::vector<int32_t>{17, 8, 0, 0}));

    const auto lists = readFresh<LibraryArtifact>(
        M({{"tags", L({S("magic"), S("control"), S("stats")})}, {"noPenalty", L({S("wall"), S("obstacle")})}}));
    // An unknown name in a list is not dropped. "magic" becomes Invalid and keeps its place, so
    // the list still has three entries.
    EXPECT_EQ(lists.tags, (std::vector<ArtifactTag>{ArtifactTag::Invalid, ArtifactTag::Control, ArtifactTag::Stats}));
    // This list has a different fallback: "wall" is read as Melee, an ordinary enum value.
    EXPECT_EQ(lists.noPenalty, (std::vector<RangeAttackPenalty>{RangeAttackPenalty::Melee, RangeAttackPenalty::Obstacle}));
}

TEST(LibraryArtifactTest, ReadsNestedValuesAndLinks)
{
    LibraryArtifact  ring, ring1;
    LibrarySpell     bless;
    LibraryUnit      catapult;
    FakeGameDatabase db;
    // Each record type has its own container in the fake database, so a key is looked up only
    // among records of the type that the field links to.
    db.container<LibraryArtifact>().add("ring", &ring);
    db.container<LibraryArtifact>().add("ring1", &ring1);
    db.container<LibrarySpell>().add("bless", &bless);
    db.container<LibraryUnit>().add("catapult", &catapult);

    const auto artifact =
        readFresh<LibraryArtifact>(M({
                                       {"statBonus", M({{"ad", M({{"attack", S(2)}})}})},
                                       {"calc", L({S("h.x = 1"), S("h.y = 2")})},
                                       {"value", S(500)},
                                       {"parts", L({S("ring"), S(""), S("ring1")})},
                                       {"bmUnit", S("catapult")},
                                       {"spellCasts", L({M({{"spell", S("bless")}}), M({{"sp", S(5)}, {"spPerUnit", S(true)}})})},
                                       {"provideSpells", M({{"onlySpells", L({S("bless")})}})},
                                       {"pres", M({{"order", S(4)}, {"iconStash", S("icon.ring")}})},
                                   }),
            &db);
    EXPECT_EQ(artifact.statBonus.ad.attack, 2);
    EXPECT_EQ(artifact.statBonus.ad.defense, 0);
    EXPECT_EQ(artifact.statBonus.magic, PrimaryMagicParams{});
    EXPECT_EQ(artifact.calc, (std::vector<std::string>{"h.x = 1", "h.y = 2"}));
    EXPECT_EQ(artifact.value, 500);
    EXPECT_EQ(artifact.cost, -1);
    // The entry between the two rings stays as a null pointer, so code that walks parts has to
    // expect nulls.
    EXPECT_EQ(artifact.parts, (std::vector<const LibraryArtifact*>{&ring, nullptr, &ring1}));
    EXPECT_EQ(artifact.bmUnit, &catapult);
    ASSERT_EQ(artifact.spellCasts.size(), 2u);
    EXPECT_EQ(artifact.spellCasts[0].spell, &bless);
    // The first cast gives only a spell, so its sp stays at the default 1. The second gives sp and
    // spPerUnit but no spell, so its spell stays null.
    EXPECT_EQ(artifact.spellCasts[0].sp, 1);
    EXPECT_EQ(artifact.spellCasts[0].level, 0);
    EXPECT_FALSE(artifact.spellCasts[0].spPerUnit);
    EXPECT_EQ(artifact.spellCasts[1].spell, nullptr);
    EXPECT_EQ(artifact.spellCasts[1].sp, 5);
    EXPECT_TRUE(artifact.spellCasts[1].spPerUnit);
    EXPECT_EQ(artifact.provideSpells.onlySpells, (std::vector<const LibrarySpell*>{&bless}));
    EXPECT_EQ(artifact.pres.order, 4);
    EXPECT_EQ(artifact.pres.iconStash, "icon.ring");
    EXPECT_EQ(artifact.pres.orderGroup, 0);

    // A scalar in place of the list of links is ignored and leaves parts empty. The failure test
    // shows that a scalar in place of a nested map throws.
    EXPECT_TRUE(readFresh<LibraryArtifact>(M({{"parts", S("ring")}}), &db).parts.empty());
}

TEST(LibraryArtifactTest, ReadFailures)
{
    // Left empty, so that each link key below is unknown.
    FakeGameDatabase db;
    // The same message is expected from a link in a list, a single link and a link inside a nested
    // record, always naming the key that was not found.
    EXPECT_EQ(readError<LibraryArtifact>(M({{"parts", L({S("lost")})}}), &db), "Invalid object key 'lost' in the link.");
    EXPECT_EQ(readError<LibraryArtifact>(M({{"bmUnit", S("ballista")}}), &db), "Invalid object key 'ballista' in the link.");
    EXPECT_EQ(readError<LibraryArtifact>(M({{"spellCasts", L({M({{"spell", S("haste")}})})}}), &db),
        "Invalid object key 'haste' in the link.");
    // A wrong node shape throws where a nested record or a number is needed: a scalar for the map
    // of pres, a scalar for an element of spellCasts, and a list for cost.
    EXPECT_EQ(readError<LibraryArtifact>(M({{"pres", S("x")}}), &db), "Invalid variant access, map expected");
    EXPECT_EQ(readError<LibraryArtifact>(M({{"spellCasts", L({S("x")})}}), &db), "Invalid variant access, map expected");
    EXPECT_EQ(readError<LibraryArtifact>(M({{"cost", L({})}}), &db), "Invalid variant access, scalar expected");
}
