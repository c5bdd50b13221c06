// The result dialog's casualties rows and presentation, and the hero panel's values.

#include "BattleResultDialog.hpp"
#include "FlatButton.hpp"
#include "HeroInfoWidget.hpp"

#include "BattleViewFixture.hpp"
#include "PaintRecorder.hpp"
#include "QtTestUtils.hpp"

#include "Battle/BattleHero.hpp"
#include "Records/LibraryHero.hpp"
#include "UiCommonModel.hpp"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;
using namespace Zarovia::Testing;

namespace {

QPixmap portrait(QColor colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return pixmap;
}

struct Painted {
    std::vector<PaintRecorder::DrawnPicture> pictures;
    std::vector<PaintRecorder::DrawnText>    texts;
};

// The casualties widget painted 400 pixels wide.
Painted paintCasualties(const CasualtiesWidget::Casualties& casualties)
{
    CasualtiesWidget widget(nullptr);
    widget.resize(400, 60);
    widget.setCasualties(casualties);
    PaintRecorder recorder(QSize(400, 60));
    widget.render(&recorder);
    return {recorder.pictures, recorder.texts};
}

}

// No losses: "None" centred; losses: portraits 42 apart, centred, counts centred under them in
// white or red; a count wider than 32 pixels widens every gap by the excess.
TEST(BattleResultDialog, CasualtiesLayout)
{
    const Painted none = paintCasualties({});
    ASSERT_EQ(none.texts.size(), 1u);
    EXPECT_EQ(none.texts[0].text, "None");
    EXPECT_TRUE(none.pictures.empty());

    const Painted three =
        paintCasualties({{portrait(Qt::red), 5, false}, {portrait(Qt::green), 12, true}, {portrait(Qt::blue), 100, false}});
    ASSERT_EQ(three.pictures.size(), 3u);
    // W = 399: 199 - (2 * 10 + 3 * 32) / 2 = 141.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(three.pictures[size_t(i)].target.left(), 141 + 42 * i) << i;
        EXPECT_EQ(three.pictures[size_t(i)].target.top(), 3) << i;
    }
    ASSERT_EQ(three.texts.size(), 3u);
    EXPECT_EQ(three.texts[1].text, "12");
    EXPECT_EQ(three.texts[1].pixelSize, 12);
    EXPECT_EQ(three.texts[1].pen, QColor(Qt::red));
    EXPECT_EQ(three.texts[0].pen, QColor(Qt::white));

    // A count 33 pixels or more wide: the gap grows by the excess and the row stays centred.
    const Painted wide = paintCasualties({{portrait(Qt::red), 1, false}, {portrait(Qt::green), 123456789, false}});
    QFont         font;
    font.setPixelSize(12);
    const int textWidth = QFontMetrics(font).horizontalAdvance("123456789");
    ASSERT_GT(textWidth, 32);
    const int extra = textWidth - 32;
    ASSERT_EQ(wide.pictures.size(), 2u);
    const int first = 199 - ((extra + 10) + 2 * 32) / 2;
    EXPECT_EQ(wide.pictures[0].target.left(), first);
    EXPECT_EQ(wide.pictures[1].target.left(), first + extra + 42);
}

// The counts stand under the strip, on the dialog's own brown: each on a dark plate of its own, so
// that a red count reads as well as a white one.
TEST(BattleResultDialog, CountsStandOnDarkPlates)
{
    CasualtiesWidget widget(nullptr);
    widget.resize(400, 60);
    widget.setCasualties({{portrait(Qt::blue), 36, true}, {portrait(Qt::blue), 7, false}});
    const QColor brown(110, 75, 40);
    QImage       image(400, 60, QImage::Format_ARGB32);
    image.fill(brown);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const Painted painted = paintCasualties(widget.casualties());
    ASSERT_EQ(painted.texts.size(), 2u);
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    for (const PaintRecorder::DrawnText& text : painted.texts) {
        SCOPED_TRACE(text.text.toStdString());
        const QRect glyphs = metrics.tightBoundingRect(text.text).translated(text.origin.toPoint());
        ASSERT_LE(glyphs.bottom() + 2, 59) << "inside the widget";
        int ink = 0, onBrown = 0;
        for (int y = glyphs.top() - 1; y <= glyphs.bottom() + 1; ++y)
            for (int x = glyphs.left() - 2; x <= glyphs.right() + 2; ++x) {
                const QColor c = image.pixelColor(x, y);
                onBrown += c == brown;
                ink += text.pen == QColor(Qt::red) ? (c.red() > 150 && c.green() < 80) : (c.lightness() > 150);
            }
        EXPECT_EQ(onBrown, 0);
        EXPECT_GT(ink, 5);
        for (const QPoint corner : {glyphs.topLeft() - QPoint(2, 1), glyphs.bottomRight() + QPoint(2, 1)})
            EXPECT_LT(image.pixelColor(corner).lightness(), 50);
    }
}

// The outcome labels follow the sides, the presentation follows goodResult; without a movie
// resource the movie area stays empty and the music still plays on show.
TEST(BattleResultDialog, OutcomeAndPresentation)
{
    BattleViewFixture f;
    for (const bool good : {true, false}) {
        BattleResultDialog             dialog(f.provider(), nullptr);
        BattleResultDialog::ResultInfo info;
        info.sides[0]   = {"Orrin", portrait(Qt::blue), true, {}};
        info.sides[1]   = {"Sandro", portrait(Qt::darkMagenta), false, {{portrait(Qt::red), 4, true}}};
        info.mainText   = "The battle is over.";
        info.goodResult = good;
        dialog.setResultInfo(info);
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts.append(label->text());
        for (const char* text : {"Winner", "Loser", "Orrin", "Sandro", "The battle is over.", "Save battle results?"})
            EXPECT_TRUE(texts.contains(text)) << text;
        using Preset     = Sound::IMusicBox::MusicSettings::Preset;
        const auto plays = [&f](Preset preset) {
            int count = 0;
            for (const auto& sound : f.musicBox().m_prepared)
                count += sound->m_isMusic && sound->m_music.preset == preset ? sound->m_plays : 0;
            return count;
        };
        const int wins = plays(Preset::Win), losses = plays(Preset::Lose);
        dialog.show();
        // No text is cut: every label is at least as high as its text asks.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        EXPECT_EQ(plays(Preset::Win), wins + (good ? 1 : 0));
        EXPECT_EQ(plays(Preset::Lose), losses + (good ? 0 : 1));
        dialog.hide();
    }
}

// Without pictures (the test pack has none of the buttons) OK and Cancel show their texts; Return
// keeps the results as OK does, whichever button has the focus, and Escape does not.
TEST(BattleResultDialog, ReturnAndOkKeepTheResultsCancelAndEscapeDoNot)
{
    BattleViewFixture f;
    struct Case {
        const char* name;
        bool        focusCancel;
        int         key; // 0: click the button
        bool        clickOk;
        int         result;
    };
    const Case cases[] = {
        {"OK", false, 0, true, QDialog::Accepted},
        {"Cancel", false, 0, false, QDialog::Rejected},
        {"Return", false, Qt::Key_Return, false, QDialog::Accepted},
        {"Return on Cancel", true, Qt::Key_Return, false, QDialog::Accepted},
        {"Enter", false, Qt::Key_Enter, false, QDialog::Accepted},
        {"Escape", false, Qt::Key_Escape, false, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        BattleResultDialog             dialog(f.provider(), nullptr);
        BattleResultDialog::ResultInfo info;
        info.sides[0] = {"Orrin", portrait(Qt::blue), true, {}};
        info.sides[1] = {"Sandro", portrait(Qt::darkMagenta), false, {}};
        dialog.setResultInfo(info);
        FlatButton *ok = nullptr, *cancel = nullptr;
        for (FlatButton* button : dialog.findChildren<FlatButton*>()) {
            if (button->text() == "OK")
                ok = button;
            else if (button->text() == "Cancel")
                cancel = button;
        }
        ASSERT_TRUE(ok && cancel) << c.name;
        EXPECT_TRUE(ok->icon().pixmap(ok->size()).isNull()) << c.name;
        QTimer::singleShot(0, &dialog, [&] {
            if (c.focusCancel)
                cancel->setFocus();
            if (c.key)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key(c.key));
            else
                (c.clickOk ? ok : cancel)->click();
            if (dialog.isVisible())
                dialog.done(-1);
        });
        EXPECT_EQ(dialog.exec(), c.result) << c.name;
    }
}

// Morale and luck: icons of the clamped value, the values clamped or raw by the settings, or left
// empty; spell power shown once when the adventure and battle values agree; mana as "now/max".
TEST(HeroInfoWidget, ClampTable)
{
    BattleViewFixture f;
    struct Row {
        int     morale, luck;
        bool    display, clamp;
        QString moraleText, luckText;
        int     moraleIcon, luckIcon;
    };
    const Row rows[] = {
        {5, -4, true, true, "3", "-3", 3, -3},
        {5, -4, true, false, "5", "-4", 3, -3},
        {1, 0, true, true, "1", "0", 1, 0},
        {-2, 2, false, true, "", "", -2, 2},
    };
    Core::AdventureHero adventure;
    adventure.estimated.primary.magic.sp = 2;
    adventure.estimated.maxMana          = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.morale << " " << row.luck << " " << row.display << row.clamp);
        HeroInfoWidget   panel(f.provider(), {"Att:", "Def:", "Sp:", "Int:", "Morale:", "Luck:", "Mana"}, nullptr);
        Core::BattleHero hero;
        hero.library       = f.battle.db->heroes()->find("sod.hero.orrin");
        hero.adventure     = &adventure;
        hero.primary.ad    = {4, 3};
        hero.primary.magic = {2, 5};
        hero.mana          = 7;
        hero.rng           = {row.luck, row.morale};
        panel.setHero(&hero, {row.display, row.clamp});
        EXPECT_EQ(panel.rngValues()[0]->text(), row.moraleText);
        EXPECT_EQ(panel.rngValues()[1]->text(), row.luckText);
        EXPECT_EQ(panel.rngIcons()[0]->pixmap()->toImage(),
            f.provider()->ui()->moraleIcons.small.value(row.moraleIcon)->get().toImage());
        EXPECT_EQ(
            panel.rngIcons()[1]->pixmap()->toImage(), f.provider()->ui()->luckIcons.small.value(row.luckIcon)->get().toImage());
        EXPECT_EQ(panel.statValues()[0]->text(), "4");
        EXPECT_EQ(panel.statValues()[2]->text(), "2");
        EXPECT_EQ(panel.manaValue()->text(), "7/20");
        EXPECT_EQ(panel.size(), QSize(75, 200));
    }
}
