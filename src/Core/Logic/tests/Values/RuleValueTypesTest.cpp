// Rule value types through the library's own reader instances (no engine header here).

#include "Records/LibraryResource.hpp"
#include "Values/FieldLayout.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Values/HeroSkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Values/RuleMapOps.hpp"
#include "Records/SpellFilter.hpp"

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Kestrum::Reflection::enumFromName;
using Kestrum::Reflection::enumToName;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;

namespace Zarovia::Core {
// The fixed underlying type makes this declaration enough to cast numbers to slots and use them as
// map keys, with no enumerator in sight.
enum class ArtifactSlotType : int32_t;
}

namespace {

// Runs the action and returns the message of what it threw. The text "no failure" differs from the
// messages expected here, so an action that wrongly succeeds fails the comparison. Exceptions not
// derived from std::exception pass through to GoogleTest.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

}

TEST(EnumNames, LookupsAreExactBothWays)
{
    // These two also require that the lookups can run at compile time.
    static_assert(enumFromName<FieldLayout>("ruins") == FieldLayout::Ruins);
    static_assert(enumToName(MagicSchool::Fire) == "fire");

    struct Case {
        const char* name;
        FieldLayout expected;
    };
    // A name has to match completely: other case, a trailing space or a mere prefix such as
    // "churchyard" falls back to Standard. The result alone therefore cannot tell a real "std"
    // from an unknown name.
    const Case layouts[] = {
        {"std", FieldLayout::Standard},
        {"obj", FieldLayout::Object},
        {"churchyard1", FieldLayout::Churchyard1},
        {"churchyard2", FieldLayout::Churchyard2},
        {"ruins", FieldLayout::Ruins},
        {"spit", FieldLayout::Spit},
        {"Spit", FieldLayout::Standard},
        {"spit ", FieldLayout::Standard},
        {"", FieldLayout::Standard},
        {"churchyard", FieldLayout::Standard},
        {"churchyard3", FieldLayout::Standard},
    };
    for (const auto& c : layouts)
        EXPECT_EQ(enumFromName<FieldLayout>(c.name), c.expected) << c.name;
    EXPECT_EQ(enumToName(FieldLayout::Churchyard2), "churchyard2");
    // Values without a name, above or below the known ones, give an empty string and must not
    // reach past a name table.
    EXPECT_EQ(enumToName(static_cast<FieldLayout>(6)), "");
    EXPECT_EQ(enumToName(static_cast<FieldLayout>(-1)), "");

    EXPECT_EQ(enumFromName<MagicSchool>("water"), MagicSchool::Water);
    // The fallback depends on the enum: Any for schools, Mind for tags.
    EXPECT_EQ(enumFromName<MagicSchool>("Water"), MagicSchool::Any);
    EXPECT_EQ(enumFromName<SpellTag>("airElem"), SpellTag::AirElem);
    EXPECT_EQ(enumFromName<SpellTag>("unknown"), SpellTag::Mind);
    EXPECT_EQ(enumToName(SpellTag::Offensive), "offensive");
}

TEST(HeroPrimaryParams, ReadsNestedBlocksWithDefaults)
{
    PropertyTreeReader reader{.fillDefaults = true};
    HeroPrimaryParams  params;
    // Non-zero before the read, so the zeros expected for the missing "magic" block prove that
    // nested defaults are filled in.
    params.magic = {9, 9};
    // The double 2.7 is cut to 2 for an integer member, and the unknown key "extra" is ignored
    // without a failure.
    reader.readStruct(M({{"ad", M({{"attack", S(3)}, {"defense", S(2.7)}})}, {"extra", S(1)}}), params);
    EXPECT_EQ(params, (HeroPrimaryParams{{3, 2}, {0, 0}}));

    // Reads into the same object again: the missing "ad" block goes from 3 and 2 back to zeros,
    // and "int" fills the second member of magic while the first stays 0.
    reader.readStruct(M({{"magic", M({{"int", S(4)}})}}), params);
    EXPECT_EQ(params, (HeroPrimaryParams{{0, 0}, {0, 4}}));

    EXPECT_EQ(failureOf([&] { reader.readStruct(M({{"ad", S(1)}}), params); }), "Invalid variant access, map expected");
    // The message names the kind of value expected but not the key, so a failure two levels down
    // reads like one at the top.
    EXPECT_EQ(failureOf([&] {
        reader.readStruct(M({{"magic", M({{"sp", L({})}})}}), params);
    }),
        "Invalid variant access, scalar expected");

    PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    PropertyTree       node;
    // Omission works inside the nested blocks too: attack and int are 0 and vanish, while their
    // blocks stay because the other member is set.
    writer.writeStruct(HeroPrimaryParams{{0, 1}, {2, 0}}, node);
    EXPECT_EQ(node, M({{"ad", M({{"defense", S(1)}})}, {"magic", M({{"sp", S(2)}})}}));
    node = PropertyTree();
    // When a whole block equals its default its key is dropped as well, so the result is an empty
    // map and not one with two empty blocks.
    writer.writeStruct(HeroPrimaryParams{}, node);
    EXPECT_EQ(node, M({}));

    UnitPrimaryParams unit;
    reader.readStruct(M({{"dmg", M({{"min", S(1)}, {"max", S(3)}})}, {"speed", S(7)}, {"shoots", S(12)}}), unit);
    EXPECT_EQ(unit.dmg, (DamageDesc{1, 3}));
    EXPECT_EQ(unit.speed, 7);
    EXPECT_EQ(unit.shoots, 12);
    EXPECT_EQ(unit.maxHealth, 0);
}

TEST(HeroSkill, ListOfSkillsReadsObjectsInOrder)
{
    // The skill record is only declared here; its address is all a link needs.
    int                                storage[2] = {};
    // The pointer serves only as an identity to register and compare; reading through it would not
    // be valid.
    const auto*                        wisdom     = reinterpret_cast<const LibrarySecondarySkill*>(&storage[0]);
    Zarovia::Testing::FakeGameDatabase db;
    db.container<LibrarySecondarySkill>().add("sod.skill.wisdom", wisdom);
    PropertyTreeReader reader{.fillDefaults = true, .database = &db};

    std::vector<HeroSkill> skills{{wisdom, 2}};
    // A tree of the wrong kind does not throw at list level, though wrong elements inside a list
    // do.
    reader.readList(M({}), skills); // not a list: unchanged
    ASSERT_EQ(skills.size(), 1u);

    // A real list replaces the old content. The empty map gives a default skill with a null link
    // and level 0, and nothing is taken from the old entry at level 2.
    reader.readList(L({M({{"skillId", S("sod.skill.wisdom")}, {"level", S(1)}}), M({})}), skills);
    EXPECT_EQ(skills, (std::vector<HeroSkill>{{wisdom, 1}, {nullptr, 0}}));

    // A skill has no compact text form, so a bare id fails even though the database knows it.
    EXPECT_EQ(failureOf([&] { reader.readList(L({S("sod.skill.wisdom")}), skills); }), "Invalid variant access, map expected");
    EXPECT_EQ(failureOf([&] {
        reader.readList(L({M({{"skillId", S("sod.skill.magic")}})}), skills);
    }),
        "Invalid object key 'sod.skill.magic' in the link.");
}

TEST(LinkReaders, ResolveThroughTheirContainers)
{
    LibrarySpell spell;
    spell.id                                      = "sod.spell.bless";
    // Two ints give two distinct addresses, one for the unit and one for the artifact.
    int                                storage[2] = {};
    const auto*                        unit       = reinterpret_cast<const LibraryUnit*>(&storage[0]);
    const auto*                        artifact   = reinterpret_cast<const LibraryArtifact*>(&storage[1]);
    Zarovia::Testing::FakeGameDatabase db;
    // Each record type has its own container, so an id can only be found under the type of the
    // link being read.
    db.container<LibrarySpell>().add(spell.id, &spell);
    db.container<LibraryUnit>().add("sod.unit.pikeman", unit);
    db.container<LibraryArtifact>().add("sod.artifact.ring", artifact);
    PropertyTreeReader reader{.fillDefaults = true, .database = &db};

    const LibrarySpell* spellLink = nullptr;
    reader.readLink(S("sod.spell.bless"), spellLink);
    EXPECT_EQ(spellLink, &spell);
    // Starts at a real unit, so the null afterwards shows that empty text clears a link.
    const LibraryUnit* unitLink = unit;
    reader.readLink(S(""), unitLink);
    EXPECT_EQ(unitLink, nullptr);
    reader.readLink(S("sod.unit.pikeman"), unitLink);
    EXPECT_EQ(unitLink, unit);

    // A spell id is not found among the units.
    EXPECT_EQ(
        failureOf([&] { reader.readLink(S("sod.spell.bless"), unitLink); }), "Invalid object key 'sod.spell.bless' in the link.");
    // The link held the pikeman before the failed read and is null after it. Code that catches the
    // exception cannot count on the old target.
    EXPECT_EQ(unitLink, nullptr);
    const LibraryArtifact* artifactLink = nullptr;
    // Unlike a list reader, a link reader throws when the tree is of the wrong kind.
    EXPECT_EQ(failureOf([&] { reader.readLink(M({}), artifactLink); }), "Invalid variant access, scalar expected");

    std::vector<const LibraryArtifact*> parts{artifact};
    // Text where a list is expected leaves the vector and its one element as they were.
    reader.readList(S("x"), parts);
    EXPECT_EQ(parts.size(), 1u);
    // The number 5 is a scalar but not text, and it gives a null link just as the empty string
    // does. Only a non-empty unknown id throws, so the list keeps one place per element.
    reader.readList(L({S("sod.artifact.ring"), S(""), S(5)}), parts);
    EXPECT_EQ(parts, (std::vector<const LibraryArtifact*>{artifact, nullptr, nullptr}));
    EXPECT_EQ(failureOf([&] { reader.readList(L({S("sod.artifact.none")}), parts); }),
        "Invalid object key 'sod.artifact.none' in the link.");
}

TEST(SpellFilter, ReadsListsWithEnumFallbacks)
{
    LibrarySpell spell;
    spell.id = "sod.spell.bless";
    Zarovia::Testing::FakeGameDatabase db;
    db.container<LibrarySpell>().add(spell.id, &spell);
    PropertyTreeReader reader{.fillDefaults = true, .database = &db};

    SpellFilter filter;
    // Unreadable enum entries are kept as fallback values and not dropped, so "nonsense" turns
    // into Any and the list still has two schools.
    reader.readStruct(M({{"schools", L({S("fire"), S("nonsense")})}, {"tags", L({S("ice"), S(3)})},
                          {"onlySpells", L({S("sod.spell.bless")})}, {"levels", L({S(1), S(2)})}, {"teachableOnly", S(true)}}),
        filter);
    EXPECT_EQ(filter.schools, (std::vector<MagicSchool>{MagicSchool::Fire, MagicSchool::Any}));
    EXPECT_EQ(filter.tags, (std::vector<SpellTag>{SpellTag::Ice, SpellTag::Mind}));
    EXPECT_EQ(filter.onlySpells, (std::vector<const LibrarySpell*>{&spell}));
    EXPECT_EQ(filter.levels, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(filter.teachableOnly);

    PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    PropertyTree       node;
    // Round trip with the fallbacks already stored as Any and Mind. The spell link comes back as
    // the same pointer because the reader still uses the database that holds it.
    writer.writeStruct(filter, node);
    SpellFilter back;
    reader.readStruct(node, back);
    EXPECT_EQ(back, filter);
}

TEST(SpellFilter, Contains)
{
    // The two spells differ in each property the filter looks at: this one has a level, a school
    // and tags and keeps the default of being teachable. The other has no tags, keeps its default
    // school and cannot be taught.
    LibrarySpell fire2;
    fire2.id     = "fire2";
    fire2.level  = 2;
    fire2.school = MagicSchool::Fire;
    fire2.tags   = {SpellTag::Offensive, SpellTag::FireElem};
    LibrarySpell anySchool;
    anySchool.id          = "any";
    anySchool.level       = 5;
    anySchool.isTeachable = false;

    // Applies a change to a default filter and returns it, so a row in the table names only the
    // fields that matter to it.
    auto filterOf = [](auto change) {
        SpellFilter f;
        change(f);
        return f;
    };
    struct Case {
        const char*         what;
        SpellFilter         filter;
        const LibrarySpell* spell;
        bool                expected;
    };
    // A null spell is refused even by a filter that takes all, and a filter without criteria
    // matches nothing. The rows then go from the shortcuts that accept at once to single criteria
    // and finally to combinations.
    const Case cases[] = {
        {"null spell", filterOf([](SpellFilter& f) { f.all = true; }), nullptr, false},
        {"no criterion", SpellFilter(), &fire2, false},
        {"all", filterOf([](SpellFilter& f) {
             f.all       = true;
             f.notSpells = {nullptr};
         }),
            &fire2, true},
        {"all levels beat other criteria", filterOf([&](SpellFilter& f) {
             // Listing the five levels, in whatever order, counts as accepting everything. This is
             // decided before the exclusion list, so fire2 passes although notSpells names it.
             f.levels    = {5, 4, 3, 2, 1};
             f.notSpells = {&fire2};
         }),
            &fire2, true},
        {"all schools", filterOf([&](SpellFilter& f) {
             // The four schools together act as the same kind of shortcut: a spell that cannot be
             // taught passes in spite of teachableOnly.
             f.schools       = {MagicSchool::Water, MagicSchool::Air, MagicSchool::Fire, MagicSchool::Earth};
             f.teachableOnly = true;
         }),
            &anySchool, true},
        {"only list", filterOf([&](SpellFilter& f) { f.onlySpells = {&anySchool}; }), &fire2, false},
        {"only list hit", filterOf([&](SpellFilter& f) { f.onlySpells = {&fire2}; }), &fire2, true},
        {"not list", filterOf([&](SpellFilter& f) { f.notSpells = {&fire2}; }), &fire2, false},
        {"not list miss", filterOf([&](SpellFilter& f) { f.notSpells = {&anySchool}; }), &fire2, true},
        {"level", filterOf([](SpellFilter& f) {
             // Levels are a set of single values, not a range: 2 lies between 1 and 3 and is still
             // refused.
             f.levels = {1, 3};
         }),
            &fire2, false},
        {"level hit", filterOf([](SpellFilter& f) { f.levels = {2}; }), &fire2, true},
        {"school", filterOf([](SpellFilter& f) { f.schools = {MagicSchool::Air}; }), &fire2, false},
        {"school hit", filterOf([](SpellFilter& f) { f.schools = {MagicSchool::Fire}; }), &fire2, true},
        {"school 0 passes", filterOf([](SpellFilter& f) { f.schools = {MagicSchool::Air}; }), &anySchool, true},
        {"tags any", filterOf([](SpellFilter& f) {
             // One shared tag is enough. The spell lacks Ice but has FireElem, so it passes.
             f.tags = {SpellTag::Ice, SpellTag::FireElem};
         }),
            &fire2, true},
        {"tags none", filterOf([](SpellFilter& f) { f.tags = {SpellTag::Ice}; }), &fire2, false},
        {"tags on untagged", filterOf([](SpellFilter& f) { f.tags = {SpellTag::Ice}; }), &anySchool, false},
        {"not tags", filterOf([](SpellFilter& f) { f.notTags = {SpellTag::Offensive}; }), &fire2, false},
        {"not tags miss", filterOf([](SpellFilter& f) { f.notTags = {SpellTag::Offensive}; }), &anySchool, true},
        {"teachable", filterOf([](SpellFilter& f) { f.teachableOnly = true; }), &anySchool, false},
        {"teachable hit", filterOf([](SpellFilter& f) { f.teachableOnly = true; }), &fire2, true},
        {"every criterion", filterOf([&](SpellFilter& f) {
             // Separate criteria are joined by "and": level, school, tag and teachability each
             // have to hold.
             f.levels        = {2};
             f.schools       = {MagicSchool::Fire};
             f.tags          = {SpellTag::Offensive};
             f.teachableOnly = true;
         }),
            &fire2, true},
        {"one criterion fails", filterOf([&](SpellFilter& f) {
             // Level and school match, but one forbidden tag is enough to refuse the spell.
             f.levels  = {2};
             f.schools = {MagicSchool::Fire};
             f.notTags = {SpellTag::FireElem};
         }),
            &fire2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.filter.contains(c.spell), c.expected) << c.what;
}

TEST(RuleMapOps, ResourceAndSlotMaps)
{
    LibraryResource goldRecord, woodRecord;
    goldRecord.id    = "gold";
    woodRecord.id    = "wood";
    const auto* gold = &goldRecord;
    const auto* wood = &woodRecord;

    struct Case {
        ResourceMap a;
        ResourceMap b;
        ResourceMap expected;
    };
    // Only keys of the second map are compared, and a missing key counts as 0. Wood is therefore
    // max(0, -2) = 0 and disappears, while gold at -1 stays because the second map does not
    // mention it. Entries that are zero at the end are removed, which empties the last case.
    const Case merges[] = {
        {{{gold, 5}}, {{gold, 3}, {wood, -2}}, {{gold, 5}}},
        {{{gold, -1}}, {}, {{gold, -1}}},
        {{{gold, 1}}, {{gold, 4}, {wood, 2}}, {{gold, 4}, {wood, 2}}},
        {{{gold, 0}}, {{wood, 0}}, {}},
    };
    for (const auto& c : merges) {
        // mergeMax changes its first argument, so it works on a copy of the constant case.
        ResourceMap a = c.a;
        mergeMax(a, c.b);
        EXPECT_EQ(a, c.expected);
    }

    ResourceMap a{{gold, 1}};
    // Only the keys of the second map matter: wood is added with 0 and not 7, and gold keeps its
    // 1.
    zeroFillKeys(a, {{wood, 7}, {gold, 9}});
    EXPECT_EQ(a, (ResourceMap{{gold, 1}, {wood, 0}}));
    // Undoes the filling, since the added wood entry is the only zero.
    dropZeroValues(a);
    EXPECT_EQ(a, (ResourceMap{{gold, 1}}));

    // The numbers are arbitrary distinct slots, and no enumerator is needed for them.
    const auto   ring = static_cast<ArtifactSlotType>(4);
    const auto   helm = static_cast<ArtifactSlotType>(2);
    SlotCountMap counts{{ring, 2}};
    // A slot that is missing counts as 0 and may go negative: helm becomes 0-1 = -1, ring 2-1 = 1.
    // Negative counts are kept, so a shortage stays visible to the caller.
    subtractCounts(counts, {{ring, 1}, {helm, 1}});
    EXPECT_EQ(counts, (SlotCountMap{{helm, -1}, {ring, 1}}));
    // The slot found in both sets appears once in the union.
    EXPECT_EQ(uniteSlots({ring}, {helm, ring}), (SlotSet{helm, ring}));
}
