#include "Rules/AdventureArmy.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/SpellFilter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarovia::Core;

namespace {

LibrarySpell makeSpell(int level, MagicSchool school, std::vector<SpellTag> tags = {}, bool teachable = true)
{
    LibrarySpell spell;
    spell.level       = level;
    spell.school      = school;
    spell.tags        = std::move(tags);
    spell.isTeachable = teachable;
    return spell;
}

const LibrarySpell s_fire1  = makeSpell(1, MagicSchool::Fire, {SpellTag::Offensive});
const LibrarySpell s_air2   = makeSpell(2, MagicSchool::Air, {SpellTag::Lightning, SpellTag::Offensive});
const LibrarySpell s_any3   = makeSpell(3, MagicSchool::Any, {SpellTag::Mind}, false);
const LibrarySpell s_water5 = makeSpell(5, MagicSchool::Water, {}, false);

SpellFilter levelsFilter(std::vector<int32_t> levels)
{
    SpellFilter filter;
    filter.levels = std::move(levels);
    return filter;
}

} // namespace

TEST(SpellFilter, IsAllAndIsDefault)
{
    auto filterOf = [](auto change) {
        SpellFilter f;
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        SpellFilter filter;
        bool        isAll;
        bool        isDefault;
    };
    const Case cases[] = {
        {"default", SpellFilter{}, false, true},
        {"all", filterOf([](SpellFilter& f) { f.all = true; }), true, false},
        {"teachable only", filterOf([](SpellFilter& f) { f.teachableOnly = true; }), false, false},
        {"not tags only", filterOf([](SpellFilter& f) { f.notTags = {SpellTag::Ice}; }), false, false},
        {"levels 1 to 5 unsorted", filterOf([](SpellFilter& f) {
             f.levels = {5, 4, 3, 2, 1};
         }),
            true, false},
        {"levels with a repeat", filterOf([](SpellFilter& f) {
             f.levels = {1, 1, 2, 3, 4};
         }),
            false, false},
        {"levels with an extra", filterOf([](SpellFilter& f) {
             f.levels = {1, 2, 3, 4, 5, 5};
         }),
            false, false},
        {"four schools", filterOf([](SpellFilter& f) {
             f.schools = {MagicSchool::Water, MagicSchool::Fire, MagicSchool::Earth, MagicSchool::Air};
         }),
            true, false},
        {"schools with any", filterOf([](SpellFilter& f) {
             f.schools = {MagicSchool::Any, MagicSchool::Fire, MagicSchool::Earth, MagicSchool::Air};
         }),
            false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.filter.isAll(), c.isAll);
        EXPECT_EQ(c.filter.isDefault(), c.isDefault);
    }

    SpellFilter allLevelsTeachable   = levelsFilter({5, 4, 3, 2, 1});
    allLevelsTeachable.teachableOnly = true;
    EXPECT_TRUE(allLevelsTeachable.contains(&s_water5));
}

TEST(SpellFilter, MergeWidens)
{
    SpellFilter a = levelsFilter({3});
    a.merge(levelsFilter({1}));
    a.merge(levelsFilter({3, 2}));
    EXPECT_EQ(a.levels, (std::vector<int32_t>{1, 2, 3}));

    // Spells the other filter selects leave the exclusions.
    SpellFilter excluding;
    excluding.tags      = {SpellTag::Offensive};
    excluding.notSpells = {&s_fire1, &s_any3, &s_air2};
    excluding.merge(levelsFilter({1, 2}));
    EXPECT_EQ(excluding.notSpells, (std::vector<const LibrarySpell*>{&s_any3}));

    // Explicit spells that the widened filter already selects are dropped.
    SpellFilter explicitSpells;
    explicitSpells.onlySpells = {&s_water5};
    SpellFilter other;
    other.onlySpells = {&s_fire1, &s_water5};
    explicitSpells.merge(other);
    EXPECT_EQ(explicitSpells.onlySpells, (std::vector<const LibrarySpell*>{&s_water5, &s_fire1}));
    explicitSpells.merge(levelsFilter({5}));
    EXPECT_EQ(explicitSpells.onlySpells, (std::vector<const LibrarySpell*>{&s_fire1}));
    EXPECT_FALSE(explicitSpells.contains(&s_water5)); // the explicit list now narrows to fire1

    SpellFilter tags;
    tags.tags    = {SpellTag::Mind};
    tags.notTags = {SpellTag::Ice};
    SpellFilter moreTags;
    moreTags.tags          = {SpellTag::Offensive, SpellTag::Mind};
    moreTags.notTags       = {SpellTag::Vision};
    moreTags.schools       = {MagicSchool::Water, MagicSchool::Air};
    moreTags.all           = true;
    moreTags.teachableOnly = true;
    tags.merge(moreTags);
    EXPECT_EQ(tags.tags, (std::vector<SpellTag>{SpellTag::Mind, SpellTag::Offensive}));
    EXPECT_EQ(tags.notTags, (std::vector<SpellTag>{SpellTag::Ice, SpellTag::Vision}));
    EXPECT_EQ(tags.schools, (std::vector<MagicSchool>{MagicSchool::Air, MagicSchool::Water}));
    EXPECT_TRUE(tags.all);
    EXPECT_FALSE(tags.teachableOnly);

    SpellFilter unchanged = excluding;
    unchanged.merge(SpellFilter{});
    EXPECT_EQ(unchanged, excluding);
}

TEST(AdventureModel, DefaultsStacksAndSquadCopies)
{
    const AdventureStack none(nullptr, 12);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.r, -1);
    EXPECT_FALSE(none.isValid());
    LibraryUnit          unit;
    const AdventureStack stack(&unit, 12);
    EXPECT_EQ(stack.count, 12);
    EXPECT_TRUE(stack.isValid());
    EXPECT_FALSE(AdventureStack(&unit, 0).isValid());
    EXPECT_EQ(stack.estimated.magicOppSuccessChance, BonusRatio(1, 1));
    EXPECT_EQ(stack.estimated.moraleDetails.minimalMoraleLevel, -99);
    EXPECT_EQ(stack.estimated.luckDetails.minimalLuckLevel, -99);

    AdventureArmy army;
    EXPECT_TRUE(army.hero.newBornHero);
    EXPECT_EQ(army.hero.levelupsWithoutWisdom, 1);
    EXPECT_EQ(army.hero.estimated.scoutingRadius, 5);
    EXPECT_EQ(army.hero.estimated.maxLearningSpell, 2);
    EXPECT_EQ(army.hero.estimated.greatLibraryVisitLevel, 10);
    EXPECT_EQ(army.hero.estimated.manaRegenAbs, 1);

    AdventureSquad& squad = army.squad;
    squad.stacks          = {stack, none};
    squad.summonedStacks.push_back(stack);
    const AdventureStack* summoned = &squad.summonedStacks.front();
    for (int i = 0; i < 100; ++i)
        squad.summonedStacks.emplace_back(&unit, i);
    EXPECT_EQ(&squad.summonedStacks.front(), summoned);

    const AdventureSquad copy = squad;
    EXPECT_EQ(copy.stacks.size(), 2u);
    EXPECT_EQ(copy.summonedStacks.size(), 101u);
    const AdventureSquad moved = std::move(squad);
    EXPECT_EQ(moved.summonedStacks.size(), 101u);
    EXPECT_TRUE(squad.stacks.empty());         // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(squad.summonedStacks.empty()); // NOLINT(bugprone-use-after-move)
}
