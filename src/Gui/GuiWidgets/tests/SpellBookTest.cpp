/*
 * Opens spell books on chosen spells, mana and casting permissions and checks which spell each of
 * the 24 cells shows and which clicks pick one. Most tests build the list with entry() or
 * repeated(), switch tabs with press(), turn pages with turn() and read the cells back as ids with
 * shown(). The book is shown only where visibility or closing is part of the check. Spells come
 * from the services' database, so a picked spell can be compared by its pointer.
 */
#include "GeneralPopupDialog.hpp"
#include "SpellBookDialog.hpp"

#include "GuiSpell.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "RecordListModels.hpp"

#include "Records/LibrarySpell.hpp"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Details = Core::AdventureHero::SpellDetails;

namespace {

class SpellBookTest : public ::testing::Test {
protected:
    // Uses EXPECT because an ASSERT can not leave a function that returns a value. With an unknown
    // id the test goes on with a null spell and is reported as failed.
    Details entry(const char* id, int cost) const
    {
        const Core::LibrarySpell* spell = services.database->spells()->find(id);
        EXPECT_NE(spell, nullptr) << id;
        return Details{spell, cost, 1, 0};
    }
    // The book does not merge equal entries, so copies of one spell are enough to fill whole
    // pages.
    std::vector<Details> repeated(const char* id, int count, int cost = 5) const
    {
        return std::vector<Details>(size_t(count), entry(id, cost));
    }

    // With both permissions left at false no spell can be picked, whatever the mana.
    std::unique_ptr<SpellBookDialog> open(
        const std::vector<Details>& spells, int mana, bool adventure = false, bool battle = false)
    {
        return std::make_unique<SpellBookDialog>(spells, services.get(), mana, adventure, battle, nullptr);
    }

    // The tests rely on the order of this list: 0 to 11 are the left page, 12 to 23 the right one,
    // each row by row.
    static QList<SpellCell*> cells(const SpellBookDialog& book) { return Testing::childrenOfType<SpellCell>(&book); }

    // The spell ids of the 24 cells; "" for an empty one.
    static std::vector<std::string> shown(const SpellBookDialog& book)
    {
        std::vector<std::string> ids;
        for (SpellCell* cell : cells(book))
            ids.push_back(cell->spell() ? cell->spell()->id : std::string());
        return ids;
    }

    template<class T>
    static T* named(const SpellBookDialog& book, const QString& hoverName)
    {
        for (T* widget : Testing::childrenOfType<T>(&book))
            if (widget->property("hoverName").toString() == hoverName)
                return widget;
        return nullptr;
    }
    // A failed ASSERT leaves only this helper, not the calling test. The same goes for turn().
    static void press(const SpellBookDialog& book, const QString& hoverName)
    {
        auto* button = named<TransparentButton>(book, hoverName);
        ASSERT_NE(button, nullptr) << hoverName.toStdString();
        button->click();
    }
    // The page corners are labels, so they need a real mouse click where press() can call click().
    static void turn(const SpellBookDialog& book, const QString& hoverName)
    {
        auto* label = named<TransparentLabel>(book, hoverName);
        ASSERT_NE(label, nullptr) << hoverName.toStdString();
        QTest::mouseClick(label, Qt::LeftButton);
    }
    // Asks isHidden() and not isVisible(), because a child of a book that was never shown is not
    // visible even when its corner is switched on.
    static bool pageLabel(const SpellBookDialog& book, const QString& hoverName)
    {
        return !named<TransparentLabel>(book, hoverName)->isHidden();
    }

    Testing::ProviderTestServices services;
};

TEST_F(SpellBookTest, TheCellsLieInTwoPagesOfFourRowsOfThree)
{
    auto                    book = open({}, 10);
    const QList<SpellCell*> all  = cells(*book);
    ASSERT_EQ(all.size(), 24);
    EXPECT_EQ(book->size(), QSize(802, 598));
    EXPECT_EQ(all[0]->pos(), QPoint(109, 62));
    // Cell 5 is row 1, column 2. Columns are 93 apart and rows 96, counted from (109, 62) on the
    // left page and from (418, 62) on the right.
    EXPECT_EQ(all[5]->pos(), QPoint(93 * 2 + 109, 96 + 62));
    EXPECT_EQ(all[12]->pos(), QPoint(418, 62));
    EXPECT_EQ(all[23]->pos(), QPoint(93 * 2 + 418, 96 * 3 + 62));
    // The popup opens over the opposite page: a left cell's starts at x 418, a right cell's ends
    // at x 376. Cells 4 and 16 are both in row 1, so y is 12 + 96 = 108.
    EXPECT_EQ(all[4]->caption()->property("popupOffset").toPoint(), QPoint(418, 12 + 96));
    EXPECT_EQ(all[4]->caption()->property("popupOffsetAnchorHor").toString(), "left");
    EXPECT_EQ(all[16]->caption()->property("popupOffset").toPoint(), QPoint(376, 12 + 96));
    EXPECT_EQ(all[16]->caption()->property("popupOffsetAnchorHor").toString(), "right");
    // A hero without spells: empty pages and no page corners.
    EXPECT_EQ(shown(*book), std::vector<std::string>(24));
    EXPECT_FALSE(pageLabel(*book, "Next page"));
    EXPECT_FALSE(pageLabel(*book, "Previous page"));
    EXPECT_EQ(named<TransparentLabel>(*book, "Mana")->text(), "10");
}

TEST_F(SpellBookTest, TwentyTwoAirSpellsFillOneSchoolPageAndTheNextOneTurns)
{
    auto                     book = open(repeated("sod.spell.air_shield", 22), 50);
    std::vector<std::string> full(24, "sod.spell.air_shield");
    // A school page keeps its first two cells free, which leaves 24 - 2 = 22 for spells.
    full[0] = full[1] = "";
    EXPECT_EQ(shown(*book), full);
    EXPECT_FALSE(pageLabel(*book, "Next page"));

    std::vector<Details> spells = repeated("sod.spell.air_shield", 22);
    spells.push_back(entry("sod.spell.haste", 6));
    book = open(spells, 50);
    EXPECT_TRUE(pageLabel(*book, "Next page"));
    EXPECT_FALSE(pageLabel(*book, "Previous page"));
    turn(*book, "Next page");
    std::vector<std::string> second(24);
    // The 23rd spell is the first one on the second page, and the two free cells are kept there
    // too.
    second[2] = "sod.spell.haste";
    EXPECT_EQ(shown(*book), second);
    EXPECT_FALSE(pageLabel(*book, "Next page"));
    EXPECT_TRUE(pageLabel(*book, "Previous page"));
    turn(*book, "Previous page");
    EXPECT_EQ(shown(*book)[2], "sod.spell.air_shield");
}

TEST_F(SpellBookTest, ASpellOfAnySchoolIsOnEveryTabAndAllSpellsStartInTheFirstCell)
{
    auto book = open({entry("sod.spell.magic_arrow", 5), entry("sod.spell.bless", 5), entry("sod.spell.air_shield", 12)}, 50);
    const std::pair<const char*, std::vector<std::string>> tabs[] = {
        {"Earth spells", {"sod.spell.magic_arrow"}},
        {"Fire spells", {"sod.spell.magic_arrow"}},
        {"Water spells", {"sod.spell.magic_arrow", "sod.spell.bless"}},
        {"Air spells", {"sod.spell.magic_arrow", "sod.spell.air_shield"}},
        {"All spells", {"sod.spell.magic_arrow", "sod.spell.bless", "sod.spell.air_shield"}},
    };
    for (const auto& [tab, ids] : tabs) {
        press(*book, tab);
        const std::vector<std::string> cellsShown = shown(*book);
        // The tab with all spells has no free cells in front, so its list starts at 0 and not at
        // 2.
        const size_t                   first      = QString(tab) == "All spells" ? 0 : 2;
        for (size_t i = 0; i < 24; ++i) {
            // Wraps around to a huge number while i is below first. That does no harm, because i
            // >= first is tested before k is used.
            const size_t k = i - first;
            EXPECT_EQ(cellsShown[i], i >= first && k < ids.size() ? ids[k] : std::string()) << tab << " " << i;
        }
    }
}

TEST_F(SpellBookTest, BattleAndGlobalSpellsAreSeparateAndASwitchReturnsToTheFirstPage)
{
    // Sixty battle spells need three pages on the tab with all spells: 24, 24 and 12. The single
    // global spell must not appear among them.
    std::vector<Details> spells = repeated("sod.spell.bless", 60);
    spells.push_back(entry("sod.spell.view_air", 2));
    auto book = open(spells, 50);
    press(*book, "All spells");
    turn(*book, "Next page");
    turn(*book, "Next page");
    EXPECT_TRUE(pageLabel(*book, "Previous page"));
    // Two turns skip 48 spells, so cells 0 to 11 hold the remaining twelve and cell 12 is the
    // first empty one.
    EXPECT_EQ(shown(*book)[11], "sod.spell.bless") << "page 2 holds the 49th to the 60th";
    EXPECT_EQ(shown(*book)[12], "");
    press(*book, "Global spells");
    EXPECT_FALSE(pageLabel(*book, "Previous page"));
    std::vector<std::string> global(24);
    global[0] = "sod.spell.view_air";
    EXPECT_EQ(shown(*book), global);
    // Going back starts at the first page again, not at the third one left before, while the tab
    // with all spells stays chosen.
    press(*book, "Battle spells");
    EXPECT_EQ(shown(*book)[0], "sod.spell.bless");
    EXPECT_TRUE(pageLabel(*book, "Next page"));
}

TEST_F(SpellBookTest, AnUnaffordableSpellIsGoldAndInertAndAnAffordableOneIsPicked)
{
    // Mana is 10, so a cost of exactly 10 is still affordable and 11 is not. Only battle spells
    // may be cast.
    auto book =
        open({entry("sod.spell.bless", 10), entry("sod.spell.curse", 11), entry("sod.spell.view_air", 2)}, 10, false, true);
    press(*book, "All spells");
    QList<SpellCell*> all = cells(*book);
    EXPECT_TRUE(all[0]->isAffordable());
    EXPECT_FALSE(all[0]->caption()->text().contains("#EBB923"));
    EXPECT_FALSE(all[1]->isAffordable());
    EXPECT_TRUE(all[1]->caption()->text().startsWith("<font color=\"#EBB923\">")) << all[1]->caption()->text().toStdString();
    // The expected texts are asked from the spell itself, so the test fixes which text goes where
    // and not its wording.
    const GuiSpell* bless = services.get()->spells()->find(all[0]->spell());
    EXPECT_EQ(all[0]->caption()->text(), bless->spellBookInfo(10, false));
    EXPECT_EQ(all[0]->caption()->property("hoverName").toString(), bless->spellBookInfo(10, true));
    EXPECT_EQ(all[0]->caption()->property("popupBottom").toString(), bless->getName(-1));

    QTest::mouseClick(all[1]->caption(), Qt::LeftButton);
    EXPECT_EQ(book->getSelectedSpell(), nullptr);

    // Global spells may not be cast here.
    press(*book, "Global spells");
    QTest::mouseClick(cells(*book)[0]->icon(), Qt::LeftButton);
    EXPECT_EQ(book->getSelectedSpell(), nullptr);

    // Picking needs the battle spells back on display. The book is shown before the click, as
    // otherwise the check that it closed would pass without any click.
    press(*book, "Battle spells");
    press(*book, "All spells");
    book->show();
    QTest::mouseClick(cells(*book)[0]->icon(), Qt::LeftButton);
    EXPECT_EQ(book->getSelectedSpell(), services.database->spells()->find("sod.spell.bless"));
    EXPECT_FALSE(book->isVisible());
    EXPECT_EQ(book->result(), QDialog::Accepted);
}

TEST_F(SpellBookTest, WithoutPermissionsEveryCellIsInertButShowsItsPopup)
{
    // Both spells cost 1 with 10 mana, so the missing permissions are the one reason why the click
    // does nothing.
    auto book = open({entry("sod.spell.bless", 1), entry("sod.spell.view_air", 1)}, 10);
    book->show();
    press(*book, "All spells");
    SpellCell* cell = cells(*book)[0];
    QTest::mouseClick(cell->caption(), Qt::LeftButton);
    EXPECT_EQ(book->getSelectedSpell(), nullptr);
    EXPECT_TRUE(book->isVisible());

    // Counts visible popups only, since a closed one can remain a child of the book until its
    // deletion has run.
    auto popups = [&] {
        int visible = 0;
        for (GeneralPopupDialog* popup : book->findChildren<GeneralPopupDialog*>())
            visible += popup->isVisible() ? 1 : 0;
        return visible;
    };
    QTest::mousePress(cell->caption(), Qt::RightButton);
    EXPECT_EQ(popups(), 1);
    QTest::mouseRelease(cell->caption(), Qt::RightButton);
    EXPECT_EQ(popups(), 0);

    // An emptied cell has no popup.
    press(*book, "Fire spells");
    // Cell 2 is the first that a school page would fill, and neither spell here belongs to the
    // fire tab.
    SpellCell* empty = cells(*book)[2];
    EXPECT_EQ(empty->spell(), nullptr);
    EXPECT_TRUE(empty->caption()->property("hoverName").toString().isEmpty());
    QTest::mousePress(empty->caption(), Qt::RightButton);
    EXPECT_EQ(popups(), 0);
    QTest::mouseRelease(empty->caption(), Qt::RightButton);

    press(*book, "Close");
    EXPECT_FALSE(book->isVisible());
    EXPECT_EQ(book->getSelectedSpell(), nullptr);
}

}
