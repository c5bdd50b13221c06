/*
 * Checks the wrappers that give the GUI pictures, sprites, colours and sounds for single library
 * records. SetUp fills a resource pack with small one-coloured pictures. A test then writes
 * resource ids or keys into a record, wraps it, and recognises the chosen resource by its pixel
 * colour or by the sprite pointer. Ids that the pack lacks lead to a stub, an empty result or a
 * log line, depending on the wrapper, and much of the testing is about which of these applies.
 */
#include "GuiArtifact.hpp"
#include "GuiFaction.hpp"
#include "GuiHero.hpp"
#include "GuiMapBank.hpp"
#include "GuiPlayer.hpp"
#include "GuiSkill.hpp"
#include "GuiSpell.hpp"
#include "GuiTerrain.hpp"
#include "GuiUnit.hpp"

#include "GuiTestServices.hpp"
#include "TestUtils.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;
using Testing::LogCapture;
using Testing::pixelColor;

namespace {

// Each picture is a single flat colour, so one pixel is enough to tell which one was loaded. Some
// pictures share a colour, and a test must not use those to tell two candidates apart.
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);
const QColor grey(128, 128, 128);

// Stubs and pictures the records below name; everything else is absent.
class GuiWrappersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& pack = m_services.pack;
        pack.addPicture("stub_hero", QSize(4, 4), red);
        pack.addPicture("stub_unit_wide", QSize(4, 4), green);
        pack.addPicture("stub_unit_normal", QSize(4, 4), blue);
        pack.addPicture("stub_projectile", QSize(4, 4), yellow);
        pack.addPicture("heroBattleMale", QSize(4, 4), grey);
        pack.addPicture("splashA", QSize(4, 4), red);
        pack.addPicture("splashB", QSize(4, 4), blue);
        pack.addPicture("bankDef", QSize(4, 4), green);
        using Testing::FrameSpec;
        // Four groups, 10 to 13, with one frame each: red, green, blue, yellow. A key such as
        // "tiles:11:0" names the sprite, the group and the frame, and so gives green.
        pack.addSprite("tiles", QSize(4, 4),
            {{10, {FrameSpec{QSize(4, 4), red}}}, {11, {FrameSpec{QSize(4, 4), green}}}, {12, {FrameSpec{QSize(4, 4), blue}}},
                {13, {FrameSpec{QSize(4, 4), yellow}}}});
        // The reload comes after the last addition to the pack. The helpers below ask m_services
        // for the graphics library at each call and do not keep the pointer.
        m_services.reload();
    }

    // Sprites are compared as pointers. This works because the library hands out the same object
    // for the same id, so equality shows which id the wrapper chose.
    ISpritePtr sprite(const std::string& id) const { return m_services.graphics->getObjectAnimation(id)->get(); }

    // The wrapper refers to the record it is given, so the record must outlive the returned
    // pointer.
    template<class W, class R>
    std::unique_ptr<W> wrap(const R& record)
    {
        return std::make_unique<W>(&m_services.musicBox, m_services.graphics.get(), &record);
    }

    GuiTestServices m_services;
};

}

TEST_F(GuiWrappersTest, HeroSpritesComeFromTheClassWithTheStubForBattle)
{
    Core::LibraryFaction faction;
    faction.id                                    = "sod.faction.castle";
    faction.warriorClass.pres.battleSpriteMale    = "heroBattleMale";
    // Not in the pack, so a female warrior reaches the stub through an id that is set but cannot
    // be found.
    faction.warriorClass.pres.battleSpriteFemale  = "absentFemale";
    faction.warriorClass.pres.adventureSpriteMale = "absentAdventure";
    faction.mageClass.pres.battleSpriteMale       = "absentMage";
    faction.warriorClass.pres.adventureSpriteBoat = "splashA";

    struct Case {
        const char*                             name;
        const Core::LibraryFaction*             faction;
        bool                                    warrior;
        Core::LibraryHero::Presentation::Gender gender;
        const char*                             battleSprite;
    };
    using Gender       = Core::LibraryHero::Presentation::Gender;
    // Only the male warrior finds a real battle sprite. The other rows reach the stub in different
    // ways: an absent id, a class whose sprite is missing, or no faction to take a class from.
    const Case cases[] = {
        {"male warrior", &faction, true, Gender::Male, "heroBattleMale"},
        {"female warrior", &faction, true, Gender::Female, "stub_hero"},
        {"unspecified counts as female", &faction, true, Gender::Unspecified, "stub_hero"},
        {"male mage", &faction, false, Gender::Male, "stub_hero"},
        {"no faction", nullptr, true, Gender::Male, "stub_hero"},
    };
    for (const Case& c : cases) {
        Core::LibraryHero hero;
        hero.id          = "sod.hero.test";
        hero.factionId   = c.faction;
        hero.isWarrior   = c.warrior;
        hero.pres.gender = c.gender;
        const auto gui   = wrap<GuiHero>(hero);
        EXPECT_EQ(gui->getBattleSprite(), sprite(c.battleSprite)) << c.name;
        // The adventure sprite has no stub.
        EXPECT_FALSE(gui->getAdventureSprite()) << c.name;
        // Gender plays no part for the boat: the three warriors with a faction have it. The mage
        // class names no boat sprite, and without a faction there is no class to ask.
        EXPECT_EQ(gui->getAdventureSpriteBoat() != nullptr, c.faction && c.warrior) << c.name;
        EXPECT_TRUE(gui->getSpecIcon().isNull()) << c.name; // no speciality
    }
}

TEST_F(GuiWrappersTest, UnitSpritesFallBackToTheirStubs)
{
    struct Case {
        const char* name;
        bool        large;
        const char* battle;
        const char* projectile;
        const char* expectedBattle;
        const char* expectedProjectile; // null: no sprite
    };
    // The battle sprite is never empty here: if its id leads nowhere, traits.large picks the wide
    // or the normal stub. The projectile differs, as its stub replaces only a named sprite that is
    // absent, and a unit that names none gets none.
    const Case cases[] = {
        {"large without sprites", true, "", "", "stub_unit_wide", nullptr},
        {"normal, absent ids", false, "absent", "absentShot", "stub_unit_normal", "stub_projectile"},
        {"present sprites", false, "heroBattleMale", "splashA", "heroBattleMale", "splashA"},
        {"large with an absent id", true, "absent", "", "stub_unit_wide", nullptr},
    };
    for (const Case& c : cases) {
        Core::LibraryUnit unit;
        unit.id                    = "sod.unit.test";
        unit.traits.large          = c.large;
        unit.pres.spriteBattle     = c.battle;
        unit.pres.spriteProjectile = c.projectile;
        const auto gui             = wrap<GuiUnit>(unit);
        EXPECT_EQ(gui->getBattleSprite(), sprite(c.expectedBattle)) << c.name;
        EXPECT_EQ(gui->getProjectileSprite(), c.expectedProjectile ? sprite(c.expectedProjectile) : nullptr) << c.name;
    }
}

TEST_F(GuiWrappersTest, SplashButtonsMakeOneIconOfTheirIds)
{
    // The wrapper is a temporary that ends with the return statement. The icon is returned by
    // value, so it remains usable afterwards.
    const auto iconOf = [this](const std::string& buttons) {
        Core::LibraryUnit unit;
        unit.id                      = "sod.unit.test";
        unit.abilities.splashButtons = buttons;
        return wrap<GuiUnit>(unit)->getSplashControl();
    };
    const QSize size(4, 4);

    // The place in the list decides the use: the first id is the picture for the Off state and the
    // second the one for On.
    const QIcon two = iconOf("splashA,splashB");
    EXPECT_EQ(pixelColor(two.pixmap(size, QIcon::Normal, QIcon::Off)), red);
    EXPECT_EQ(pixelColor(two.pixmap(size, QIcon::Normal, QIcon::On)), blue);

    // Empty parts keep their place: the third id is the disabled picture.
    const QIcon gap = iconOf("splashA,,splashB");
    EXPECT_EQ(pixelColor(gap.pixmap(size, QIcon::Disabled, QIcon::Off)), blue);

    // The parts are ids, not keys with a frame.
    EXPECT_TRUE(iconOf("splashA:1").isNull());
    // One key with an empty id.
    EXPECT_TRUE(iconOf("").isNull());
}

TEST_F(GuiWrappersTest, TerrainTilesCycleThroughTheCentreGroups)
{
    Core::LibraryTerrain terrain;
    terrain.id                     = "sod.terrain.test";
    terrain.pres.defFile           = "tiles";
    // The tile index wraps round the count and is added to the offset: index 5 gives 5 % 4 = 1,
    // group 11, green, and index 10 gives 10 % 4 = 2, group 12, blue.
    terrain.pres.centerTilesOffset = 10;
    terrain.pres.centerTilesCount  = 4;
    const auto gui                 = wrap<GuiTerrain>(terrain);
    EXPECT_EQ(pixelColor(gui->getIcon()), red);

    const std::pair<int, QColor> tiles[] = {{0, red}, {1, green}, {3, yellow}, {4, red}, {5, green}, {10, blue}};
    for (const auto& [index, color] : tiles)
        EXPECT_EQ(pixelColor(gui->getTile(index)), color) << index;
}

TEST_F(GuiWrappersTest, TerrainWithoutCentreTilesGivesNoTileAndOneLogLine)
{
    // Neither value can serve as the divisor for the cycling, so getTile has to test the count
    // before it computes a group.
    for (const int count : {0, -1}) {
        Core::LibraryTerrain terrain;
        terrain.id                     = "sod.terrain.rock";
        terrain.pres.defFile           = "tiles";
        terrain.pres.centerTilesOffset = 10;
        terrain.pres.centerTilesCount  = count;
        const auto gui                 = wrap<GuiTerrain>(terrain);
        // The capture begins after the wrapper exists, so the line it finds comes from getTile and
        // not from the constructor.
        LogCapture log;
        EXPECT_TRUE(gui->getTile(5).isNull());
        // The second call is silent. The wrapper remembers that it has warned, and the next round
        // of the loop warns again because it makes a new wrapper.
        EXPECT_TRUE(gui->getTile(0).isNull());
        EXPECT_EQ(log.upTo(Kestrum::LogLevel::Warning),
            (std::vector<Testing::LogLine>{{Kestrum::LogLevel::Warning,
                "Terrain 'sod.terrain.rock' has no centre tiles (centerTilesCount " + std::to_string(count) + ")"}}));
    }
}

TEST_F(GuiWrappersTest, MapBankIconIsItsDefaultDefinition)
{
    Core::LibraryObjectDef def;
    def.id      = "bankDef";
    // This name is not in the pack, while the id is. The green icon below therefore proves that
    // the picture is looked up by the definition's id and not by its defFile.
    def.defFile = "otherFile";
    Core::LibraryMapBank bank;
    bank.id           = "sod.mapBank.crypt";
    bank.objectDefs.m = {{"", &def}};
    bank.variants     = {{.name = "small"}, {.name = ""}, {.name = "large"}};
    const auto gui    = wrap<GuiMapBank>(bank);
    EXPECT_EQ(pixelColor(gui->getIcon()), green);
    // The names keep the order of the variants, and an unnamed one keeps its place, so a position
    // in the list can be used as the index of the variant.
    EXPECT_EQ(gui->getVariantNames(), (QStringList{"small", "", "large"}));

    // Without a default definition: no icon and one line when the wrapper is made.
    Core::LibraryMapBank bare;
    bare.id           = "sod.mapBank.bare";
    bare.objectDefs.m = {{"variant", &def}};
    // The capture must start before the wrapper is made, since the warning comes from the
    // constructor and not from getIcon.
    LogCapture log;
    const auto noIcon = wrap<GuiMapBank>(bare);
    EXPECT_TRUE(noIcon->getIcon().isNull());
    EXPECT_EQ(log.upTo(Kestrum::LogLevel::Warning),
        (std::vector<Testing::LogLine>{
            {Kestrum::LogLevel::Warning, "Map bank 'sod.mapBank.bare' has no default object definition, so no icon"}}));
}

TEST_F(GuiWrappersTest, SpellPreparesItsSoundOnceAndChecksSpritesWithoutLoading)
{
    Core::LibrarySpell spell;
    spell.id                   = "sod.spell.fireball";
    spell.pres.sound           = "fireball";
    spell.pres.projectile      = "absentProjectile";
    spell.pres.bottomAnimation = "splashB";
    spell.pres.iconInt         = "tiles:11:0";

    // The number of loads is taken before the wrapper is made, so the comparison below covers the
    // constructor as well as the two questions about sprites.
    const int  lookups = m_services.resources->m_getCalls;
    const auto gui     = wrap<GuiSpell>(spell);
    EXPECT_FALSE(gui->hasProjectile());
    EXPECT_TRUE(gui->hasBottomAnimation());
    EXPECT_EQ(m_services.resources->m_getCalls, lookups); // nothing loaded

    // The effect is already there although getSound has not been called yet, so the constructor
    // prepares it.
    ASSERT_EQ(m_services.musicBox.m_effects.size(), 1u);
    const auto& effect = m_services.musicBox.m_effects[0];
    EXPECT_EQ(effect.resourceId, "fireball");
    EXPECT_EQ(effect.preset, Sound::IMusicBox::EffectSettings::Preset::None);
    EXPECT_FALSE(effect.loop);
    EXPECT_EQ(effect.fadeIn, 100);
    EXPECT_EQ(effect.fadeOut, 100);
    EXPECT_EQ(effect.duration, 0);
    EXPECT_EQ(effect.delay, 0);
    EXPECT_EQ(gui->getSound(), m_services.musicBox.m_prepared[0]);
    // Repeated calls return the stored effect and do not prepare another.
    EXPECT_EQ(gui->getSound(), gui->getSound());

    EXPECT_EQ(pixelColor(gui->getIconInt()), green);
    EXPECT_TRUE(gui->getIconBonus().isNull());
    // A spell has no stub for its projectile: the absent id gives an empty pointer, where a unit
    // would get the stub.
    EXPECT_FALSE(gui->getProjectile());

    // Without a music box there is no sound, and no crash.
    const GuiSpell silent(nullptr, m_services.graphics.get(), &spell);
    EXPECT_FALSE(silent.getSound());
}

TEST_F(GuiWrappersTest, KeyStringsAndClampedSkillLevels)
{
    Core::LibrarySecondarySkill skill;
    skill.id                             = "sod.skill.archery";
    skill.pres.levels[0].iconSmall       = "tiles:10:0";
    skill.pres.levels[1].iconSmall       = "tiles:11:0";
    skill.pres.levels[2].iconSmall       = "tiles:12:0";
    skill.pres.levels[2].iconLarge       = "tiles:13:0";
    const auto                   gui     = wrap<GuiSkill>(skill);
    // Levels outside 0 to 2 are moved to the nearest end: -1 gives level 0 and red, while 3 and
    // 100 give level 2 and blue.
    const std::pair<int, QColor> cases[] = {{0, red}, {1, green}, {2, blue}, {-1, red}, {3, blue}, {100, blue}};
    for (const auto& [level, color] : cases)
        EXPECT_EQ(pixelColor(gui->getIconSmall(level)), color) << level;
    // Level 7 is moved to 2, the one level whose large icon is set.
    EXPECT_EQ(pixelColor(gui->getIconLarge(7)), yellow);
    EXPECT_TRUE(gui->getIconMedium(1).isNull());

    Core::LibraryPlayer player;
    player.id         = "sod.player.red";
    // Six hexadecimal digits without a leading sign: ff, 80 and 00 become 255, 128 and 0.
    player.pres.color = "ff8000";
    player.pres.icon  = "tiles:13:0";
    const auto flag   = wrap<GuiPlayer>(player);
    EXPECT_EQ(flag->getColor(), QColor(255, 128, 0));
    EXPECT_EQ(pixelColor(flag->getIcon()), yellow);

    Core::LibraryArtifact artifact;
    artifact.id             = "sod.artifact.test";
    artifact.pres.iconStash = "tiles:12:0";
    // A plain id without group and frame is a valid key too, and finds a single picture.
    artifact.pres.iconBonus = "splashA";
    const auto gear         = wrap<GuiArtifact>(artifact);
    EXPECT_EQ(pixelColor(gear->getIconStash()), blue);
    EXPECT_EQ(pixelColor(gear->getIconBonus()), red);
}

TEST(GuiWrapperMetaObjects, NamesAndWrapperBases)
{
    EXPECT_STREQ(GuiUnit::staticMetaObject.className(), "Zarovia::Gui::GuiUnit");
    EXPECT_STREQ(GuiMapBank::staticMetaObject.className(), "Zarovia::Gui::GuiMapBank");
    EXPECT_STREQ(GuiSkill::staticMetaObject.className(), "Zarovia::Gui::GuiSkill");
    // The count includes inherited methods, so equality with QObject means that the wrapper adds
    // none.
    EXPECT_EQ(GuiUnit::staticMetaObject.methodCount(), QObject::staticMetaObject.methodCount()); // no signals or slots

    GuiTestServices   services;
    Core::LibraryUnit unit;
    GuiUnit           gui(&services.musicBox, services.graphics.get(), &unit);
    using Base = AbstractGuiWrapper<GuiUnit, Core::LibraryUnit>;
    // The text must match the registered name to the letter, with no space after the comma. The
    // cast is needed because a second base class can lie at another address than the object
    // itself.
    EXPECT_EQ(gui.qt_metacast("AbstractGuiWrapper<GuiUnit,Core::LibraryUnit>"), static_cast<Base*>(&gui));
    EXPECT_EQ(gui.getSource(), &unit);

    // The artifact wrapper has no meta-object of its own.
    Core::LibraryArtifact artifact;
    GuiArtifact           gear(&services.musicBox, services.graphics.get(), &artifact);
    // metaObject() falls back to the nearest base that has one, here QObject, so the class name
    // cannot be used to recognise an artifact wrapper.
    EXPECT_STREQ(gear.metaObject()->className(), "QObject");
    // No parent is set, so nothing in Qt deletes the wrapper, and whoever makes it has to own it.
    EXPECT_FALSE(gear.parent());
}
