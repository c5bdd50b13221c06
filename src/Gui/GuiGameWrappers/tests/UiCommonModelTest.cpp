#include "UiCommonModel.hpp"

#include "GuiTestServices.hpp"
#include "RecordingGraphicsLibrary.hpp"

#include "Records/LibraryFaction.hpp"
#include "Rules/RngDetails.hpp"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;
using Testing::RecordingGraphicsLibrary;
using Key    = IGraphicsLibrary::PixmapKey;
using Keys   = std::vector<Key>;
using Preset = Sound::IMusicBox::MusicSettings::Preset;

namespace {

// The member order matters. Members are built from top to bottom, and the model takes the
// addresses of the music box and of the recorder, which in turn wraps the graphics service.
// Destruction runs the other way, so the model goes before the objects it was given.
class UiCommonModelTest : public ::testing::Test {
protected:
    // These two turn a handle held by the model back into the key or keys behind it, which is what
    // the expectations compare.
    static Key  keyOf(const IAsyncPixmapPtr& handle) { return RecordingGraphicsLibrary::keyOf(handle); }
    static Keys keysOf(const IAsyncIconPtr& handle) { return RecordingGraphicsLibrary::keysOf(handle); }

    GuiTestServices          services;
    RecordingGraphicsLibrary graphics{services.graphics.get()};
    UiCommonModel            model{&services.musicBox, &graphics, nullptr};
};

// Keys for consecutive frames of one sprite in group 0: frames("iokay", 3) gives frames 0, 1 and 2
// of "iokay". A count of 0 gives an empty list.
Keys frames(const std::string& sprite, int count)
{
    Keys keys;
    for (int frame = 0; frame < count; ++frame)
        keys.push_back({sprite, 0, frame});
    return keys;
}

// The counterpart for icons whose states lie in separate sprites: each name gives one key with
// group 0 and frame 0, in the order of the names.
Keys firstFrames(const std::vector<std::string>& sprites)
{
    Keys keys;
    for (const std::string& sprite : sprites)
        keys.push_back({sprite, 0, 0});
    return keys;
}

}

// The small and large sprites are indexed by the enum value itself, while the medium one needs a
// column of its own: there Mana has frame 3 and Intelligence frame 5. A change to the enum's
// numbering would therefore show up in the small and large checks.
TEST_F(UiCommonModelTest, PrimaryStatsUseTheirFramesWithIntelligenceAndManaSwappedInTheMediumSprite)
{
    using Type = Core::HeroPrimaryParamType;
    struct Row {
        Type        type;
        const char* name;
        int         mediumFrame;
    };
    const Row rows[] = {
        {Type::Attack, "Attack", 0},
        {Type::Defense, "Defense", 1},
        {Type::SpellPower, "Spell Power", 2},
        {Type::Intelligence, "Intelligence", 5},
        {Type::Experience, "Experience", 4},
        {Type::Mana, "Mana", 3},
    };
    // Six entries in total, and each of the six types found in the loop, together rule out an
    // extra or missing stat.
    ASSERT_EQ(model.primaryStats.size(), 6);
    for (const Row& row : rows) {
        const int key = int(row.type);
        // Stops the test at a missing type, before the lookup below reads an entry that is not
        // there.
        ASSERT_TRUE(model.primaryStats.contains(row.type)) << key;
        const UiCommonModel::PrimaryStat& stat = model.primaryStats[row.type];
        EXPECT_EQ(stat.name, row.name) << key;
        EXPECT_EQ(keyOf(stat.iconSmall), (Key{"pskil32", 0, key})) << key;
        EXPECT_EQ(keyOf(stat.iconMedium), (Key{"pskil42", 0, row.mediumFrame})) << key;
        EXPECT_EQ(keyOf(stat.iconLarge), (Key{"pskill", 0, key})) << key;
    }
    // The descriptions carry the markup; the placeholders stay for the widgets.
    EXPECT_EQ(model.primaryStats[Type::Attack].descr, "<font color=\"#EDD57A\">Attack</font> of hero increases creature damage");
    EXPECT_TRUE(
        model.primaryStats[Type::Mana].descr.startsWith("<font color=\"#EDD57A\">Mana</font><br><br>Current mana is %1 from %2"));
    EXPECT_TRUE(model.primaryStats[Type::Experience].descr.contains("%4"));
}

// Values from -3 to +3 are moved up by three to reach frames 0 to 6, so -3 takes frame 0, a
// neutral 0 takes frame 3 and +3 takes frame 6. Luck and morale follow the same rule with
// different sprites.
TEST_F(UiCommonModelTest, LuckAndMoraleIconsAreFrameValuePlusThree)
{
    // The sprite names stand in the order large, medium, small. The array of map pointers in the
    // loop has to keep that order, because both are read with the same index.
    const std::pair<const UiCommonModel::RngIcons*, std::vector<std::string>> sets[] = {
        {&model.luckIcons, {"ilck82", "ilck42", "ilck22"}},
        {&model.moraleIcons, {"imrl82", "imrl42", "imrl22"}},
    };
    for (const auto& [icons, sprites] : sets) {
        const QMap<int, IAsyncPixmapPtr>* sizes[] = {&icons->large, &icons->medium, &icons->small};
        for (size_t size = 0; size < 3; ++size) {
            // QMap returns its keys in ascending order, so one list comparison proves that all
            // seven values are there and no others.
            EXPECT_EQ(sizes[size]->keys(), (QList<int>{-3, -2, -1, 0, 1, 2, 3})) << sprites[size];
            for (int value = -3; value <= 3; ++value)
                EXPECT_EQ(keyOf(sizes[size]->value(value)), (Key{sprites[size], 0, value + 3})) << sprites[size] << " " << value;
        }
    }
}

// Goes through the model in three stages: first the key behind each handle, then the number of
// requests by kind, then what was prepared in the music box. The counts catch a request that has
// no expectation of its own in the first stage.
TEST_F(UiCommonModelTest, PicturesIconsMoviesAndSoundsHaveTheirKeys)
{
    EXPECT_EQ(keyOf(model.spellBook.background), (Key{"spelbk2", 0, 0}));
    EXPECT_EQ(keyOf(model.spellBook.pageTurnLeft), (Key{"speltrnl", 0, 0}));
    EXPECT_EQ(keyOf(model.spellBook.pageTurnRight), (Key{"speltrnr", 0, 0}));
    Keys tabs, schools;
    for (const auto& tab : model.spellBook.tabs)
        tabs.push_back(keyOf(tab));
    for (const auto& school : model.spellBook.schools)
        schools.push_back(keyOf(school));
    // The position in the list is not the frame number: the second tab shows frame 3 and the third
    // shows frame 1. The schools use the same order without the fifth entry.
    EXPECT_EQ(tabs, (Keys{{"speltab", 0, 0}, {"speltab", 0, 3}, {"speltab", 0, 1}, {"speltab", 0, 2}, {"speltab", 0, 4}}));
    EXPECT_EQ(schools, (Keys{{"schools", 0, 0}, {"schools", 0, 3}, {"schools", 0, 1}, {"schools", 0, 2}}));
    EXPECT_EQ(keyOf(model.unitDisbandPixmap), (Key{"iviewcr2", 0, 0}));
    EXPECT_EQ(keyOf(model.heroDialog.flag), (Key{"crest58", 0, 0}));

    // Each row pairs a handle with its complete key list, so the number and order of the frames
    // count too. The two formation icons spell their keys out because they jump from frame 0 to
    // frame 3, which frames() cannot express.
    const std::pair<const IAsyncIconPtr*, Keys> icons[] = {
        {&model.buttons.close, frames("hsbtns", 2)},
        {&model.buttons.ok, frames("iokay", 3)},
        {&model.buttons.cancel, frames("icancel", 3)},
        {&model.buttons.scrollLeft, frames("hsbtns3", 3)},
        {&model.buttons.scrollRight, frames("hsbtns5", 3)},
        {&model.heroDialog.distantFormation, {{"hsbtns6", 0, 0}, {"hsbtns6", 0, 3}}},
        {&model.heroDialog.compactFormation, {{"hsbtns7", 0, 0}, {"hsbtns7", 0, 3}}},
        {&model.heroDialog.tactics, frames("hsbtns8", 3)},
        {&model.heroDialog.split, frames("hsbtns9", 3)},
        {&model.heroDialog.deleteHero, frames("hsbtns2", 3)},
        {&model.heroDialog.bag, frames("bckpck", 2)},
        {&model.heroDialog.listInfo, frames("hsbtns4", 2)},
        {&model.battleControls.wait, firstFrames({"icm0060", "icm0061", "icm0062"})},
        {&model.battleControls.guard, firstFrames({"icm0070", "icm0071", "icm0072"})},
        {&model.battleControls.spellBook, firstFrames({"icm0050", "icm0051", "icm0052"})},
        {&model.battleControls.surrender, firstFrames({"icm0010", "icm0011", "icm0012"})},
        {&model.battleControls.settings, firstFrames({"icm0040", "icm0041", "icm0042"})},
        {&model.battleControls.unitCast, firstFrames({"icm0030", "icm0031", "icm0032"})},
        {&model.battleControls.rangeAttack, firstFrames({"icmalt030", "icmalt031", "icmalt032"})},
        {&model.battleControls.meleeAttack, firstFrames({"icmalt020", "icmalt021", "icmalt022"})},
        {&model.battleControls.splashAttack, firstFrames({"icmalt010", "icmalt011", "icmalt012"})},
    };
    // The first sprite name labels a failure, so each row needs at least one key.
    for (const auto& [icon, keys] : icons)
        EXPECT_EQ(keysOf(*icon), keys) << keys.front().resourceName;

    EXPECT_EQ(RecordingGraphicsLibrary::idOf(model.victory.movie), "win3");
    EXPECT_EQ(RecordingGraphicsLibrary::idOf(model.defeat.movie), "lbloop");

    // Six primary stats of three pictures, twelve spell-book pictures, the disband picture, the flag
    // and 42 luck and morale pictures; 21 icons; two movies. The resource icons are the provider's.
    size_t pixmaps = 0, iconCount = 0, videos = 0;
    for (const auto& request : graphics.m_requests) {
        pixmaps += request.kind == RecordingGraphicsLibrary::Kind::Pixmap;
        iconCount += request.kind == RecordingGraphicsLibrary::Kind::Icon;
        videos += request.kind == RecordingGraphicsLibrary::Kind::Video;
    }
    // The twelve spell-book pictures are the background, two page turns, five tabs and four
    // schools. The 42 are two sets of three sizes with seven values each. The sum is 74.
    EXPECT_EQ(pixmaps, 18u + 12u + 2u + 42u);
    // Equal to the number of rows in the icon table above, so an icon requested without a row
    // there raises this count.
    EXPECT_EQ(iconCount, 21u);
    EXPECT_EQ(videos, 2u);
    // The three kinds must add up to all requests, 74 + 21 + 2 = 97, so a request of any other
    // kind fails here.
    EXPECT_EQ(graphics.m_requests.size(), pixmaps + iconCount + videos);
    EXPECT_TRUE(model.resourceIcons.isEmpty());
    EXPECT_TRUE(model.resourceIconsSmall.isEmpty());
    // Handles only: nothing was read.
    EXPECT_EQ(services.resources->m_getCalls, 0);

    // The click is the button effect; the won and lost music plays once.
    const auto& box = services.musicBox;
    // The size is asserted, not merely expected, because the lines below index into the list.
    ASSERT_EQ(box.m_effects.size(), 1u);
    EXPECT_EQ(box.m_effects[0].preset, Sound::IMusicBox::EffectSettings::Preset::Button);
    EXPECT_EQ(box.m_effects[0].resourceId, "");
    EXPECT_FALSE(box.m_effects[0].loop);
    EXPECT_EQ(box.m_effects[0].fadeIn + box.m_effects[0].fadeOut + box.m_effects[0].duration + box.m_effects[0].delay, 0);
    // Effects and music share this list, in the order they were prepared: the click first, then
    // the victory music, then the defeat music. The pointer comparisons below rely on that order,
    // so preparing them in another sequence in the model breaks this test.
    ASSERT_EQ(box.m_prepared.size(), 3u);
    EXPECT_EQ(model.clickSound, box.m_prepared[0]);
    ASSERT_EQ(box.m_music.size(), 2u);
    EXPECT_EQ(box.m_music[0].preset, Preset::Win);
    EXPECT_EQ(box.m_music[1].preset, Preset::Lose);
    EXPECT_FALSE(box.m_music[0].loop);
    EXPECT_FALSE(box.m_music[1].loop);
    EXPECT_EQ(box.m_music[0].resourceId, "");
    EXPECT_EQ(model.victory.music, box.m_prepared[1]);
    EXPECT_EQ(model.defeat.music, box.m_prepared[2]);
}

// A null music box is allowed: the three sound pointers stay null, while the movies are still
// requested.
TEST_F(UiCommonModelTest, WithoutMusicBoxTheSoundsStayEmpty)
{
    // This second model shares the recorder with the fixture's model, so the request list now
    // holds both sets. The test therefore looks at handles and not at counts.
    const UiCommonModel silent(nullptr, &graphics, nullptr);
    EXPECT_EQ(silent.clickSound, nullptr);
    EXPECT_EQ(silent.victory.music, nullptr);
    EXPECT_EQ(silent.defeat.music, nullptr);
    EXPECT_EQ(RecordingGraphicsLibrary::idOf(silent.victory.movie), "win3");
}

TEST_F(UiCommonModelTest, CommonStrings)
{
    using S = UiCommonModel::UIString;
    EXPECT_EQ(model.getCommonString(S::Close), "Close");
    EXPECT_EQ(model.getCommonString(S::Cancel), "Cancel");
    // Values outside the known strings must give an empty result instead of failing, above the
    // range as well as below it.
    EXPECT_EQ(model.getCommonString(S(2)), QString());
    EXPECT_EQ(model.getCommonString(S(-1)), QString());
    // Holds only if the class has its own Q_OBJECT macro; without it the meta object would be that
    // of a base class.
    EXPECT_STREQ(model.metaObject()->className(), "Zarovia::Gui::UiCommonModel");
}

// Expected order of the lines: creatures, skill, artifacts, raised minimum, chance, neutralized. A
// source with bonus 0 gives no line. The chance is a percentage with one decimal, so 1/12 reads
// 8.3% and 1/24 reads 4.2%. Its wording follows the sign of the total after any raise: -1 lifted
// to +1 is reported as positive luck.
TEST_F(UiCommonModelTest, LuckDescriptionLines)
{
    struct Case {
        const char*       name;
        Core::LuckDetails details;
        QStringList       lines;
    };
    // The values go in by position, and five of them are plain integers, so a reordered structure
    // would still compile and only the expectations would notice.
    const auto luck = [](int creatures, int skill, int artifacts, int total, int minimal, Core::BonusRatio chance) {
        return Core::LuckDetails{creatures, skill, artifacts, total, minimal, chance};
    };
    // The default ratio is expected to print as 0.0%. Next to a total other than zero it also
    // brings the neutralized line; with a total of 0 neither line appears.
    const Core::BonusRatio none;
    // The total is passed in and need not be the sum of the bonuses, as the row with three zeros
    // and a total of -1 shows. A minimum of -99 lies below every total here and raises nothing.
    // With a minimum of 0, a total of -2 and a ratio of 1/12 give neither a minimum line nor a
    // chance line.
    const Case             cases[] = {
                    {"nothing", luck(0, 0, 0, 0, -99, none), {"No modificators"}},
                    {"artifacts", luck(0, 0, 2, 2, -99, {1, 12}), {"Artifacts: +2", "Chance of positive luck: 8.3%"}},
                    {"every source", luck(1, 1, 1, 3, -99, {1, 4}),
                        {"Creatures present who adds luck: +1", "Luck skill bonus: +1", "Artifacts: +1", "Chance of positive luck: 25.0%"}},
                    {"raised to the minimum", luck(0, 0, 0, -1, 1, {1, 24}),
                        {"Creature minimal luck is +1, increasing total luck from -1 to +1", "Chance of positive luck: 4.2%"}},
                    {"minimum 0 is no minimum", luck(0, 0, 0, -2, 0, {1, 12}), {"No modificators"}},
                    {"neutralized", luck(0, 1, 0, 1, -99, none),
                        {"Luck skill bonus: +1", "Chance of positive luck: 0.0%", "Positive luck was neutralized by artifact or terrain"}},
                    // Negative bonuses show their own sign.
                    {"negative", luck(-1, -2, -1, -4, -99, {1, 6}),
                        {"Creatures present who adds luck: -1", "Luck skill bonus: -2", "Artifacts: -1", "Chance of negative luck: 16.7%"}},
                    {"negative neutralized", luck(0, 0, -1, -1, -99, none),
                        {"Artifacts: -1", "Chance of negative luck: 0.0%", "Negative luck was neutralized by artifact or terrain"}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run names all failing rows.
    for (const Case& c : cases)
        EXPECT_EQ(model.getLuckDescription(c.details), c.lines) << c.name;
}

// Works like the luck test, with the undead and faction lines placed before the creatures. The
// faction count in the text is one more than extraFactions: 2 extra factions read as "3 different
// factions", with the bonus taken from factionsBonus. An unaffected creature gets a single line
// and no chance.
TEST_F(UiCommonModelTest, MoraleDescriptionLines)
{
    struct Case {
        const char*         name;
        Core::MoraleDetails details;
        QStringList         lines;
    };
    const auto morale = [](int undead, int extraFactions, int factionsBonus, int creatures, int leadership, int artifacts,
                            bool unaffected, int total, int minimal, Core::BonusRatio chance) {
        return Core::MoraleDetails{
            undead, extraFactions, factionsBonus, creatures, leadership, artifacts, unaffected, total, minimal, chance};
    };
    const Core::BonusRatio none;
    // One extra faction carries a bonus of 0 and so gives no line. In the row with undead and
    // every bonus the parts add up to the total: -1 + 1 + 1 + 2 + 1 = 4.
    const Case             cases[] = {
                    {"nothing", morale(0, 0, 0, 0, 0, 0, false, 0, -99, none), {"No modificators"}},
                    {"one faction", morale(0, 0, 1, 0, 0, 0, false, 1, -99, {1, 24}),
                        {"All army within same faction: +1", "Chance of positive morale: 4.2%"}},
                    {"two factions give no line", morale(0, 1, 0, 0, 0, 0, false, 0, -99, none), {"No modificators"}},
                    {"three factions", morale(0, 2, -1, 0, 0, 0, false, -1, -99, {1, 12}),
                        {"Army has 3 different factions: -1", "Chance of negative morale: 8.3%"}},
                    {"undead and every bonus", morale(-1, 0, 1, 1, 2, 1, false, 4, -99, {1, 3}),
                        {"Army has undead: -1", "All army within same faction: +1", "Creatures present who adds morale: +1",
                            "Leadership bonus: +2", "Artifacts: +1", "Chance of positive morale: 33.3%"}},
                    {"unaffected", morale(0, 0, 0, 0, 0, 0, true, 0, -99, none), {"Creature is unaffected by morale"}},
                    {"raised to the minimum", morale(0, 0, 0, 0, 0, 0, false, -2, 1, none),
                        {"Creature minimal morale is +1, increasing total morale from -2 to +1", "Chance of positive morale: 0.0%",
                            "Positive morale was neutralized by artifact or terrain"}},
                    // Negative bonuses show their own sign.
                    {"negative", morale(0, 0, 0, -1, -1, -2, false, -4, -99, none),
                        {"Creatures present who adds morale: -1", "Leadership bonus: -1", "Artifacts: -2", "Chance of negative morale: 0.0%",
                            "Negative morale was neutralized by artifact or terrain"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.getMoraleDescription(c.details), c.lines) << c.name;
}
