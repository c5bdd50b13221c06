/*
 * Checks which rows the filter proxies let through. A test fills a deque of records, modelOf hands
 * their addresses to a list model, and a proxy over that model decides row by row from the record
 * behind each row. shownIds then turns the surviving rows back into ids for comparison with an
 * expected set. A ModelChecker is attached before the source is set in the tests that use one, so
 * it also watches the change of source, and its failures are read last.
 */
#include "FilterModels.hpp"
#include "RecordListModels.hpp"

#include "GuiTestServices.hpp"
#include "ModelTestUtils.hpp"
#include "TestUtils.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtCore/QStringListModel>

#include <gtest/gtest.h>

#include <deque>
#include <set>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;
using Testing::LogCapture;
using Testing::ModelChecker;

namespace {

// The record ids the proxy shows, checked by Qt's model tester while the proxy works.
std::set<std::string> shownIds(QSortFilterProxyModel& proxy)
{
    // A set drops order and duplicates, so these tests say which records pass but nothing about
    // how the proxy sorts them.
    std::set<std::string> ids;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        // The text is read from the source row, not from the proxy. It equals the id because
        // named() writes the id into untranslatedName as well.
        const QModelIndex source = proxy.mapToSource(proxy.index(row, 0));
        ids.insert(source.data(Qt::DisplayRole).toString().toStdString());
    }
    return ids;
}

// The models receive the music box and the graphics library as raw pointers. The fixture owns both
// and outlives the locals of a test body, so the models are gone before the services are.
class FilterModelsTest : public ::testing::Test {
protected:
    template<class Model, class R>
    std::unique_ptr<Model> modelOf(const std::deque<R>& records)
    {
        // The parent is null, so the unique_ptr is the sole owner of the model.
        auto model = std::make_unique<Model>(&m_services.musicBox, m_services.graphics.get(), nullptr);
        // The model gets the address of each record, so the deque is declared before the model in
        // each test and is not changed afterwards.
        for (const R& record : records)
            model->addRecord(&record);
        return model;
    }

    GuiTestServices m_services;
};

// Records named by their ids, which the models show as names.
template<class R>
R named(const std::string& id)
{
    R record;
    record.id               = id;
    record.untranslatedName = id;
    return record;
}

Core::LibraryArtifact artifact(const std::string& id, Core::ArtifactSlotType slot, Core::ArtifactClass artifactClass)
{
    auto record          = named<Core::LibraryArtifact>(id);
    record.slot          = slot;
    record.artifactClass = artifactClass;
    return record;
}

}

TEST_F(FilterModelsTest, ArtifactsTruthTable)
{
    using Slot  = Core::ArtifactSlotType;
    using Class = Core::ArtifactClass;
    // Slot and class are combined on purpose: two records share Slot::Sword and differ in class,
    // two are BagOnly, and Special and BM each occur both inside and outside the bag.
    const std::deque<Core::LibraryArtifact> records{
        artifact("bagSpecial", Slot::BagOnly, Class::Special),
        artifact("ballista", Slot::BmShoot, Class::BM),
        artifact("bagMachine", Slot::BagOnly, Class::BM),
        artifact("scroll", Slot::Misc, Class::Scroll),
        artifact("sword", Slot::Sword, Class::Minor),
        artifact("specialSword", Slot::Sword, Class::Special),
        artifact("helm", Slot::Helm, Class::Major),
    };
    const auto           source = modelOf<ArtifactsModel>(records);
    ArtifactsFilterModel proxy(nullptr);
    const ModelChecker   checker(&proxy);
    proxy.setSourceModel(source.get());
    // Qt switches this property on by default. With it off, Qt does not filter again by itself
    // when source data changes.
    EXPECT_FALSE(proxy.dynamicSortFilter());

    using Ids = std::set<std::string>;
    // This is the state before setFilterIndex is called, and it equals the case -1 below. The
    // special sword and the ballista are hidden, while bagSpecial and bagMachine, of the same two
    // classes, stay because their slot is BagOnly.
    EXPECT_EQ(shownIds(proxy), (Ids{"bagSpecial", "bagMachine", "scroll", "sword", "helm"}));
    // An index from 0 up is a slot value: 0 gives the sword but not the special sword of the same
    // slot, and BmShoot brings out the ballista that the default hides. The index -2 shows all
    // seven records, and -1 is the default choice.
    const std::pair<int, Ids> cases[] = {
        {0, {"sword"}},
        {int(Slot::Helm), {"helm"}},
        {int(Slot::BmShoot), {"ballista"}},
        {int(Slot::Ring), {}},
        {-2, {"bagSpecial", "ballista", "bagMachine", "scroll", "sword", "specialSword", "helm"}},
        {-1, {"bagSpecial", "bagMachine", "scroll", "sword", "helm"}},
    };
    // One proxy goes through the cases in turn, so each call has to filter again from the previous
    // state. The last step narrows seven rows to five.
    for (const auto& [filterIndex, ids] : cases) {
        proxy.setFilterIndex(filterIndex);
        EXPECT_EQ(shownIds(proxy), ids) << filterIndex;
    }
    EXPECT_EQ(checker.failures(), QStringList());
}

TEST_F(FilterModelsTest, FactionsTruthTable)
{
    using Alignment = Core::LibraryFaction::Alignment;
    std::deque<Core::LibraryFaction> records;
    for (const auto& [id, alignment] :
        std::initializer_list<std::pair<const char*, Alignment>>{{"good", Alignment::Good}, {"evil", Alignment::Evil},
            {"neutral", Alignment::Neutral}, {"independent", Alignment::Independent}, {"special", Alignment::Special}}) {
        records.push_back(named<Core::LibraryFaction>(id));
        records.back().alignment = alignment;
    }
    const auto source = modelOf<FactionsModel>(records);
    using Ids         = std::set<std::string>;
    // The flag is a constructor argument, so each value needs its own proxy, while the source
    // model is shared. The special faction stays hidden with both values.
    for (const bool withIndependent : {true, false}) {
        FactionsFilterModel proxy(withIndependent, nullptr);
        const ModelChecker  checker(&proxy);
        proxy.setSourceModel(source.get());
        const Ids expected = withIndependent ? Ids{"good", "evil", "neutral", "independent"} : Ids{"good", "evil", "neutral"};
        EXPECT_EQ(shownIds(proxy), expected);
        EXPECT_EQ(checker.failures(), QStringList());
    }
}

TEST_F(FilterModelsTest, SpellsThatCanBeTaught)
{
    std::deque<Core::LibrarySpell> spells{named<Core::LibrarySpell>("taught"), named<Core::LibrarySpell>("special")};
    // Only the second spell is changed. The first keeps the default of isTeachable, so the test
    // relies on that default letting a spell through.
    spells[1].isTeachable     = false;
    const auto         source = modelOf<SpellsModel>(spells);
    SpellsFilterModel  proxy(nullptr);
    const ModelChecker checker(&proxy);
    proxy.setSourceModel(source.get());
    EXPECT_EQ(shownIds(proxy), std::set<std::string>{"taught"});
    EXPECT_EQ(checker.failures(), QStringList());
}

TEST_F(FilterModelsTest, TerrainsWithoutObstacles)
{
    std::deque<Core::LibraryTerrain> terrains{named<Core::LibraryTerrain>("grass"), named<Core::LibraryTerrain>("rock")};
    terrains[1].isObstacle     = true;
    const auto          source = modelOf<TerrainsModel>(terrains);
    TerrainsFilterModel proxy(nullptr);
    const ModelChecker  checker(&proxy);
    proxy.setSourceModel(source.get());
    EXPECT_EQ(shownIds(proxy), std::set<std::string>{"grass"});
    EXPECT_EQ(checker.failures(), QStringList());
}

TEST_F(FilterModelsTest, UnitsOfSpecialFactionsAndWithoutFactionAreHidden)
{
    using Alignment   = Core::LibraryFaction::Alignment;
    auto good         = named<Core::LibraryFaction>("castle");
    good.alignment    = Alignment::Good;
    // The id says neutral but the alignment is Independent, so the peasant shows that units of an
    // independent faction are offered.
    auto neutral      = named<Core::LibraryFaction>("neutral");
    neutral.alignment = Alignment::Independent;
    auto special      = named<Core::LibraryFaction>("special");
    special.alignment = Alignment::Special;
    std::deque<Core::LibraryUnit> units{named<Core::LibraryUnit>("pikeman"), named<Core::LibraryUnit>("peasant"),
        named<Core::LibraryUnit>("ballista"), named<Core::LibraryUnit>("stray")};
    units[0].factionId        = &good;
    units[1].factionId        = &neutral;
    units[2].factionId        = &special;
    const auto         source = modelOf<UnitsModel>(units);
    UnitsFilterModel   proxy(nullptr);
    const ModelChecker checker(&proxy);
    // The capture starts before the source is set, because the filter may run from that moment on.
    LogCapture         log;
    proxy.setSourceModel(source.get());
    EXPECT_EQ(shownIds(proxy), (std::set<std::string>{"pikeman", "peasant"}));
    // The unit without a faction is hidden, with a line each time the filter looks at it.
    EXPECT_TRUE(log.contains(Kestrum::LogLevel::Warning, "Unit 'stray' has no faction; it is not offered"));
    // One line means that the filter judged the stray unit once. Reading the rows in shownIds uses
    // the finished mapping and does not ask again.
    EXPECT_EQ(log.upTo(Kestrum::LogLevel::Warning).size(), 1u);
    EXPECT_EQ(checker.failures(), QStringList());
}

TEST_F(FilterModelsTest, RowsWithoutARecordOfTheKindAreHidden)
{
    // A string list has rows and text but no records, so the filter has to cope with a row that
    // yields none.
    QStringListModel plain(QStringList{"a", "b"});
    UnitsFilterModel units(nullptr);
    units.setSourceModel(&plain);
    EXPECT_EQ(units.rowCount(), 0);

    // Records of another kind do not count either.
    const std::deque<Core::LibraryTerrain> terrains{named<Core::LibraryTerrain>("grass")};
    const auto                             terrainModel = modelOf<TerrainsModel>(terrains);
    SpellsFilterModel                      spells(nullptr);
    spells.setSourceModel(terrainModel.get());
    EXPECT_EQ(spells.rowCount(), 0);
}
