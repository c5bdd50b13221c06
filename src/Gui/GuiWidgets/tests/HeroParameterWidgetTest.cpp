/*
 * Checks the hero's parameter table through the texts of its labels. Cells are mostly found by
 * caption instead of by row number, and a caption that is not there yields a "(no row ...)" text,
 * which names it in the failed comparison. The widget keeps a pointer to the hero, and its labels
 * change only on refresh, so the tests edit the hero in place, refresh and read again.
 */
#include "HeroParameterWidget.hpp"
#include "RichTextTemplates.hpp"

#include "EstimatedArmy.hpp"
#include "GuiSkill.hpp"
#include "ProviderTestServices.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "Records/LibrarySecondarySkill.hpp"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <cstdint>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

class HeroParameterWidgetTest : public ::testing::Test {
protected:
    QGridLayout* grid() const { return widget.findChild<QGridLayout*>(); }

    // Returns null for an empty position and for a widget that is no label. A label that spans
    // several columns is returned for each of them.
    QLabel* labelAt(int row, int column) const
    {
        QLayoutItem* item = grid()->itemAtPosition(row, column);
        return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    }

    // The grid row of the caption or header text.
    int rowOf(const QString& text) const
    {
        // The comparison is with the full label text including its markup, so callers must pass
        // the text with its colour template applied. The first match wins.
        for (int row = 0; row < grid()->rowCount(); ++row)
            if (QLabel* label = labelAt(row, 1); label && label->text() == text)
                return row;
        return -1;
    }

    // The value beside a caption, or the text row under a header.
    QString valueOf(const QString& caption) const
    {
        // Captions of values are gold, so the template is added here. textUnder leaves it to the
        // caller, because headers come in grey and in gold.
        const int row = rowOf(goldTextTemplate.arg(caption));
        if (row < 0)
            return "(no row " + caption + ")";
        return labelAt(row, 2)->text();
    }
    QString textUnder(const QString& header) const
    {
        const int row = rowOf(header);
        return row < 0 ? "(no row " + header + ")" : labelAt(row + 1, 1)->text();
    }

    Testing::ProviderTestServices services;
    HeroParameterWidget           widget{services.get(), nullptr};
};

TEST_F(HeroParameterWidgetTest, AFreshTableHasItsCaptionsAndNoValues)
{
    ASSERT_NE(grid(), nullptr);
    // Rows count from 0, so the caption checked at row 59 is the last one of the 60.
    EXPECT_EQ(grid()->rowCount(), 60);
    EXPECT_EQ(labelAt(0, 1)->text(), greyTextTemplate.arg("Primary stats"));
    EXPECT_EQ(labelAt(0, 1)->font().pointSize(), widget.font().pointSize() + 3);
    EXPECT_EQ(labelAt(1, 1)->text(), goldTextTemplate.arg("Level"));
    EXPECT_EQ(labelAt(3, 1)->text(), goldTextTemplate.arg("Attack"));
    EXPECT_EQ(labelAt(6, 1)->text(), goldTextTemplate.arg("Intelligence"));
    EXPECT_EQ(labelAt(16, 1)->text(), goldTextTemplate.arg("Maximum spell level<br>written in spellbook"));
    EXPECT_EQ(labelAt(50, 1)->text(), goldTextTemplate.arg("Upgrade - prioritized"));
    EXPECT_EQ(labelAt(59, 1)->text(), goldTextTemplate.arg("Levelups to magic school suggest"));
    // Columns 0 and 3 carry equal stretch on both sides of the captions and values, which keeps
    // the table centred.
    EXPECT_EQ(grid()->columnStretch(0), 1);
    EXPECT_EQ(grid()->columnStretch(3), 1);

    // Refreshing without a source is allowed and must leave the values empty.
    widget.refresh();
    // A header spans both columns, so the same label comes back for columns 1 and 2. Such rows are
    // skipped, as their text is no value.
    for (int row = 0; row < grid()->rowCount(); ++row)
        if (QLabel* value = labelAt(row, 2); value && value != labelAt(row, 1))
            EXPECT_TRUE(value->text().isEmpty()) << row;
    EXPECT_EQ(textUnder(greyTextTemplate.arg("Army luck")), goldTextTemplate.arg("Luck value"));
    EXPECT_EQ(labelAt(rowOf(goldTextTemplate.arg("Luck value")) + 1, 1)->text(), "");
}

TEST_F(HeroParameterWidgetTest, AnEstimatedHeroFillsEveryRow)
{
    Core::AdventureArmy  army = Testing::estimatedArmy(services.database, "sod.hero.adela", {{"sod.unit.pikeman", 10}});
    Core::AdventureHero& hero = army.hero;
    widget.setSource(&hero);
    // Binding alone fills nothing; the level appears only after the refresh.
    EXPECT_EQ(valueOf("Level"), "");
    widget.refresh();

    // A reference into the hero that the widget points to, so the edits below reach the table with
    // the next refresh and without another setSource.
    auto& e = hero.estimated;
    EXPECT_EQ(valueOf("Level"), "1");
    EXPECT_EQ(valueOf("Attack"), QString::number(e.primary.ad.attack));
    EXPECT_EQ(valueOf("Intelligence"), QString::number(e.primary.magic.intelligence));
    EXPECT_EQ(valueOf("Max mana"), QString::number(e.maxMana));
    EXPECT_EQ(valueOf("Army speed"), QString::number(hero.armySpeed));
    EXPECT_GT(hero.armySpeed, 0);
    EXPECT_EQ(valueOf("Army MP"), QString::number(e.armyMovePoints));
    // The trailing space belongs to the caption, and the lookup needs an exact match.
    EXPECT_EQ(valueOf("Next day Water MP "), QString::number(e.nextDayMovePointsWater));
    EXPECT_EQ(textUnder(goldTextTemplate.arg("Morale value")),
        services.get()->ui()->getMoraleDescription(hero.armyMoraleDetails).join("<br>"));
    EXPECT_FALSE(textUnder(goldTextTemplate.arg("Luck value")).isEmpty());

    // Signs and forms of the ratios, a 64-bit experience and differences below 0.
    e.meleeAttack              = Core::BonusRatio(1, 10);
    // Zero is shown without a sign, unlike 1/10, which becomes "+10%".
    e.rangedAttack             = Core::BonusRatio(0, 1);
    e.defense                  = Core::BonusRatio(-1, 5);
    // The sign is turned for the discount: a positive 1/5 is shown as "-20%". The join chance
    // below is a plain share, so 1/4 gives "25%" without a plus.
    e.surrenderDiscount        = Core::BonusRatio(1, 5);
    e.neutralJoinChance        = Core::BonusRatio(1, 4);
    e.magicIncrease.fire       = Core::BonusRatio(1, 2);
    // The cast comes before the shift, so the result is the 64-bit 21474836480. Cut to 32 bits it
    // would be 0, which the check would reveal.
    hero.experience            = int64_t(5) << 32;
    // The table shows the period minus the levelups passed: 3 - 5 = -2 for wisdom and 4 - 4 = 0
    // for the school. An overdue suggestion stays negative and is not held at 0.
    e.levelupWisdom.period     = 3;
    hero.levelupsWithoutWisdom = 5;
    e.levelupSchool.period     = 4;
    hero.levelupsWithoutSchool = 4;
    hero.armyRngParams.luck    = -2;

    const Core::LibrarySecondarySkill* wisdom  = services.database->secSkills()->find("sod.skill.wisdom");
    const Core::LibrarySecondarySkill* archery = services.database->secSkills()->find("sod.skill.archery");
    ASSERT_NE(wisdom, nullptr);
    ASSERT_NE(archery, nullptr);
    // Weights are shown as shares of their sum: 1 and 3 add up to 4, which gives 25% and 75%.
    e.levelupNewSkills.regular    = {{wisdom, 1}, {archery, 3}};
    // Here the weights add up to 0, so there is no share to compute and the text must be empty,
    // just as for the map without entries below.
    e.levelupNewSkills.forced     = {{wisdom, 0}, {archery, 0}};
    e.levelupUpgradeSkills.forced = {};
    widget.refresh();

    EXPECT_EQ(valueOf("Melee bonus"), "+10%");
    EXPECT_EQ(valueOf("Range bonus"), "0%");
    EXPECT_EQ(valueOf("Def. reduce"), "-20%");
    EXPECT_EQ(valueOf("Reduced surrender cost"), "-20%");
    EXPECT_EQ(valueOf("Neutral join chance"), "25%");
    EXPECT_EQ(valueOf("Fire magic damage"), "+50%");
    EXPECT_EQ(valueOf("Experience"), "21474836480");
    EXPECT_EQ(valueOf("Levelups to wisdom suggest"), "-2");
    EXPECT_EQ(valueOf("Levelups to magic school suggest"), "0");
    EXPECT_EQ(valueOf("Luck value"), "-2");

    // The weight list follows the skills' display order, whatever the map's order.
    const QString wisdomName  = services.get()->skills()->find(wisdom)->getName(-1);
    const QString archeryName = services.get()->skills()->find(archery)->getName(-1);
    // Order comes first and the id breaks a tie. The expected text is computed from the records,
    // so the test holds whichever skill the content puts first.
    const bool    wisdomFirst = std::tie(wisdom->pres.order, wisdom->id) < std::tie(archery->pres.order, archery->id);
    const QString wisdomLine  = wisdomName + ": 25%";
    const QString archeryLine = archeryName + ": 75%";
    EXPECT_EQ(textUnder(goldTextTemplate.arg("New - normal")),
        wisdomFirst ? wisdomLine + "<br>" + archeryLine : archeryLine + "<br>" + wisdomLine);
    EXPECT_EQ(textUnder(goldTextTemplate.arg("New - prioritized")), "");
    EXPECT_EQ(textUnder(goldTextTemplate.arg("Upgrade - prioritized")), "");
}

TEST_F(HeroParameterWidgetTest, OnlyRefreshShowsAnotherHero)
{
    Core::AdventureArmy first  = Testing::estimatedArmy(services.database, "sod.hero.adela");
    Core::AdventureArmy second = Testing::estimatedArmy(services.database, "sod.hero.adela");
    first.hero.experience      = 100;
    second.hero.experience     = 200;
    second.hero.mana           = 7;
    widget.setSource(&first.hero);
    widget.refresh();
    EXPECT_EQ(valueOf("Experience"), "100");

    // The old 100 must stay on screen after the switch to the second hero, until the refresh
    // brings 200.
    widget.setSource(&second.hero);
    EXPECT_EQ(valueOf("Experience"), "100");
    widget.refresh();
    EXPECT_EQ(valueOf("Experience"), "200");
    EXPECT_EQ(valueOf("Current mana"), "7");
}

}
