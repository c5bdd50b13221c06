/*
 * Tests a filter model for artifact lists and the delegates that put selector combo boxes into
 * table cells. The delegate tests open an editor through a real view, choose a row and emit
 * activated; the choice goes through the wrapper's edit model into the hero, where the tests read
 * it back. Row 0 of the artifact and skill selectors is a placeholder, and choosing it takes the
 * artifact or skill away. Closed editors are deleted later by Qt, so the tests flush such
 * deletions before opening another.
 */
#include "SelectorDelegates.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "EstimatedArmy.hpp"
#include "GuiAdventureArmy.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "ProviderTestServices.hpp"
#include "RecordListModels.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibrarySecondarySkill.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

using Class    = Core::ArtifactClass;
using Category = Core::LibraryArtifact::OrderCategory;

// The bag, wearing and skills edit models of a sod_base hero.
class SelectorsTest : public ::testing::Test {
protected:
    SelectorsTest()
        : army(Testing::estimatedArmy(services.database, "sod.hero.adela"))
        , gui(services.get()->units(), services.get()->heroes(), &army)
    {
        // The edit models are made on demand, so both sets have to be created before a test
        // fetches them.
        gui.getHero()->createArtifactsModelsIfNeeded(services.get()->artifacts());
        gui.getHero()->createSkillsModelsIfNeeded(services.get()->skills());
    }


    // The editor the view opened for the cell.
    template<class E>
    E* openEditor(QTableView& view, const QModelIndex& index)
    {
        // The view makes the editor a descendant of itself, so it can be found by type; the result
        // is null if none was opened.
        view.edit(index);
        return view.findChild<E*>();
    }

    Testing::ProviderTestServices services;
    Core::AdventureArmy           army;
    // Holds the address of army, and members are constructed in the order of these declarations,
    // so it has to stay after army and services.
    GuiAdventureArmy              gui;
};

TEST(ArtifactQuickFilterTest, KeepsTheClassAndCategoryAsked)
{
    // Artifacts of our own: the shipped tables carry no order categories.
    struct Made {
        const char* id;
        Class       cls;
        Category    category;
    };
    const Made made[] = {
        {"majorMagic", Class::Major, Category::Magic},
        {"majorStats", Class::Major, Category::Stats},
        {"minorMagic", Class::Minor, Category::Magic},
        {"treasureStats", Class::Treasure, Category::Stats},
        {"relicMisc", Class::Relic, Category::Misc},
    };
    // Sized once, since the items below keep pointers to the elements, which growth would move.
    std::vector<Core::LibraryArtifact> records(std::size(made));
    QStandardItemModel                 source;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].id                 = made[i].id;
        records[i].artifactClass      = made[i].cls;
        records[i].pres.orderCategory = made[i].category;
        auto* item                    = new QStandardItem(made[i].id);
        // A QVariant remembers the exact type put in, so the address is cast to the const pointer
        // type first; unconverted it would be stored as a pointer to a non-const record.
        item->setData(QVariant::fromValue(static_cast<Core::LibraryArtifactConstPtr>(&records[i])), SourceRecordRole);
        source.appendRow(item);
    }
    // A row without a record passes the filter whatever is set, so it closes each expected list.
    source.appendRow(new QStandardItem("no record"));

    ArtifactQuickFilterModel filter(nullptr);
    filter.setSourceModel(&source);
    const auto shown = [&] {
        QStringList ids;
        for (int row = 0; row < filter.rowCount(); ++row)
            ids << filter.index(row, 0).data().toString();
        return ids;
    };
    EXPECT_EQ(filter.rowCount(), 6);

    // Class and category must both match: Major lets two artifacts through, Major with Magic only
    // majorMagic, and Unique with Magic none. The cases run in turn on one filter, so each also
    // checks that nothing of the one before it is left over.
    const struct {
        std::optional<Class>    cls;
        std::optional<Category> category;
        QStringList             ids;
    } cases[] = {
        {Class::Major, {}, {"majorMagic", "majorStats", "no record"}},
        {Class::Major, Category::Magic, {"majorMagic", "no record"}},
        {{}, Category::Magic, {"majorMagic", "minorMagic", "no record"}}, // clearing the class keeps the category
        {Class::Unique, Category::Magic, {"no record"}},
        {Class::Treasure, {}, {"treasureStats", "no record"}}, // and the other way round
        {{}, {}, {"majorMagic", "majorStats", "minorMagic", "treasureStats", "relicMisc", "no record"}},
    };
    for (const auto& c : cases) {
        c.cls ? filter.setClassFilter(int(*c.cls)) : filter.clearClassFilter();
        c.category ? filter.setCategoryFilter(int(*c.category)) : filter.clearCategoryFilter();
        EXPECT_EQ(shown(), c.ids);
    }
}

TEST_F(SelectorsTest, ArtifactEditorOffersTheSlotAndCommitsOnActivated)
{
    QAbstractItemModel* wearing = gui.getHero()->getWearingEditModel();
    QTableView          view;
    view.setModel(wearing);
    // The view does not take ownership of a delegate, so it is made the delegate's parent to have
    // it deleted.
    view.setItemDelegateForColumn(1, new ArtifactSelectDelegate(services.get()->artifacts(), &view));
    view.show();

    int helmRow = -1;
    for (int row = 0; row < wearing->rowCount() && helmRow < 0; ++row)
        if (wearing->index(row, 1).data(Qt::UserRole).toInt() == int(Core::ArtifactSlotType::Helm))
            helmRow = row;
    ASSERT_GE(helmRow, 0);
    const QModelIndex cell = wearing->index(helmRow, 1);
    ASSERT_EQ(recordOf<Core::LibraryArtifact>(cell.data(GuiObjectRole)), nullptr);

    auto* editor = openEditor<ArtifactSelectorWidget>(view, cell);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentIndex(), 0);
    EXPECT_EQ(editor->currentText(), "-- Select artifact -- ");
    EXPECT_TRUE(editor->view()->isVisible()); // the list opens at once
    EXPECT_EQ(editor->iconSize(), QSize(22, 22));
    ASSERT_GT(editor->count(), 1);
    for (int row = 1; row < editor->count(); ++row) {
        const auto* a = recordOf<Core::LibraryArtifact>(editor->itemData(row, SourceRecordRole));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->slot, Core::ArtifactSlotType::Helm) << a->id;
    }

    const auto* chosen = recordOf<Core::LibraryArtifact>(editor->itemData(2, SourceRecordRole));
    // setCurrentIndex alone does not emit activated, which Qt keeps for choices by the user, so
    // the test sends the signal that makes the delegate commit.
    editor->setCurrentIndex(2);
    emit editor->activated(2);
    EXPECT_EQ(army.hero.artifactsOn[Core::ArtifactSlotType::Helm], chosen);
    EXPECT_EQ(recordOf<Core::LibraryArtifact>(cell.data(GuiObjectRole)), chosen);

    // Opening again finds the worn one; the first row empties the slot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the old editor gone, findChild can only meet the new one; it must start on row 2, the
    // artifact now worn.
    editor = openEditor<ArtifactSelectorWidget>(view, cell);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentIndex(), 2);
    editor->setCurrentIndex(0);
    emit editor->activated(0);
    EXPECT_EQ(recordOf<Core::LibraryArtifact>(cell.data(GuiObjectRole)), nullptr);
    // An emptied slot may be missing from the map or hold null, and both count as empty.
    EXPECT_FALSE(
        army.hero.artifactsOn.count(Core::ArtifactSlotType::Helm) && army.hero.artifactsOn[Core::ArtifactSlotType::Helm]);
}

TEST_F(SelectorsTest, SkillEditorsCommitSkillAndLevelOnActivated)
{
    QAbstractItemModel* skills = gui.getHero()->getSkillsEditModel();
    ASSERT_GE(army.hero.secSkills.size(), 1u);
    // Levels count from 0, so 1 is shown as Advanced and 2 as Expert. The direct write needs
    // refreshSkillsModels before the view can show it.
    army.hero.secSkills[0].level = 1;
    gui.getHero()->refreshSkillsModels();
    QTableView view;
    view.setModel(skills);
    view.setItemDelegate(new SkillSelectDelegate(services.get()->skills(), &view));
    view.show();

    auto* level = openEditor<ResizeableComboBox>(view, skills->index(0, 1));
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->count(), 3);
    EXPECT_EQ(level->itemText(0), "Basic");
    EXPECT_EQ(level->itemText(2), "Expert");
    EXPECT_EQ(level->currentText(), "Advanced");
    EXPECT_TRUE(level->view()->isVisible());
    level->setCurrentIndex(2);
    emit level->activated(2);
    EXPECT_EQ(army.hero.secSkills[0].level, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const auto* first  = army.hero.secSkills[0].skill;
    auto*       editor = openEditor<SkillSelectorWidget>(view, skills->index(0, 0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->itemText(0), "-- Select skill -- ");
    EXPECT_EQ(recordOf<Core::LibrarySecondarySkill>(editor->currentData(SourceRecordRole)), first);
    EXPECT_TRUE(editor->view()->isVisible());
    const size_t before = army.hero.secSkills.size();
    editor->setCurrentIndex(0);
    emit editor->activated(0);
    // An emptied skill leaves the list, which gets one shorter, and no blank entry stays behind.
    ASSERT_EQ(army.hero.secSkills.size(), before - 1);
    for (const auto& skill : army.hero.secSkills)
        EXPECT_NE(skill.skill, first);
}

}
