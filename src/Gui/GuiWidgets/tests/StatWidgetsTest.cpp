/*
 * Checks the hero stat widgets against sprites whose frames are single flat colours, so that the
 * colour of one pixel tells which frame was drawn. The fixture registers these sprites and
 * rebuilds its services before a test creates widgets from them. Display settings are changed in
 * place, and the label tests do so before they construct the labels concerned. Expectations read
 * the pixmap, the size and the dynamic properties that carry hover and popup help. The skills grid
 * test also fills one grid from two estimated heroes in turn and sends mouse events to its cells.
 */
#include "DarkFrame.hpp"
#include "GeneralPopupDialog.hpp"
#include "HoverHelper.hpp"
#include "PrimaryStatsWidget.hpp"
#include "RichTextTemplates.hpp"
#include "RngLabel.hpp"
#include "SkillsGridWidget.hpp"

#include "EstimatedArmy.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiSkill.hpp"
#include "PixmapFit.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "Records/LibrarySecondarySkill.hpp"
#include "Rules/RngDetails.hpp"
#include "Values/HeroPrimaryParams.hpp"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::frameColor;
using Testing::pixelColor;

namespace {

// The icon sprites of the luck and morale values and of the primary stats, one colour per frame.
class StatWidgetsTest : public ::testing::Test {
protected:
    // The sprites go into the pack first and rebuild() comes last, so that the services are built
    // with the pictures already there.
    StatWidgetsTest()
    {
        Testing::SpritePack& pack = services.services.pack;
        // Seven frames stand for the values -3 to 3, so a value v is expected at frame v + 3: -3
        // at frame 0, 0 at frame 3 and 3 at frame 6.
        for (const char* sprite : {"ilck42", "imrl42"})
            pack.addSprite(sprite, {40, 30}, {{0, Testing::coloredFrames(7, {40, 30})}});
        // The larger pair repeats the same seven colours, which lets a test check a label's icon
        // and its popup picture with one frame number.
        for (const char* sprite : {"ilck82", "imrl82"})
            pack.addSprite(sprite, {80, 60}, {{0, Testing::coloredFrames(7, {80, 60})}});
        // Six frames, since the primary stats reach up to frame 5 here: the intelligence icon is
        // expected there.
        pack.addSprite("pskil42", {42, 42}, {{0, Testing::coloredFrames(6, {42, 42})}});
        pack.addSprite("pskill", {82, 93}, {{0, Testing::coloredFrames(6, {82, 93})}});
        services.rebuild();
    }

    // Writes straight into the settings. The tests call it before they construct a label, so none
    // of them relies on an existing label noticing a change.
    void setUi(bool displayAbs, bool clampAbs)
    {
        services.services.settings.m_data.ui.displayAbsMoraleLuck = displayAbs;
        services.services.settings.m_data.ui.clampAbsMoraleLuck   = clampAbs;
    }

    // googletest builds a new fixture for each test, so settings changed in one test do not reach
    // the next.
    Testing::ProviderTestServices services;
};

// valueText is called on the class, without a label or services. The rows show the clamp applied
// before the text is formed: 5 becomes 3 and then "+3", -5 becomes "-3", while 0 gets no sign.
TEST(RngLabel, TheNumberIsClampedOnRequestAndSignedWhenPositive)
{
    struct Case {
        int         value;
        bool        clamp;
        const char* text;
    };
    const Case cases[] = {
        {5, true, "+3"},
        {5, false, "+5"},
        {3, true, "+3"},
        {1, false, "+1"},
        {0, true, "0"},
        {0, false, "0"},
        {-2, true, "-2"},
        {-5, true, "-3"},
        {-5, false, "-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RngLabel::valueText(c.value, c.clamp), c.text) << c.value << " " << c.clamp;
}

// Runs the same table through the luck and the morale label. Their sprites have equal sizes and
// colours, so one set of expectations serves both.
TEST_F(StatWidgetsTest, TheLabelShowsTheIconOfTheClampedValueWithTheNumberAtItsRight)
{
    struct Case {
        bool displayAbs;
        bool clampAbs;
        int  value;
    };
    // The last row turns clamping off and still expects the icon at the end of its range: the
    // setting concerns the number, while the icon has no frame beyond -3 and 3.
    const Case cases[] = {
        {true, true, 5},
        {true, false, 5},
        {true, true, 0},
        {true, true, -2},
        {false, true, 5},
        {false, false, -7},
    };
    for (const bool luck : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << luck << " " << c.displayAbs << c.clampAbs << " " << c.value);
            setUi(c.displayAbs, c.clampAbs);
            // Held by the common base so that the checks below are written once. Deleting through
            // it is fine because QObject has a virtual destructor.
            std::unique_ptr<RngLabel> label;
            if (luck)
                label = std::make_unique<LuckLabel>(services.get(), nullptr);
            else
                label = std::make_unique<MoraleLabel>(services.get(), nullptr);
            label->setValue(c.value);
            // The label keeps the value it was given: 5 is read back as 5 although its icon is the
            // one of 3.
            EXPECT_EQ(label->value(), c.value);

            // The expected frame: 5 is clamped to 3 and gives 6, -2 gives 1, -7 is clamped to -3
            // and gives 0.
            const int    icon  = std::clamp(c.value, -3, 3) + 3;
            const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
            // The 40 pixels of the icon plus 20 for the number. This must hold before the pixel
            // loop below, which reads columns up to 59. The label itself is 4 pixels larger each
            // way, 2 for the frame on each side.
            ASSERT_EQ(image.size(), QSize(60, 30));
            EXPECT_EQ(label->size(), QSize(64, 34));
            EXPECT_EQ(image.pixelColor(0, 0), frameColor(icon));
            EXPECT_EQ(pixelColor(label->property("popupPixmap").value<QPixmap>()), frameColor(icon));

            // The 20 added pixels are transparent unless the number is drawn there, white with a
            // black outline.
            int white = 0, black = 0, other = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 40; x < 60; ++x) {
                    const QColor color = image.pixelColor(x, y);
                    // Only fully transparent pixels are skipped. A half-transparent edge pixel of
                    // the text is counted, as a rule under other.
                    if (color.alpha() == 0)
                        continue;
                    if (color == Qt::white)
                        ++white;
                    else if (color == Qt::black)
                        ++black;
                    else
                        ++other;
                }
            // Blended pixels depend on the font rendering, so a shown number is judged by its pure
            // white and black pixels alone.
            if (c.displayAbs) {
                EXPECT_GT(white, 0);
                EXPECT_GT(black, 0);
            } else {
                // With the number switched off even a faint trace of text fails, which is why
                // other is part of the sum.
                EXPECT_EQ(white + black + other, 0);
            }
        }
    }
}

// Pixels of two pictures of one size whose channels differ by more than the antialiasing of text
// may (the first text a process draws can come out a shade apart from later ones).
int differingPixels(const QLabel& a, const QLabel& b)
{
    // One common format makes the channels comparable. In premultiplied form a fully transparent
    // pixel has zero in its colour channels too, so colour hidden behind zero alpha does not count
    // as a difference.
    const QImage first  = a.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage second = b.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // -1 fails both kinds of check made on the result, the one for 0 and the one for more than 10.
    if (first.size() != second.size())
        return -1;
    int count = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y), q = second.pixel(x, y);
            // The largest difference among the four channels decides, so a pixel counts once
            // however many channels differ.
            const int  delta = std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                 std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            // A difference of 16 is still tolerated, 17 is counted.
            count += delta > 16 ? 1 : 0;
        }
    return count;
}

// Both 5 and 3 use the icon of frame 6, so what differs between two of these pictures comes from
// the number drawn beside it.
TEST_F(StatWidgetsTest, TheClampedNumberIsTheNumberOfTheClampedValue)
{
    setUi(true, true);
    LuckLabel five(services.get(), nullptr), three(services.get(), nullptr);
    five.setValue(5);
    three.setValue(3);
    EXPECT_EQ(differingPixels(five, three), 0);
    // A new label is made after the setting changes. The label of 3 can stay as the reference,
    // since 3 reads "+3" with or without clamping.
    setUi(true, false);
    LuckLabel unclamped(services.get(), nullptr);
    unclamped.setValue(5);
    EXPECT_GT(differingPixels(unclamped, three), 10);
}

// A missing icon is a tile with the name of what it shows; the luck and morale figures are drawn on
// it whether or not the setting asks for them, since the tile cannot show the value as the icon does.
TEST_F(StatWidgetsTest, WithoutPicturesTheIconsAreNamedTilesAndTheNumberStillShows)
{
    // Used in place of the fixture's services, which do have the sprites.
    Testing::ProviderTestServices bare; // no sprites at all
    // A tile whose name is a single space, as the reference for the stat icons further down: a
    // tile with a real name has to differ from it.
    const QImage                  blank = pictureOrName(QPixmap(), " ", PictureSize::statIcon).toImage();
    for (const bool displayAbs : {true, false}) {
        SCOPED_TRACE(displayAbs);
        bare.services.settings.m_data.ui.displayAbsMoraleLuck = displayAbs;
        LuckLabel                               luck(bare.get(), nullptr);
        MoraleLabel                             morale(bare.get(), nullptr);
        const std::pair<RngLabel*, const char*> labels[] = {{&luck, "Luck"}, {&morale, "Morale"}};
        for (const auto& [label, name] : labels) {
            label->setValue(-1);
            // QImage compares unequal when the formats differ, so both sides are brought to one
            // format first.
            const QImage image = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGBA8888);
            // A tile of 42 x 42 and the same 20 pixels for the number as beside a real icon.
            ASSERT_EQ(image.size(), QSize(62, 42));
            // The tile names it, and the number stands beside it.
            EXPECT_EQ(image.copy(0, 0, 42, 42),
                pictureOrName(QPixmap(), name, PictureSize::statIcon).toImage().convertToFormat(QImage::Format_RGBA8888));
            // One pure white pixel right of the tile is enough to show that the "-1" was drawn.
            bool white = false;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 42; x < image.width(); ++x)
                    white = white || image.pixelColor(x, y) == Qt::white;
            EXPECT_TRUE(white);
            // The tile stands in on the label only; the popup gets no picture.
            EXPECT_TRUE(label->property("popupPixmap").value<QPixmap>().isNull());
        }
    }

    PrimaryStatsWidget               stats(bare.get(), nullptr);
    const QList<DarkFrameLabelIcon*> icons = Testing::childrenOfType<DarkFrameLabelIcon>(&stats);
    ASSERT_EQ(icons.size(), 4);
    for (DarkFrameLabelIcon* icon : icons) {
        const QImage tile = icon->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(tile.size(), PictureSize::statIcon);
        // Converted to the format of blank, because a mere difference of format would make the
        // images unequal and the check would pass for the wrong reason.
        EXPECT_NE(tile.convertToFormat(blank.format()), blank);
        // The 42 pixels of the tile and 2 pixels of frame on each side.
        EXPECT_EQ(icon->size(), QSize(46, 46));
    }
}

// The value and the details are set independently and need not agree. Title and text follow the
// sign of the value, while the list of modifiers follows the details: morale -3 is still titled
// negative although its details total 2.
TEST_F(StatWidgetsTest, DetailsStartWithTheTitleOfTheValuesSign)
{
    struct Case {
        bool        luck;
        int         value;
        const char* title;
        const char* text;
        const char* hover;
    };
    const Case cases[] = {
        {true, 2, "{Positive luck}", "Positive luck give you chance to have extra base damage", "Show details about luck"},
        {true, 0, "{Neutral luck}", "Neutral luck give no special effects", "Show details about luck"},
        {true, -1, "{Negative luck}", "Negative luck give you chance to have reduced overall damage", "Show details about luck"},
        {false, 1, "{Positive morale}", "Positive morale give you chance to have extra move in a battle",
            "Show details about morale"},
        {false, 0, "{Neutral morale}", "Neutral morale give no special effects", "Show details about morale"},
        {false, -3, "{Negative morale}", "Negative morale give you chance to skip one move in a battle",
            "Show details about morale"},
    };
    Core::LuckDetails luckDetails;
    luckDetails.artifacts = 1;
    luckDetails.total     = 1;
    Core::MoraleDetails moraleDetails;
    moraleDetails.leadership = 2;
    moraleDetails.total      = 2;
    // The expected modifier lines come from the model itself, so their wording is not repeated
    // here.
    const UiCommonModel* ui  = services.get()->ui();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QStringList modifiers;
        QString     descr, modifiersTitle;
        if (c.luck) {
            LuckLabel label(services.get(), nullptr);
            // The value goes in before the details, and the description is read after both.
            label.setValue(c.value);
            label.setDetails(luckDetails);
            descr          = label.property("popupDescr").toString();
            modifiers      = ui->getLuckDescription(luckDetails);
            modifiersTitle = "{Current luck modificators}";
            EXPECT_EQ(label.property("hoverName"), QVariant(c.hover));
            EXPECT_EQ(label.property("popupAllowModal"), QVariant(true));
        } else {
            MoraleLabel label(services.get(), nullptr);
            label.setValue(c.value);
            label.setDetails(moraleDetails);
            descr          = label.property("popupDescr").toString();
            modifiers      = ui->getMoraleDescription(moraleDetails);
            modifiersTitle = "{Current morale modificators}";
            EXPECT_EQ(label.property("hoverName"), QVariant(c.hover));
        }
        // With an empty list the comparison below would say nothing about the modifiers.
        ASSERT_FALSE(modifiers.isEmpty());
        // The empty strings become blank lines once joined: one between the title and the text,
        // two before the heading of the modifiers.
        EXPECT_EQ(descr, (QStringList{c.title, "", c.text, "", "", modifiersTitle} + modifiers).join("<br>"));
    }
}

TEST_F(StatWidgetsTest, PrimaryStatsShowNamesIconsAndValuesWithTheirHelp)
{
    // Declared before its children, which live on the stack too: they are destroyed first and
    // detach themselves, so the window does not try to delete them.
    QWidget            window;
    QLabel             hoverLine(&window);
    PrimaryStatsWidget widget(services.get(), &window);
    widget.setHoverLabel(&hoverLine);
    Core::HeroPrimaryParams params;
    // The four values differ from one another, because the loop below finds a value's label by its
    // text.
    params.ad    = {7, 3};
    params.magic = {2, 11};
    widget.setParams(params);

    const char* names[]  = {"Attack", "Defense", "Spell Power", "Intelligence"};
    const int   values[] = {7, 3, 2, 11};
    // The frame of "pskil42" per stat: intelligence and mana sit in each other's frame.
    const int                        mediumFrames[] = {0, 1, 2, 5};
    const UiCommonModel*             ui             = services.get()->ui();
    const QList<DarkFrameLabelIcon*> icons          = Testing::childrenOfType<DarkFrameLabelIcon>(&widget);
    ASSERT_EQ(icons.size(), 4);
    // i is at once the column, the index into the tables and the number cast to
    // HeroPrimaryParamType, so these have to keep one order.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        QLabel* name  = nullptr;
        QLabel* value = nullptr;
        for (QLabel* label : widget.findChildren<QLabel*>()) {
            if (label->text() == names[i])
                name = label;
            if (label->text() == QString::number(values[i]))
                value = label;
        }
        // Both pointers are dereferenced below, so a label that was not found has to end the test
        // here.
        ASSERT_NE(name, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(name->property("hoverName"), QVariant(QString(names[i]) + ". Show information"));
        // The popup moves 70 pixels to the right per stat: 40, 110, 180 and 250.
        EXPECT_EQ(name->property("popupOffset"), QVariant(QPoint(40 + 70 * i, 90)));
        EXPECT_EQ(name->property("popupOffsetAnchorHor"), QVariant("center"));
        EXPECT_EQ(name->property("popupAllowModal"), QVariant(true));
        EXPECT_EQ(name->property("popupBottom"), QVariant(QString::number(values[i]) + " " + names[i]));
        EXPECT_EQ(name->property("popupDescr"), QVariant(ui->primaryStats.value(Core::HeroPrimaryParamType(i)).descr));
        // The popup picture uses the stat's own index, so intelligence is at frame 3 here and at
        // frame 5 in its icon below.
        EXPECT_EQ(pixelColor(name->property("popupPixmap").value<QPixmap>()), frameColor(i));
        EXPECT_EQ(name->alignment(), Qt::AlignCenter);
        EXPECT_EQ(value->alignment(), Qt::AlignCenter);

        EXPECT_EQ(pixelColor(icons[i]->pixmap(Qt::ReturnByValue)), frameColor(mediumFrames[i]));
        EXPECT_EQ(icons[i]->size(), QSize(46, 46));
        // The icon shows its name's help.
        Testing::sendHover(icons[i], QEvent::HoverEnter);
        // The pointer entered the icon, yet the text and the hovered state are those of the name
        // label.
        EXPECT_EQ(hoverLine.text(), name->property("hoverName").toString());
        EXPECT_EQ(name->property("isHovered"), QVariant(true));
        // Ends the hover before the next stat is tried.
        Testing::sendHover(icons[i], QEvent::HoverLeave);
    }
}

// An estimated hero of the shipped database with the skills of the ids, at levels 0, 1, 2, 0 ...
struct SkilledHero {
    // gui is given the address of army, so army has to be declared first: members are initialised
    // in the order of their declaration.
    SkilledHero(const Testing::ProviderTestServices& services, const std::vector<std::string>& skillIds)
        : army(Testing::estimatedArmy(services.database, "sod.hero.adela"))
        , gui(services.get()->units(), services.get()->heroes(), &army)
    {
        // Drops the skills the estimate came with, so that the list matches the ids given.
        army.hero.secSkills.clear();
        for (size_t i = 0; i < skillIds.size(); ++i) {
            // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot
            // be used in a constructor.
            const auto* skill = services.database->secSkills()->find(skillIds[i]);
            EXPECT_NE(skill, nullptr) << skillIds[i];
            army.hero.secSkills.push_back({skill, int(i % 3)});
        }
        // Comes after the list is complete, so that the models are made for the replaced skills.
        gui.getHero()->createSkillsModelsIfNeeded(services.get()->skills());
    }

    Core::AdventureArmy army;
    GuiAdventureArmy    gui;
};

// One more than the grid has cells. Mysticism is last and therefore the one left out; the first
// three get the levels 0, 1 and 2.
const std::vector<std::string> s_nineSkills = {"sod.skill.wisdom", "sod.skill.archery", "sod.skill.logistics",
    "sod.skill.leadership", "sod.skill.luck", "sod.skill.air_magic", "sod.skill.fire_magic", "sod.skill.scouting",
    "sod.skill.mysticism"};

// Fills the grid with nine skills and then with three, so that cells 3 to 7 have contents to lose
// when they are checked for being empty.
TEST_F(StatWidgetsTest, TheSkillsGridFillsOneCellPerSkillAndEmptiesTheRest)
{
    QWidget          window;
    QLabel           hoverLine(&window);
    SkillsGridWidget grid(services.get(), &window);
    grid.setHoverLabel(&hoverLine);
    window.move(300, 200);
    window.resize(400, 300);
    window.show();

    // Cell k: its icon, then its text label, in creation order.
    const QList<DarkFrameLabelIcon*> icons = Testing::childrenOfType<DarkFrameLabelIcon>(&grid);
    QList<DarkFrameLabel*>           texts;
    // The icons turn up among the DarkFrameLabel children as well, so they are filtered out to
    // leave the text labels.
    for (DarkFrameLabel* label : Testing::childrenOfType<DarkFrameLabel>(&grid))
        if (!dynamic_cast<DarkFrameLabelIcon*>(label))
            texts.append(label);
    ASSERT_EQ(icons.size(), 8);
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[0]->property("popupOffset"), QVariant(QPoint(290, 0)));
    EXPECT_EQ(texts[0]->property("popupOffsetAnchorVert"), QVariant("center"));
    // Two cells per row, the first row on top.
    EXPECT_LT(texts[0]->mapTo(&grid, QPoint()).x(), texts[1]->mapTo(&grid, QPoint()).x());
    EXPECT_EQ(texts[0]->mapTo(&grid, QPoint()).y(), texts[1]->mapTo(&grid, QPoint()).y());
    EXPECT_LT(texts[1]->mapTo(&grid, QPoint()).y(), texts[2]->mapTo(&grid, QPoint()).y());

    SkilledHero nine(services, s_nineSkills);
    {
        // The capture lasts for this block, so the message has to come from this one call.
        Testing::LogCapture log;
        grid.setParams(nine.gui.getHero());
        EXPECT_TRUE(log.contains(Kestrum::LogLevel::Warning, "9 secondary skills, 8 are shown; not shown: sod.skill.mysticism"));
    }
    // Every text cell is filled at this point, which gives the later checks of emptied cells their
    // meaning.
    for (DarkFrameLabel* text : texts)
        EXPECT_TRUE(text->property("hoverName").isValid());

    SkilledHero three(services, std::vector<std::string>(s_nineSkills.begin(), s_nineSkills.begin() + 3));
    // The same grid is filled again without being cleared in between.
    grid.setParams(three.gui.getHero());
    const char* levels[] = {"Basic", "Advanced", "Expert"};
    for (int cell = 0; cell < 3; ++cell) {
        SCOPED_TRACE(cell);
        const GuiSkill* skill = services.get()->skills()->find(s_nineSkills[size_t(cell)]);
        ASSERT_NE(skill, nullptr);
        const QString text = twoLineTemplate.arg(levels[cell], skill->getName(-1));
        EXPECT_EQ(texts[cell]->text(), text);
        EXPECT_EQ(texts[cell]->property("hoverName"), QVariant("Show information about skill: " + skill->getName(-1)));
        // The cell number serves as the level here, because the skills at 0, 1 and 2 were given
        // just those levels.
        EXPECT_EQ(texts[cell]->property("popupDescr"), QVariant(skill->getDescription(cell)));
        EXPECT_EQ(texts[cell]->property("popupBottom"), QVariant(text));
        EXPECT_EQ(texts[cell]->property("popupAllowModal"), QVariant(true));
        // Rules out that the comparison above matched two empty texts.
        EXPECT_FALSE(skill->getDescription(cell).isEmpty());
    }
    for (int cell = 3; cell < 8; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(texts[cell]->text(), "");
        EXPECT_TRUE(icons[cell]->pixmap(Qt::ReturnByValue).isNull());
        // An invalid QVariant means that the property is not set at all, which is stricter than an
        // empty text.
        for (const char* name : {"hoverName", "popupDescr", "popupPixmap", "popupBottom"})
            EXPECT_FALSE(texts[cell]->property(name).isValid()) << name;
        // An emptied cell keeps its place, so the grid does not shrink with the number of skills.
        EXPECT_EQ(icons[cell]->size(), QSize(48, 48));
    }

    // A filled cell (or its icon) opens its popup; an emptied one opens nothing and keeps the click.
    Testing::EventCounter emptied(texts[5]);
    QTest::mousePress(icons[1], Qt::RightButton);
    // Checked while the right button is still down, between the press and the release.
    EXPECT_EQ(window.findChildren<GeneralPopupDialog*>().size(), 1);
    QTest::mouseRelease(icons[1], Qt::RightButton);
    Testing::sendHover(icons[2], QEvent::HoverEnter);
    EXPECT_EQ(hoverLine.text(), texts[2]->property("hoverName").toString());

    QTest::mousePress(texts[5], Qt::RightButton);
    QTest::mouseRelease(texts[5], Qt::RightButton);
    // The counter watches the emptied label itself and saw the press reach it.
    EXPECT_EQ(emptied.count(QEvent::MouseButtonPress), 1);
    // Deferred deletions wait for an event loop, which does not run here. Delivering them now
    // removes the dialog of the first press, so the final check covers both that one and the click
    // on the empty cell.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<GeneralPopupDialog*>().isEmpty());
}

}
