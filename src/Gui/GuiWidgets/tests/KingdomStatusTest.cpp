/*
 * Gives the kingdom status bar stocks, incomes, a date and icons, and reads them back from its
 * labels. A label's place in the list stands for its resource, with wood at 0 and gold at 6. Both
 * update and setResourceIcons replace everything they show, so a resource absent from a later call
 * falls back to 0 or to no picture.
 */
#include "AdventureKingdomStatusWidget.hpp"
#include "DarkFrame.hpp"

#include "ContentDatabase.hpp"
#include "QtTestUtils.hpp"
#include "SpritePack.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryResource.hpp"
#include "Rules/AdventureKingdom.hpp"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

// One solid colour makes a single pixel enough to tell which picture a label holds.
QPixmap filled(QColor color)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(color);
    return pixmap;
}

class KingdomStatusTest : public ::testing::Test {
protected:
    const Core::LibraryResource* resource(const char* id) const
    {
        const Core::LibraryResource* record = database->resources()->find(id);
        EXPECT_NE(record, nullptr) << id;
        return record;
    }
    // The seven value labels, wood to gold.
    QList<DarkFrameLabel*> values() const { return Testing::childrenOfType<DarkFrameLabel>(&widget); }
    // The icon labels are the plain 24 x 24 ones.
    QList<QLabel*> icons() const
    {
        QList<QLabel*> result;
        // The search also finds the label with the date, so the size has to separate the icons
        // from the rest.
        for (QLabel* label : widget.findChildren<QLabel*>())
            if (label->size() == QSize(24, 24))
                result.append(label);
        return result;
    }

    const Core::IGameDatabase*   database = Testing::contentDatabase("sod_base");
    AdventureKingdomStatusWidget widget{nullptr};
};

TEST_F(KingdomStatusTest, StockAndIncomeOfEachResourceAndTheDate)
{
    Core::AdventureKingdom kingdom;
    // The maps are keyed by record, not by id, hence the lookup. The entries cover a stock with
    // income, a stock without one, negative values and resources with no entry.
    kingdom.currentResources.data[resource("sod.resource.wood")] = 20;
    kingdom.dayIncome.data[resource("sod.resource.wood")]        = 2;
    kingdom.currentResources.data[resource("sod.resource.ore")]  = 20;
    kingdom.currentResources.data[resource("sod.resource.gems")] = -3;
    kingdom.dayIncome.data[resource("sod.resource.gems")]        = -1;
    kingdom.currentResources.data[resource("gold")]              = 7500;
    kingdom.dayIncome.data[resource("gold")]                     = 1000;
    kingdom.month                                                = 1;
    kingdom.week                                                 = 2;
    kingdom.day                                                  = 3;
    widget.update(kingdom);

    const QList<DarkFrameLabel*> labels = values();
    ASSERT_EQ(labels.size(), 7);
    // The income suffix appears for the positive incomes only: wood shows "(+2)", while gems with
    // an income of -1 show just their stock of -3. Resources without an entry read 0.
    const char* expected[] = {
        "<b>20</b> (+2)", "<b>0</b>", "<b>20</b>", "<b>0</b>", "<b>0</b>", "<b>-3</b>", "<b>7500</b> (+1000)"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(labels[i]->text(), expected[i]) << i;
    EXPECT_EQ(labels[0]->width(), 80);
    EXPECT_EQ(labels[6]->width(), 120);
    EXPECT_FALSE(labels[0]->property("fill").toBool());

    // The date label is recognised by its text, so all labels are searched.
    bool dateShown = false;
    for (QLabel* label : widget.findChildren<QLabel*>())
        dateShown = dateShown || label->text() == "Month: 1, Week: 2, Day: 3";
    EXPECT_TRUE(dateShown);

    // Each update rewrites every field.
    widget.update(Core::AdventureKingdom{});
    // The default kingdom has no entries, so wood loses both its 20 and its "(+2)".
    EXPECT_EQ(values()[0]->text(), "<b>0</b>");
    EXPECT_EQ(values()[6]->text(), "<b>0</b>");
}

TEST_F(KingdomStatusTest, IconsSitOverTheirFieldsByResourceId)
{
    // Only two of the seven resources get a picture. Mercury must land at index 1 and gold at 6,
    // which shows that the id picks the place and not the order in the map.
    widget.setResourceIcons({{"sod.resource.mercury", filled(Qt::red)}, {"gold", filled(Qt::yellow)}});
    const QList<QLabel*> all = icons();
    ASSERT_EQ(all.size(), 7);
    // The icons stand 86 pixels apart from x = 3, so the last one is at 3 + 86 * 6 = 519.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(all[i]->pos(), QPoint(3 + 86 * i, -2)) << i;
    EXPECT_TRUE(all[0]->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(Testing::pixelColor(all[1]->pixmap(Qt::ReturnByValue)), QColor(Qt::red));
    EXPECT_EQ(Testing::pixelColor(all[6]->pixmap(Qt::ReturnByValue)), QColor(Qt::yellow));

    // An empty map must clear the earlier pictures and not leave them standing.
    widget.setResourceIcons({});
    EXPECT_TRUE(icons()[1]->pixmap(Qt::ReturnByValue).isNull());
}

}
