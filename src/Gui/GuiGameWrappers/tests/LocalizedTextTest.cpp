/*
 * Checks the display texts that the Gui wrappers and helpers build from translated records: names,
 * plural forms, descriptions, and the markup around them. A test fills a record, wraps it with the
 * fixture's wrap(), puts a ScopedLocale in place and compares the whole resulting string. The
 * locale is shared state read when a text is asked for, so the ScopedLocale has to be alive during
 * the call. Lookup goes from the current locale to en_US, then to the untranslated name and last
 * to a marker made from the id; the later tests rely on that chain.
 */
#include "GuiArtifact.hpp"
#include "GuiHero.hpp"
#include "GuiSkill.hpp"
#include "GuiSpell.hpp"
#include "GuiUnit.hpp"
#include "LocalizedText.hpp"
#include "ResourceAmountHelper.hpp"

#include "GuiTestServices.hpp"
#include "QtTestUtils.hpp"
#include "TestUtils.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Core::TranslationMap;
using Testing::GuiTestServices;
using Testing::LogCapture;
using Testing::ScopedLocale;

namespace {

// The opening tag expected wherever a text has a part in braces: "{x}" becomes this tag, then x,
// then the closing tag below.
const QString highlight = "<font color=\"#EDD57A\">";
const QString end       = "</font>";

class LocalizedTextTest : public ::testing::Test {
protected:
    // The wrapper receives the record's address, so pass a named record that outlives the wrapper.
    // A temporary would bind to the reference as well and leave the wrapper with a dangling
    // pointer.
    template<class W, class R>
    std::unique_ptr<W> wrap(const R& record)
    {
        return std::make_unique<W>(&m_services.musicBox, m_services.graphics.get(), &record);
    }

    // Destroyed after the test body has ended, so wrappers held in local variables never outlive
    // the music box and graphics they point to.
    GuiTestServices m_services;
};

// A unit with every name form in ru_RU and pl_PL, and only the singular and plural in en_US.
Core::LibraryUnit formsUnit()
{
    Core::LibraryUnit unit;
    unit.id                      = "sod.unit.pikeman";
    unit.untranslatedName        = "Pikeman raw";
    // The outer braces are the TranslationMap, the next its map, and the inner ones the locale and
    // text pairs. The values name the form itself, so a failed check shows at once which form was
    // picked.
    unit.pres.name               = {{{"en_US", "Pikeman"}, {"ru_RU", "one"}, {"pl_PL", "one"}, {"zh_CN", "zh"}}};
    unit.pres.namePlural         = {{{"en_US", "Pikemen"}, {"ru_RU", "plural"}, {"pl_PL", "plural"}, {"zh_CN", "zhs"}}};
    // Only the languages with separate forms for few and many have these two. English and Chinese
    // must get by with name and namePlural.
    unit.pres.namePluralExt      = {{{"ru_RU", "few"}, {"pl_PL", "few"}}};
    unit.pres.namePluralExt2     = {{{"ru_RU", "many"}, {"pl_PL", "many"}}};
    // Polish is left out on purpose of the target forms, which makes it the case where a target
    // name falls back to the ordinary count form.
    unit.pres.nameAsTarget       = {{{"ru_RU", "target one"}}};
    unit.pres.nameAsTargetPlural = {{{"ru_RU", "target plural"}}};
    return unit;
}

}

TEST_F(LocalizedTextTest, LookupFallsBackToEnglishThenUntranslatedThenTheMarker)
{
    struct Case {
        const char*    locale;
        TranslationMap texts;
        std::string    untranslated;
        QString        expected;
    };
    // The de_DE rows walk down the chain one step at a time: without a German text the English one
    // is used, without that the untranslated "raw", and with neither the id inside "$()". An empty
    // locale name also ends at English.
    const Case cases[] = {
        {"ru_RU", {{{"en_US", "Gold"}, {"ru_RU", "Zoloto"}}}, "raw", "Zoloto"},
        {"ru_RU", {{{"en_US", "Gold"}, {"ru_RU", ""}}}, "raw", ""}, // an empty entry still counts
        {"de_DE", {{{"en_US", "Gold"}, {"ru_RU", "Zoloto"}}}, "raw", "Gold"},
        {"de_DE", {{{"ru_RU", "Zoloto"}}}, "raw", "raw"},
        {"de_DE", {}, "", "$(sod.resource.gold)"},
        {"", {{{"en_US", "Gold"}}}, "", "Gold"},
    };
    for (const Case& c : cases) {
        // Lives for one turn of the loop, so each case is looked up in its own locale.
        ScopedLocale locale(c.locale);
        EXPECT_EQ(localizedText(c.texts, c.untranslated, "sod.resource.gold"), c.expected) << c.locale;
    }
    ScopedLocale locale("ru_RU");
    EXPECT_TRUE(hasCurrentLocaleText({{{"ru_RU", "x"}}}));
    // This differs from the lookup above: an empty entry is returned by localizedText, yet it does
    // not count as having a text here.
    EXPECT_FALSE(hasCurrentLocaleText({{{"ru_RU", ""}}}));
    // The English fallback does not count either; only the current locale is asked.
    EXPECT_FALSE(hasCurrentLocaleText({{{"en_US", "x"}}}));
}

TEST_F(LocalizedTextTest, PluralCategoryTables)
{
    struct Case {
        const char*      locale;
        std::vector<int> counts;
        int              category;
    };
    // Category 0 is the singular, 1 the plain plural, 2 the form for few and 3 the form for many.
    // In Russian 22 ends in 2 and gives 2, but 112 ends in 12 and gives 3. Polish keeps category 0
    // for 1 alone, so 21 gives 3 there and 0 in Russian. For -21 the remainder by 10 is -1, which
    // matches no ending and leaves 3, while -1 itself has the plain plural.
    const Case cases[] = {
        {"ru_RU", {1, 21, 101}, 0},
        {"ru_RU", {-1}, 1},
        {"ru_RU", {2, 3, 4, 22, 104}, 2},
        {"ru_RU", {5, 11, 12, 14, 20, 111, 0, 112, -21}, 3}, // remainders keep the sign
        {"uk_UA", {21}, 0},
        {"uk_UA", {3}, 2},
        {"uk_UA", {11}, 3},
        {"pl_PL", {1}, 0},
        {"pl_PL", {-1}, 1},
        {"pl_PL", {2, 22, 104}, 2},
        {"pl_PL", {0, 5, 12, 21, 111}, 3},
        {"zh_CN", {-1, 0, 1, 2, 5, 21}, 0},
        {"de_DE", {1}, 0},
        {"de_DE", {-1, 0, 2, 5, 21}, 1},
        {"en_US", {1}, 0},
        {"en_US", {7}, 1},
        {"C", {1}, 0},
        {"C", {2}, 1},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        for (const int count : c.counts)
            EXPECT_EQ(pluralCategory(count), c.category) << c.locale << " " << count;
    }
}

TEST_F(LocalizedTextTest, UnitNameFormsFollowThePluralCategory)
{
    const Core::LibraryUnit unit = formsUnit();
    // One wrapper serves all the locales below, so a name must be chosen at each call and not be
    // fixed when the wrapper is made.
    const auto              gui  = wrap<GuiUnit>(unit);
    using V                      = GuiUnit::Variation;
    struct Case {
        const char*      locale;
        std::vector<int> counts;
        V                variation;
        QString          expected;
    };
    // Categories 0 to 3 select name, namePlural, namePluralExt and namePluralExt2. As a target
    // there are just two forms, so Russian 2 and 5 share "target plural" although they differ
    // normally. Polish 3 has no target text and drops back to its category 2 form, "few". Chinese
    // uses the name for every count listed.
    const Case cases[] = {
        {"ru_RU", {1, 21, 101}, V::Normal, "one"},
        {"ru_RU", {2, 3, 4, 22}, V::Normal, "few"},
        {"ru_RU", {5, 11, 12, 14, 20, 111, 0}, V::Normal, "many"},
        {"ru_RU", {-1}, V::Normal, "plural"},
        {"ru_RU", {1}, V::AsTarget, "target one"},
        {"ru_RU", {5, 2, -1}, V::AsTarget, "target plural"},
        {"pl_PL", {1}, V::Normal, "one"},
        {"pl_PL", {22}, V::Normal, "few"},
        {"pl_PL", {12, 21}, V::Normal, "many"},
        {"pl_PL", {3}, V::AsTarget, "few"}, // no target forms in Polish
        {"zh_CN", {-1, 1, 5, 22}, V::Normal, "zh"},
        {"en_US", {-1, 5}, V::Normal, "Pikemen"},
        {"en_US", {1}, V::Normal, "Pikeman"},
        // No text of its own, as the C locale of a bare environment: the English forms by the
        // English rules, as every other text falls back to English.
        {"de_DE", {5, -1}, V::Normal, "Pikemen"},
        {"de_DE", {1}, V::Normal, "Pikeman"},
        {"C", {2, 0}, V::Normal, "Pikemen"},
        {"C", {1}, V::Normal, "Pikeman"},
        {"C", {2}, V::AsTarget, "Pikemen"},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        for (const int count : c.counts)
            EXPECT_EQ(gui->getNameWithCountImpl(count, c.variation), c.expected) << c.locale << " " << count;
    }

    // A unit with Russian texts only, in a locale of English rules: the Russian forms by the
    // Russian rules are not taken, the lookup ends at the name.
    Core::LibraryUnit russian = formsUnit();
    // With both English forms gone, 5 is still a plural by the English rules of the C locale. The
    // "many" text exists but belongs to Russian, so only the untranslated name is left.
    russian.pres.name.ts.erase("en_US");
    russian.pres.namePlural.ts.erase("en_US");
    {
        ScopedLocale c("C");
        EXPECT_EQ(wrap<GuiUnit>(russian)->getNameWithCountImpl(5, V::Normal), "Pikeman raw");
    }

    ScopedLocale locale("en_US");
    // A count of -1 asks for the general plural, the form used when no number is meant.
    EXPECT_EQ(gui->getName(-1), "Pikemen");
    // A zero count prints the name alone, whereas 7 and 1 are put in front of it.
    EXPECT_EQ(gui->getNameWithCount(0, V::Normal), "Pikemen");
    EXPECT_EQ(gui->getNameWithCount(7, V::Normal), "7 Pikemen");
    EXPECT_EQ(gui->getNameWithCount(1, V::Normal), "1 Pikeman");

    // Without any text the marker holds the bare id. No "$(...name)" suffix is added, unlike the
    // biography marker further down.
    Core::LibraryUnit nameless;
    nameless.id = "sod.unit.nameless";
    EXPECT_EQ(wrap<GuiUnit>(nameless)->getName(-1), "$(sod.unit.nameless)");
}

TEST_F(LocalizedTextTest, ScrollIsNamedByItsSpellInEveryLocale)
{
    Core::LibrarySpell spell;
    spell.id        = "sod.spell.haste";
    spell.pres.name = {{{"en_US", "Haste"}, {"ru_RU", "Uskorenie"}}};
    Core::LibraryArtifact scroll;
    scroll.id               = "sod.artifact.scroll.haste";
    scroll.untranslatedName = "Scroll";
    // This pointer makes the artifact a scroll: its name is then built from the spell, and its own
    // untranslated "Scroll" is not used.
    scroll.scrollSpell      = &spell;
    Core::LibraryArtifact plain;
    plain.id        = "sod.artifact.plain";
    plain.pres.name = {{{"en_US", "Plain"}}};

    ScopedLocale en("en_US");
    EXPECT_EQ(wrap<GuiArtifact>(scroll)->getName(-1), "SCROLL \"Haste\"");
    EXPECT_EQ(wrap<GuiArtifact>(plain)->getName(-1), "Plain");
    // Takes over from the English locale while both objects are alive. Declared later, it is
    // destroyed first, so the two are undone in reverse order.
    ScopedLocale ru("ru_RU");
    // Only the spell's name changes with the locale; the word in front of it is the same as in
    // English here.
    EXPECT_EQ(wrap<GuiArtifact>(scroll)->getName(-1), "SCROLL \"Uskorenie\"");
}

TEST_F(LocalizedTextTest, SpecialityTexts)
{
    Core::LibraryResource gold;
    gold.id        = "gold";
    gold.pres.name = {{{"en_US", "Gold"}}};
    Core::LibrarySecondarySkill skill;
    skill.id        = "sod.skill.archery";
    skill.pres.name = {{{"en_US", "Archery"}}};
    Core::LibrarySpell spell;
    spell.id        = "sod.spell.bless";
    spell.pres.name = {{{"en_US", "Bless"}}};
    Core::LibraryUnit unit;
    unit.id              = "sod.unit.ballista";
    unit.pres.name       = {{{"en_US", "Ballista"}}};
    unit.pres.namePlural = {{{"en_US", "Ballistas"}}};

    using Type = Core::LibraryHeroSpec::Type;
    struct Case {
        const char*                        name;
        Type                               type;
        const Core::LibrarySecondarySkill* skill;
        const Core::LibrarySpell*          spell;
        const Core::LibraryUnit*           unit;
        Core::ResourceAmount               income;
        QString                            expected;
    };
    // The first two rows also set references that are not wanted, which shows that a skill is
    // taken over a spell and a unit, and a spell over a unit. A unit is named in the singular
    // though it has a plural. Income of 350 gold reads "Gold (+350/day)"; with no amount the name
    // is empty and the number 0, so the text starts with a space. A type without a text of its own
    // yields the id of the speciality.
    const Case cases[] = {
        {"skill first", Type::Skill, &skill, &spell, &unit, {}, "Archery"},
        {"spell", Type::Spell, nullptr, &spell, &unit, {}, "Bless"},
        {"unit, singular", Type::Unit, nullptr, nullptr, &unit, {}, "Ballista"},
        {"ballista", Type::SpecialBallista, nullptr, nullptr, &unit, {}, "Ballista"},
        {"income", Type::Income, nullptr, nullptr, nullptr, {{{&gold, 350}}}, "Gold (+350/day)"},
        {"income without amount", Type::Income, nullptr, nullptr, nullptr, {}, " (+0/day)"},
        {"dragons", Type::SpecialDragons, nullptr, nullptr, nullptr, {}, "Dragons"},
        {"speed", Type::SpecialSpeed, nullptr, nullptr, nullptr, {}, "Speed"},
        {"anything else", Type::UnitUpgrade, nullptr, nullptr, nullptr, {}, "sod.spec.test"},
    };
    ScopedLocale locale("en_US");
    for (const Case& c : cases) {
        // Declared before the hero that points to it. Both are built afresh for each case, so no
        // reference is left over from the one before.
        Core::LibraryHeroSpec spec;
        spec.id        = "sod.spec.test";
        spec.type      = c.type;
        spec.skillId   = c.skill;
        spec.spellId   = c.spell;
        spec.unitId    = c.unit;
        spec.dayIncome = c.income;
        Core::LibraryHero hero;
        hero.id     = "sod.hero.test";
        hero.specId = &spec;
        EXPECT_EQ(wrap<GuiHero>(hero)->getSpecName(), c.expected) << c.name;
    }

    // A war machine speciality without its unit: an empty text and one line.
    for (const Type type : {Type::SpecialBallista, Type::SpecialCannon}) {
        Core::LibraryHeroSpec spec;
        spec.id   = "sod.spec.machine";
        spec.type = type;
        Core::LibraryHero hero;
        hero.id     = "sod.hero.test";
        hero.specId = &spec;
        // Must exist before the wrapper is made and asked, or the line would be missed. The whole
        // list is compared, so a second warning would fail as well.
        LogCapture log;
        EXPECT_EQ(wrap<GuiHero>(hero)->getSpecName(), "");
        EXPECT_EQ(log.upTo(Kestrum::LogLevel::Warning),
            (std::vector<Testing::LogLine>{{Kestrum::LogLevel::Warning,
                "Speciality 'sod.spec.machine' of hero 'sod.hero.test' names no war machine unit"}}));
    }
}

TEST_F(LocalizedTextTest, HeroBiographyAndClass)
{
    Core::LibraryFaction faction;
    // The two classes end at different steps of the lookup: the mage class has just an
    // untranslated name, the warrior class only an English text.
    faction.mageClass.id               = "sod.class.cleric";
    faction.mageClass.untranslatedName = "Cleric";
    faction.warriorClass.pres.name     = {{{"en_US", "Knight"}}};
    Core::LibraryHero hero;
    hero.id               = "sod.hero.orrin";
    hero.untranslatedName = "Orrin";
    hero.factionId        = &faction;
    // The record text carries its own pair of quotes and a backslash followed by the letter n. The
    // quotes are dropped, the two characters become a line break tag, and the braces become the
    // highlight.
    hero.pres.bio         = {{{"en_US", "\"A {brave} man.\\nLoyal.\""}}};

    ScopedLocale locale("en_US");
    EXPECT_EQ(wrap<GuiHero>(hero)->getBio(), "A " + highlight + "brave" + end + " man.<br>Loyal.");
    EXPECT_EQ(wrap<GuiHero>(hero)->getClassName(), "Knight");
    // The class name follows this flag, which is set in a new hero, as the "Knight" above shows.
    hero.isWarrior = false;
    EXPECT_EQ(wrap<GuiHero>(hero)->getClassName(), "Cleric");

    // With no biography the hero's untranslated name stands in for it. Once that is empty too, the
    // marker is the id with ".bio" added.
    hero.pres.bio = {};
    EXPECT_EQ(wrap<GuiHero>(hero)->getBio(), "Orrin");
    hero.untranslatedName = "";
    EXPECT_EQ(wrap<GuiHero>(hero)->getBio(), "$(sod.hero.orrin.bio)");
}

TEST_F(LocalizedTextTest, SpellDescriptionsClampTheLevel)
{
    Core::LibrarySpell spell;
    spell.id                 = "sod.spell.fireball";
    spell.untranslatedName   = "Fireball";
    spell.level              = 2;
    spell.pres.name          = {{{"en_US", "Fire <Ball> & co"}}};
    spell.pres.descrNormal   = {{{"en_US", "normal"}}};
    spell.pres.descrBasic    = {{{"en_US", "basic {x}"}}};
    spell.pres.descrAdvanced = {{{"en_US", "advanced"}}};
    spell.pres.descrExpert   = {{{"en_US", "expert"}}};
    const auto   gui         = wrap<GuiSpell>(spell);
    ScopedLocale locale("en_US");

    // Levels run from 0 to 3, and values outside are moved to the nearest end: -1 gives the normal
    // text and 4 the expert one.
    const std::pair<int, QString> levels[] = {
        {0, "normal"}, {1, "basic " + highlight + "x" + end}, {2, "advanced"}, {3, "expert"}, {-1, "normal"}, {4, "expert"}};
    for (const auto& [level, text] : levels)
        EXPECT_EQ(gui->getDescription(level, 0), text) << level;
    // A damage of 42 adds a line after the description; the zero passed in the loop above adds
    // nothing.
    EXPECT_EQ(gui->getDescription(3, 42), "expert<br><br>Inflicts damage: 42");

    // The flag selects the short form, one line with the level and no mana. The long form puts
    // level and mana on lines of their own. In the name "<" and "&" are escaped, while ">" stays
    // as it is because alone it cannot open a tag.
    EXPECT_EQ(gui->spellBookInfo(16, true), highlight + "Fire &lt;Ball> &amp; co" + end + " (2 lvl.)");
    EXPECT_EQ(gui->spellBookInfo(16, false), highlight + "Fire &lt;Ball> &amp; co" + end + "<br>2 lvl.<br>Mana: 16");

    // A description without text shows the untranslated name.
    spell.pres.descrExpert = {};
    EXPECT_EQ(wrap<GuiSpell>(spell)->getDescription(3, 0), "Fireball");
}

TEST_F(LocalizedTextTest, RecordTextCannotOpenTags)
{
    Core::LibraryArtifact artifact;
    artifact.id         = "sod.artifact.evil";
    artifact.pres.descr = {{{"en_US", "<img src=\"/etc/passwd\"> {A} & B"}}};
    ScopedLocale locale("en_US");
    // Escaping has to come before the braces are turned into tags. In the other order the font
    // tags of the highlight would be escaped too and show up as plain text.
    EXPECT_EQ(wrap<GuiArtifact>(artifact)->getDescr(), "&lt;img src=\"/etc/passwd\"> " + highlight + "A" + end + " &amp; B");

    Core::LibrarySecondarySkill skill;
    skill.id               = "sod.skill.evil";
    skill.pres.descrExpert = {{{"en_US", "<b>x</b>"}}};
    // Level 2 is the expert description for a skill, since its levels start with basic at 0.
    EXPECT_EQ(wrap<GuiSkill>(skill)->getDescription(2), "&lt;b>x&lt;/b>");
}

TEST_F(LocalizedTextTest, SkillDescriptionsAndLevelNames)
{
    Core::LibrarySecondarySkill skill;
    skill.id                 = "sod.skill.archery";
    skill.untranslatedName   = "Archery";
    skill.pres.descrBasic    = {{{"en_US", "basic"}}};
    skill.pres.descrAdvanced = {{{"en_US", "advanced"}}};
    const auto   gui         = wrap<GuiSkill>(skill);
    ScopedLocale locale("en_US");
    EXPECT_EQ(gui->getDescription(0), "basic");
    EXPECT_EQ(gui->getDescription(1), "advanced");
    // The expert text is missing, so the untranslated name is shown. Levels 3 and -1 are outside
    // the range and give an empty text; they are not moved to the nearest level as for spells.
    EXPECT_EQ(gui->getDescription(2), "Archery");
    EXPECT_EQ(gui->getDescription(3), "");
    EXPECT_EQ(gui->getDescription(-1), "");

    // Here -1 is a real level, the skill not being learned, so the valid range is -1 to 2 and the
    // empty texts begin at -2 and 3.
    const std::pair<int, QString> names[] = {{-2, ""}, {-1, "None"}, {0, "Basic"}, {1, "Advanced"}, {2, "Expert"}, {3, ""}};
    for (const auto& [level, name] : names)
        EXPECT_EQ(GuiSkill::getSkillLevelName(level), name) << level;
}

TEST_F(LocalizedTextTest, SetTexts)
{
    Core::LibraryArtifact sword;
    sword.id        = "sod.artifact.sword";
    sword.pres.name = {{{"en_US", "Sword & shield"}}};
    Core::LibraryArtifact helm;
    helm.id        = "sod.artifact.helm";
    helm.pres.name = {{{"en_US", "Helm"}}};
    Core::LibraryArtifact set;
    set.id           = "sod.artifact.set";
    set.pres.name    = {{{"en_US", "Armour"}}};
    // The order of the parts is the order in which the disassembly text lists them.
    set.parts        = {&sword, &helm};
    const auto   gui = wrap<GuiArtifact>(set);
    ScopedLocale locale("en_US");

    // Part names are escaped before they are highlighted, so the "&" of the sword arrives as an
    // entity inside the tag.
    EXPECT_EQ(gui->localizedDisassemblySetDescr(),
        "This artifact can be disassembled into: <br>" + highlight + "Sword &amp; shield" + end + "<br>" + highlight + "Helm"
            + end + "<br><br>Press " + highlight + "Control+Left Click" + end + " to disassemble");

    const QString head = "This artifacts is a part of the set: <br>" + highlight + "Armour" + end;
    // A count of -1 means that no progress is known, and the text stops after the name of the set.
    EXPECT_EQ(gui->localizedPartSetDescr(-1, nullptr), head);
    // The second number is the size of parts, here 2. The remaining artifact gets its line because
    // a pointer to it is passed.
    EXPECT_EQ(gui->localizedPartSetDescr(1, &helm),
        head + "<br>Parts of set assemblied: " + highlight + "1" + end + " / " + highlight + "2" + end
            + "<br>Last remaining artifact: <br>" + highlight + "Helm" + end);
    // When the count reaches the size, 2 of 2, the hint for assembling takes the place of the
    // remaining artifact.
    EXPECT_EQ(gui->localizedPartSetDescr(2, nullptr),
        head + "<br>Parts of set assemblied: " + highlight + "2" + end + " / " + highlight + "2" + end
            + "<br><br>Congratulations! You found all parts of the set!<br>For assembly, press " + highlight
            + "Control+Left Click" + end);
}

TEST_F(LocalizedTextTest, ResourceAmountEntriesInIdOrder)
{
    Core::LibraryResource wood;
    wood.id        = "sod.resource.wood";
    wood.pres.name = {{{"en_US", "Wood"}}};
    Core::LibraryResource gold;
    gold.id               = "gold";
    gold.untranslatedName = "Gold";
    Core::ResourceAmount amount;
    // Wood is written first, but "gold" sorts before "sod.resource.wood", so gold must come out in
    // front.
    amount.data = {{&wood, 0}, {&gold, 500}};

    ScopedLocale locale("en_US");
    const auto   entries = ResourceAmountHelper().trasformResourceAmount(amount);
    // Stops the test on a wrong size, since the checks below index the list directly.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].resource, &gold);
    EXPECT_EQ(entries[0].name, "Gold");
    EXPECT_EQ(entries[0].amount, 500);
    EXPECT_EQ(entries[1].resource, &wood);
    EXPECT_EQ(entries[1].name, "Wood");
    // A zero amount keeps its entry and is not filtered out.
    EXPECT_EQ(entries[1].amount, 0);
    EXPECT_TRUE(ResourceAmountHelper().trasformResourceAmount({}).isEmpty());
}
