/*
 * Tests the combo box models and the bank tree over small QStandardItemModel sources instead of
 * the real library models. The helpers build rows with pictures of known sizes, so the tests can
 * check both the row mapping and the scaling of icons. Records are compared by address alone,
 * which shows that a row still refers to its own source record after passing through the proxies.
 */
#include "ComboModels.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "LibraryMetaTypes.hpp"
#include "ModelTestUtils.hpp"

#include "Records/LibraryMapBank.hpp"

#include <QtGui/QPixmap>
#include <QtGui/QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::ModelChecker;

namespace {

// QPixmap needs a running QGuiApplication, so the test program must create one before these tests
// run. The fill matters because a new pixmap has undefined content.
QPixmap picture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::red);
    return pixmap;
}

// Rows named "a", "b", ... with a picture of the given size each.
std::unique_ptr<QStandardItemModel> sourceWithIcons(const QList<QSize>& sizes)
{
    auto source = std::make_unique<QStandardItemModel>();
    for (int i = 0; i < sizes.size(); ++i) {
        auto* item = new QStandardItem(QString(QChar('a' + i)));
        item->setData(picture(sizes[i].width(), sizes[i].height()), Qt::DecorationRole);
        // The model takes ownership of the item.
        source->appendRow(item);
    }
    return source;
}

TEST(ComboModelTest, TheFirstRowIsThereOnlyWithAText)
{
    using Make = std::function<std::unique_ptr<ComboModel>(QAbstractItemModel*)>;
    // Each case builds one model over a given source, so the same checks run for every combo
    // model; the factory type hides their different constructors.
    const struct {
        const char* name;
        Make        make;
        QString     firstText; // empty: no extra row
    } cases[] = {
        {"plain empty", [](QAbstractItemModel* s) { return std::make_unique<ComboModel>(QString(), QSize(), s, nullptr); }, {}},
        {"plain text", [](QAbstractItemModel* s) { return std::make_unique<ComboModel>("none", QSize(), s, nullptr); }, "none"},
        {"artifacts", [](QAbstractItemModel* s) { return std::make_unique<ArtifactsComboModel>(s, nullptr); },
            "-- Select artifact -- "},
        {"factions", [](QAbstractItemModel* s) { return std::make_unique<FactionsComboModel>(s, nullptr); },
            "-- Any faction -- "},
        {"heroes", [](QAbstractItemModel* s) { return std::make_unique<HeroesComboModel>(s, nullptr); }, {}},
        {"banks", [](QAbstractItemModel* s) { return std::make_unique<MapBanksComboModel>(s, nullptr); },
            "-- No creature bank --"},
        {"skills", [](QAbstractItemModel* s) { return std::make_unique<SkillsComboModel>(s, nullptr); }, "-- Select skill -- "},
        {"terrains", [](QAbstractItemModel* s) { return std::make_unique<TerrainsComboModel>(s, nullptr); }, {}},
        {"units", [](QAbstractItemModel* s) { return std::make_unique<UnitsComboModel>(s, nullptr); }, "-- Empty -- "},
    };
    const Core::LibraryMapBank record;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = sourceWithIcons({{16, 16}, {16, 16}});
        source->item(0)->setData(QVariant::fromValue(&record), SourceRecordRole);
        // The model is declared after its source and so is destroyed before it.
        auto               model = c.make(source.get());
        // The checker is attached before a row is added below, so that it is in place when the
        // insertion happens.
        const ModelChecker checker(model.get());
        // The extra row shifts the source rows by one: source row 0 is model row 1 with a text and
        // row 0 without.
        const int          extra = c.firstText.isEmpty() ? 0 : 1;
        ASSERT_EQ(model->rowCount(), 2 + extra);
        EXPECT_EQ(model->index(extra, 0).data().toString(), "a");
        EXPECT_EQ(recordOf<Core::LibraryMapBank>(model->index(extra, 0).data(SourceRecordRole)), &record);
        if (extra) {
            const QModelIndex first = model->index(0, 0);
            EXPECT_EQ(first.data().toString(), c.firstText);
            // The extra row belongs to no source row, so it must offer neither icon, record nor
            // wrapper; editors read the missing record as "nothing chosen".
            EXPECT_FALSE(first.data(Qt::DecorationRole).isValid());
            EXPECT_EQ(recordOf<Core::LibraryMapBank>(first.data(SourceRecordRole)), nullptr);
            EXPECT_FALSE(first.data(GuiObjectRole).isValid());
        }
        // Rows added to the source later follow.
        source->appendRow(new QStandardItem("c"));
        EXPECT_EQ(model->rowCount(), 3 + extra);
        EXPECT_TRUE(checker.failures().isEmpty()) << checker.failures().join("\n").toStdString();
    }
}

TEST(ComboModelTest, IconsAreFittedIntoTheSize)
{
    const QList<QSize> sizes  = {{64, 64}, {44, 22}, {16, 16}, {22, 40}};
    auto               source = sourceWithIcons(sizes);
    source->appendRow(new QStandardItem("no icon"));

    const SkillsComboModel skills(source.get(), nullptr);
    // Icons shrink to fit 22 by 22 with their proportions kept and are never enlarged: 44x22 is
    // halved to 22x11, 16x16 stays, and 22x40 is scaled by 22/40 to a width of 12.1, which becomes
    // 12.
    const QList<QSize>     fitted = {{22, 22}, {22, 11}, {16, 16}, {12, 22}};
    for (int i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(skills.index(i + 1, 0).data(Qt::DecorationRole).value<QPixmap>().size(), fitted[i]) << i;
    // The source has five rows, so behind the extra row the item without a picture is row 5. It
    // must stay without an icon rather than get an empty one.
    EXPECT_FALSE(skills.index(5, 0).data(Qt::DecorationRole).isValid());

    // The factions model sets no size limit, so every picture keeps its size.
    const FactionsComboModel factions(source.get(), nullptr);
    for (int i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(factions.index(i + 1, 0).data(Qt::DecorationRole).value<QPixmap>().size(), sizes[i]) << i;

    // Heroes have no extra row, so indexes match the source directly. The 64x64 picture is halved
    // while 44x22 stays whole, so the box is wider than it is high.
    const HeroesComboModel heroes(source.get(), nullptr);
    EXPECT_EQ(heroes.index(0, 0).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(32, 32));
    EXPECT_EQ(heroes.index(1, 0).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(44, 22));
}

TEST(MapBanksTreeModelTest, BanksGroupTheirVariants)
{
    const Core::LibraryMapBank crypt;
    const Core::LibraryMapBank hive;
    // The three models form a chain, banks to combo to tree. Declared in this order, they are
    // destroyed from the tree back to the source.
    QStandardItemModel         banks;
    auto*                      cryptItem = new QStandardItem("Crypt");
    cryptItem->setData(picture(40, 30), Qt::DecorationRole);
    cryptItem->setData(QVariant::fromValue(&crypt), SourceRecordRole);
    // The tree makes one child per name in this list; "Hive" gets no list, to cover a bank without
    // children.
    cryptItem->setData(QStringList{"Small", "Large"}, VariantNamesRole);
    auto* hiveItem = new QStandardItem("Hive");
    hiveItem->setData(QVariant::fromValue(&hive), SourceRecordRole);
    banks.appendRow(cryptItem);
    banks.appendRow(hiveItem);

    MapBanksComboModel combo(&banks, nullptr);
    MapBanksTreeModel  tree(&combo, nullptr);
    const ModelChecker checker(&tree);
    // Three top rows: the "no bank" row that the combo model adds, then "Crypt" and "Hive".
    ASSERT_EQ(tree.rowCount(), 3);
    EXPECT_EQ(tree.columnCount(), 1);

    const QModelIndex none = tree.index(0, 0);
    EXPECT_EQ(none.data().toString(), "-- No creature bank --");
    EXPECT_EQ(tree.rowCount(none), 0);
    // "No bank" is a valid choice in itself, so it can be selected and is a leaf.
    EXPECT_EQ(tree.flags(none), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);

    const QModelIndex bank = tree.index(1, 0);
    EXPECT_EQ(bank.data().toString(), "Crypt");
    // A bank with variants only groups them: it is enabled, so it can be opened, but only a
    // variant can be selected.
    EXPECT_EQ(tree.flags(bank), Qt::ItemIsEnabled);
    EXPECT_FALSE(tree.parent(bank).isValid());
    ASSERT_EQ(tree.rowCount(bank), 2);
    const QString texts[] = {"Crypt Small", "Crypt Large"};
    for (int row = 0; row < 2; ++row) {
        const QModelIndex variant = tree.index(row, 0, bank);
        EXPECT_EQ(variant.data().toString(), texts[row]);
        // A variant has no record of its own and gives its bank's record, so the row is needed to
        // tell the variants apart.
        EXPECT_EQ(recordOf<Core::LibraryMapBank>(variant.data(SourceRecordRole)), &crypt);
        // The bank's 40x30 picture is scaled by 32/40 = 0.8 to 32x24.
        EXPECT_EQ(variant.data(Qt::DecorationRole).value<QPixmap>().size(), QSize(32, 24));
        EXPECT_FALSE(variant.data(VariantNamesRole).isValid());
        // Equality of model indexes includes the internal id, so parent must rebuild exactly the
        // index that the tree gave out for the bank.
        EXPECT_EQ(tree.parent(variant), bank);
        EXPECT_EQ(tree.rowCount(variant), 0);
        EXPECT_EQ(tree.flags(variant), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    }
    // Rows past the last variant and columns past the first must give invalid indexes, not ones
    // pointing at nothing.
    EXPECT_FALSE(tree.index(2, 0, bank).isValid());
    EXPECT_FALSE(tree.index(0, 1).isValid());
    EXPECT_EQ(tree.rowCount(tree.index(2, 0)), 0); // a bank without variants
    EXPECT_TRUE(checker.failures().isEmpty()) << checker.failures().join("\n").toStdString();
}

}
