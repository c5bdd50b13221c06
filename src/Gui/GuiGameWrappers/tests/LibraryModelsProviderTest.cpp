/*
 * Builds a LibraryModelsProvider over a game database and checks the list models and the shared
 * UiCommonModel it hands out. The first test uses the bundled content and compares model rows with
 * container records, while the other two use small databases filled by hand. Databases and records
 * hold plain pointers, so a record has to live as long as the provider that shows it. Pictures go
 * into the pack first, then reload() is called, and only then is the provider made, because its
 * icon maps are read straight after construction.
 */
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "FakeGameDatabase.hpp"
#include "ContentDatabase.hpp"
#include "GuiTestServices.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <gtest/gtest.h>

#include <deque>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;

namespace {

// Row i of the model holds record i of the container.
template<class Model, class R>
void expectOneRowPerRecord(const Model* model, const Core::IGameDatabase::ContainerInterface<R>* container, const char* kind)
{
    const auto& records = container->records();
    // The assertion leaves this helper on a size mismatch, so the loop cannot ask for rows that do
    // not exist. The calling test still goes on to the next model.
    ASSERT_EQ(model->rowCount(), int(records.size())) << kind;
    // Pointers are compared, so a row holding an equal copy of the record would fail, and so would
    // the right records in another order.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(model->index(int(i), 0).data(SourceRecordRole).template value<const R*>(), records[i]) << kind << " " << i;
}

}

TEST(LibraryModelsProvider, FillsEveryModelFromTheBundledDatabase)
{
    const Core::IGameDatabase*  database = Testing::contentDatabase("sod_base");
    // Declared before the provider, so it is destroyed after it: the provider is given addresses
    // inside these services.
    GuiTestServices             services;
    const LibraryModelsProvider provider(database, &services.musicBox, services.graphics.get(), &services.settings, nullptr);

    expectOneRowPerRecord(provider.artifacts(), database->artifacts(), "artifacts");
    expectOneRowPerRecord(provider.factions(), database->factions(), "factions");
    expectOneRowPerRecord(provider.heroes(), database->heroes(), "heroes");
    expectOneRowPerRecord(provider.mapBanks(), database->mapBanks(), "map banks");
    expectOneRowPerRecord(provider.players(), database->players(), "players");
    expectOneRowPerRecord(provider.skills(), database->secSkills(), "skills");
    expectOneRowPerRecord(provider.spells(), database->spells(), "spells");
    expectOneRowPerRecord(provider.terrains(), database->terrains(), "terrains");
    expectOneRowPerRecord(provider.units(), database->units(), "units");
    // Two empty lists would also pass the comparison above, so at least one container must be
    // shown to have content.
    EXPECT_GT(provider.units()->rowCount(), 0);

    EXPECT_EQ(provider.database(), database);
    EXPECT_EQ(provider.appSettings(), &services.settings);
    // Two calls must return the same object, not a new one each time.
    EXPECT_EQ(provider.ui(), provider.ui());
    // A QObject deletes its children, so this parent link ties the life of every model to the
    // provider.
    for (const QObject* model :
        std::initializer_list<const QObject*>{provider.artifacts(), provider.factions(), provider.heroes(), provider.mapBanks(),
            provider.players(), provider.skills(), provider.spells(), provider.terrains(), provider.ui(), provider.units()})
        EXPECT_EQ(model->parent(), &provider);
    // The meta object reports the class's own name only if the class has its own Q_OBJECT;
    // otherwise the name of a base class would appear here.
    EXPECT_STREQ(provider.metaObject()->className(), "Zarovia::Gui::LibraryModelsProvider");
    EXPECT_STREQ(provider.ui()->metaObject()->className(), "Zarovia::Gui::UiCommonModel");
    // One sound per spell, prepared when the wrapper was made, and the common click.
    EXPECT_EQ(services.musicBox.m_effects.size(), database->spells()->records().size() + 1);
    EXPECT_EQ(services.musicBox.m_music.size(), 2u);

    // Both maps need an entry for each resource, with or without a picture. Two resources sharing
    // a key would make a map smaller than the list.
    const auto& resources = database->resources()->records();
    EXPECT_EQ(provider.ui()->resourceIcons.size(), int(resources.size()));
    EXPECT_EQ(provider.ui()->resourceIconsSmall.size(), int(resources.size()));
}

TEST(LibraryModelsProvider, ResourceIconsAreLoadedAndFittedInto24)
{
    GuiTestServices services;
    services.pack.addPicture("icon32", QSize(32, 32), Qt::red);
    services.pack.addPicture("icon48x24", QSize(48, 24), Qt::red);
    services.pack.addPicture("icon16", QSize(16, 16), Qt::red);
    // The name "sheet:2:1" used below points into this sprite: 2 is the key of its only group and
    // 1 the index of a frame in it.
    services.pack.addSprite("sheet", QSize(30, 60), {{2, {Testing::FrameSpec{}, Testing::FrameSpec{QSize(30, 60), Qt::blue}}}});
    services.reload();

    // A deque does not move its elements when it grows at the end, so addresses of the records
    // stay valid for the database.
    std::deque<Core::LibraryResource> resources;
    for (const auto& [id, icon] : std::initializer_list<std::pair<const char*, const char*>>{
             {"gold", "icon32"}, {"wood", "icon48x24"}, {"ore", "icon16"}, {"gems", "sheet:2:1"}, {"mercury", "absent"}}) {
        resources.emplace_back();
        resources.back().id               = id;
        resources.back().pres.icon        = icon;
        // The name is what the tile for a missing picture shows, so "mercury" can be expected
        // literally at the end.
        resources.back().untranslatedName = id;
    }
    Testing::FakeGameDatabase database;
    // Taken by reference, since the database stores the address and a loop copy would be gone
    // after its turn.
    for (const auto& resource : resources)
        database.container<Core::LibraryResource>().add(resource.id, &resource);
    Core::LibraryUnit unit;
    unit.id = "sod.unit.pikeman";
    database.container<Core::LibraryUnit>().add(unit.id, &unit);

    const LibraryModelsProvider provider(&database, &services.musicBox, services.graphics.get(), &services.settings, nullptr);
    const UiCommonModel&        ui = *provider.ui();
    struct Case {
        QString id;
        QSize   full;
        QSize   small;
    };
    // The small icon fits into 24x24 with its proportions kept: 48x24 is scaled by 24/48 to 24x12,
    // and 30x60 by 24/60 to 12x24. The 16x16 picture already fits and is not enlarged.
    const Case cases[] = {
        {"gold", {32, 32}, {24, 24}},
        {"wood", {48, 24}, {24, 12}},
        {"ore", {16, 16}, {16, 16}},
        {"gems", {30, 60}, {12, 24}},
    };
    for (const Case& c : cases) {
        // Checked first because reading an absent key from a const map just yields an empty
        // pixmap, which would hide the real cause.
        ASSERT_TRUE(ui.resourceIcons.contains(c.id)) << c.id.toStdString();
        EXPECT_EQ(ui.resourceIcons[c.id].size(), c.full) << c.id.toStdString();
        EXPECT_EQ(ui.resourceIconsSmall[c.id].size(), c.small) << c.id.toStdString();
    }
    // A missing picture is a tile naming the resource, the small one drawn in its own size.
    EXPECT_EQ(ui.resourceIcons.value("mercury").size(), QSize(32, 32));
    // Pixels are compared, because a 32x32 tile scaled down to 24x24 would have the right size
    // too.
    EXPECT_EQ(ui.resourceIconsSmall.value("mercury").toImage(), pictureOrName(QPixmap(), "mercury", {24, 24}).toImage());
    EXPECT_EQ(provider.units()->rowCount(), 1);
}

TEST(LibraryModelsProvider, DatabaseWithoutResourcesLeavesTheIconMapsEmpty)
{
    GuiTestServices           services;
    Testing::FakeGameDatabase database;
    Core::LibrarySpell        spell;
    spell.id = "sod.spell.haste";
    database.container<Core::LibrarySpell>().add(spell.id, &spell);
    // The music box and the settings are null here although a spell is present, so construction
    // must cope without either.
    const LibraryModelsProvider provider(&database, nullptr, services.graphics.get(), nullptr, nullptr);
    EXPECT_TRUE(provider.ui()->resourceIcons.isEmpty());
    EXPECT_TRUE(provider.ui()->resourceIconsSmall.isEmpty());
    EXPECT_EQ(provider.spells()->rowCount(), 1);
    EXPECT_EQ(provider.artifacts()->rowCount(), 0);
}
