/*
 * Checks the list models that present game records, where each row ties a source record to a Gui
 * wrapper and answers roles for names, icons and lookups. The fixture registers plain coloured
 * pictures and supplies one record of each kind, so the colour of a pixel tells which picture a
 * role returned. checkModel() takes every model type through the same steps of adding, finding and
 * clearing, and the later tests cover the roles, the special artifacts and the provider
 * interfaces. Models keep the addresses of records, so a record must stay alive while a model
 * still lists it.
 */
#include "RecordListModels.hpp"

#include "GuiTestServices.hpp"
#include "ModelTestUtils.hpp"
#include "QtTestUtils.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <deque>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;
using Testing::ModelChecker;
using Testing::ScopedLocale;

namespace {

// Each picture has one colour of its own, and these names match the picture names used in the
// records.
const QColor small(255, 0, 0);
const QColor large(0, 0, 255);
const QColor expert(0, 255, 0);

QColor colorOf(const QVariant& value)
{
    // A variant without a picture converts to a null pixmap, and that ends up as the invalid
    // colour which the role table uses for "no picture".
    return Testing::pixelColor(value.value<QPixmap>());
}

// One record of every kind, each naming the pictures "small" and "large" where it has icons.
struct Records {
    Records()
    {
        def.id                         = "small";
        artifact.id                    = "sod.artifact.sword";
        artifact.pres.iconStash        = "small";
        // Factions are given no picture, so their row in the role table is the one that stays
        // empty for every icon role.
        faction.id                     = "sod.faction.castle";
        hero.id                        = "sod.hero.orrin";
        hero.pres.portraitSmall        = "small";
        hero.pres.portrait             = "large";
        bank.id                        = "sod.mapBank.crypt";
        // Points to a member of this same object. A copy of Records would still refer to the def
        // of the original, so keep one instance and pass references.
        bank.objectDefs.m              = {{"", &def}};
        // The names of the variants are what VariantNamesRole returns, in this order.
        bank.variants                  = {{.name = "a"}, {.name = "b"}};
        player.id                      = "sod.player.red";
        player.pres.icon               = "small";
        skill.id                       = "sod.skill.archery";
        // Levels 0 and 2 get different pictures, so the colour shows which level's icon the skills
        // model displays: it is the expert one.
        skill.pres.levels[0].iconSmall = "large";
        skill.pres.levels[2].iconSmall = "expert";
        spell.id                       = "sod.spell.haste";
        spell.pres.iconInt             = "small";
        terrain.id                     = "sod.terrain.dirt";
        terrain.pres.defFile           = "small";
        terrain.pres.centerTilesOffset = 0;
        unit.id                        = "sod.unit.pikeman";
        unit.pres.portraitSM           = "small";
        unit.pres.portrait             = "large";
        // Chinese has both forms here. Listing the singular in that locale is therefore a choice
        // of the model and not a fallback for a missing plural.
        unit.pres.name                 = {{{"en_US", "Pikeman"}, {"zh_CN", "zh one"}}};
        unit.pres.namePlural           = {{{"en_US", "Pikemen"}, {"zh_CN", "zh plural"}}};
    }

    Core::LibraryObjectDef      def;
    Core::LibraryArtifact       artifact;
    Core::LibraryFaction        faction;
    Core::LibraryHero           hero;
    Core::LibraryMapBank        bank;
    Core::LibraryPlayer         player;
    Core::LibrarySecondarySkill skill;
    Core::LibrarySpell          spell;
    Core::LibraryTerrain        terrain;
    Core::LibraryUnit           unit;
};

class RecordListModelsTest : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture. The pictures are added first and reload() comes
    // last, so models made in the test body find them.
    void SetUp() override
    {
        m_services.pack.addPicture("small", QSize(4, 4), small);
        m_services.pack.addPicture("large", QSize(8, 8), large);
        m_services.pack.addPicture("expert", QSize(4, 4), expert);
        m_services.reload();
    }

    template<class Model>
    std::unique_ptr<Model> model()
    {
        return std::make_unique<Model>(&m_services.musicBox, m_services.graphics.get(), nullptr);
    }

    // Both members outlive the local models of a test, which point into them.
    GuiTestServices m_services;
    Records         m_records;
};

// A model of each kind with its record added twice and a second record of its own.
template<class Model, class R>
void checkModel(Model& model, const R& record, const char* recordType, const char* wrapperType)
{
    // The same checks run for every kind of record, so the type name is added to each failure
    // message to tell them apart.
    SCOPED_TRACE(recordType);
    // Attached while the model is still empty, so that it follows every insertion and the clearing
    // below.
    const ModelChecker checker(&model);
    // The copy differs from the record in its id alone, so a lookup by any other content would
    // confuse the two. It is a local that dies with this function, while the model lives a little
    // longer; clear() takes it out of the model before that.
    R                  other = record;
    other.id += ".other";
    model.addRecord(&record);
    model.addRecord(&other);
    model.addRecord(&record);
    // Adding the same record again appends a third row and does not replace or skip the first.
    EXPECT_EQ(model.rowCount(), 3);
    // A list: rows have no children.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);

    // Both lookups point to the newest row of a record added twice.
    const auto* newest = model.index(2, 0).data(GuiObjectRole).template value<const typename Model::Wrapper*>();
    // Needed before the comparisons: if both sides were null, the lookups would appear to work.
    ASSERT_TRUE(newest);
    EXPECT_EQ(model.find(record.id), newest);
    EXPECT_EQ(model.find(&record), newest);
    EXPECT_EQ(model.find(other.id)->getSource(), &other);
    // An unknown id, an empty id and a null record all give null, so callers can test the result
    // without checking their key first.
    EXPECT_FALSE(model.find(std::string("sod.no.such")));
    EXPECT_FALSE(model.find(std::string()));
    EXPECT_FALSE(model.find(static_cast<const R*>(nullptr)));

    const QVariant source = model.index(0, 0).data(SourceRecordRole);
    // The name of the type stored in the variant is checked as a string, because a differently
    // named pointer type would still compile here.
    EXPECT_STREQ(source.typeName(), recordType);
    EXPECT_EQ(source.template value<const R*>(), &record);
    EXPECT_STREQ(model.index(0, 0).data(GuiObjectRole).typeName(), wrapperType);
    EXPECT_FALSE(model.index(0, 0).data(262).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());

    // Clearing must empty both lookup tables along with the rows, or a find would return the
    // wrapper of a row that no longer exists.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.find(record.id));
    EXPECT_FALSE(model.find(&record));
    // A cleared model can be filled again with a record it held before.
    model.addRecord(&record);
    EXPECT_EQ(model.find(&record)->getSource(), &record);
    // Read at the very end, so it covers all the changes made above.
    EXPECT_EQ(checker.failures(), QStringList());
}

}

TEST_F(RecordListModelsTest, EveryModelPassesTheModelTesterAndFindsItsRecords)
{
    // The temporary model lives until the end of the whole statement, that is, until checkModel()
    // has returned.
    checkModel(*model<ArtifactsModel>(), m_records.artifact, "Zarovia::Core::LibraryArtifactConstPtr",
        "Zarovia::Gui::GuiArtifactConstPtr");
    checkModel(
        *model<FactionsModel>(), m_records.faction, "Zarovia::Core::LibraryFactionConstPtr", "Zarovia::Gui::GuiFactionConstPtr");
    checkModel(*model<HeroesModel>(), m_records.hero, "Zarovia::Core::LibraryHeroConstPtr", "Zarovia::Gui::GuiHeroConstPtr");
    checkModel(
        *model<MapBanksModel>(), m_records.bank, "Zarovia::Core::LibraryMapBankConstPtr", "Zarovia::Gui::GuiMapBankConstPtr");
    checkModel(
        *model<PlayersModel>(), m_records.player, "Zarovia::Core::LibraryPlayerConstPtr", "Zarovia::Gui::GuiPlayerConstPtr");
    checkModel(
        *model<SkillsModel>(), m_records.skill, "Zarovia::Core::LibrarySecondarySkillConstPtr", "Zarovia::Gui::GuiSkillConstPtr");
    checkModel(*model<SpellsModel>(), m_records.spell, "Zarovia::Core::LibrarySpellConstPtr", "Zarovia::Gui::GuiSpellConstPtr");
    checkModel(
        *model<TerrainsModel>(), m_records.terrain, "Zarovia::Core::LibraryTerrainConstPtr", "Zarovia::Gui::GuiTerrainConstPtr");
    checkModel(*model<UnitsModel>(), m_records.unit, "Zarovia::Core::LibraryUnitConstPtr", "Zarovia::Gui::GuiUnitConstPtr");
}

TEST_F(RecordListModelsTest, RoleTable)
{
    auto artifacts = model<ArtifactsModel>();
    auto factions  = model<FactionsModel>();
    auto heroes    = model<HeroesModel>();
    auto banks     = model<MapBanksModel>();
    auto players   = model<PlayersModel>();
    auto skills    = model<SkillsModel>();
    auto spells    = model<SpellsModel>();
    auto terrains  = model<TerrainsModel>();
    auto units     = model<UnitsModel>();
    artifacts->addRecord(&m_records.artifact);
    factions->addRecord(&m_records.faction);
    heroes->addRecord(&m_records.hero);
    banks->addRecord(&m_records.bank);
    players->addRecord(&m_records.player);
    skills->addRecord(&m_records.skill);
    spells->addRecord(&m_records.spell);
    terrains->addRecord(&m_records.terrain);
    units->addRecord(&m_records.unit);

    // The colour each role shows for the one row; an invalid colour means no picture.
    struct Case {
        const char*               name;
        const QAbstractItemModel* model;
        QColor                    decoration, iconSmall, iconMedium, iconLarge;
        bool                      variants;
    };
    // A default QColor is invalid, which is how a null picture is reported by colorOf().
    const QColor none;
    // An artifact shows its one stash icon at every size. Heroes and units have a small and a
    // large portrait, and the medium role already takes the large one. The remaining kinds that
    // have a picture offer it only as decoration and small icon. Map banks get theirs through the
    // object def, and they are the one kind with variant names.
    const Case   cases[] = {
          {"artifacts", artifacts.get(), small, small, small, small, false},
          {"factions", factions.get(), none, none, none, none, false},
          {"heroes", heroes.get(), small, small, large, large, false},
          {"map banks", banks.get(), small, small, none, none, true},
          {"players", players.get(), small, small, none, none, false},
          {"skills", skills.get(), expert, expert, none, none, false},
          {"spells", spells.get(), small, small, none, none, false},
          {"terrains", terrains.get(), small, small, none, none, false},
          {"units", units.get(), small, small, large, large, false},
    };
    for (const Case& c : cases) {
        const QModelIndex row = c.model->index(0, 0);
        EXPECT_EQ(colorOf(row.data(Qt::DecorationRole)), c.decoration) << c.name;
        EXPECT_EQ(colorOf(row.data(IconSmallRole)), c.iconSmall) << c.name;
        EXPECT_EQ(colorOf(row.data(IconMediumRole)), c.iconMedium) << c.name;
        EXPECT_EQ(colorOf(row.data(IconLargeRole)), c.iconLarge) << c.name;
        EXPECT_EQ(row.data(VariantNamesRole).isValid(), c.variants) << c.name;
        EXPECT_FALSE(row.data(262).isValid()) << c.name;
        // Tooltips are not provided by any of these models, so a view shows none.
        EXPECT_FALSE(c.model->index(0, 0).data(Qt::ToolTipRole).isValid()) << c.name;
        // Invalid indexes give nothing for the icon roles as well.
        EXPECT_FALSE(c.model->data(QModelIndex(), Qt::DecorationRole).isValid()) << c.name;
    }
    EXPECT_EQ(banks->index(0, 0).data(VariantNamesRole).toStringList(), (QStringList{"a", "b"}));
    // Stricter than the colour check: the variant itself must be invalid, since a null pixmap
    // inside a valid variant would give the same colour.
    EXPECT_FALSE(factions->index(0, 0).data(Qt::DecorationRole).isValid());

    // Units are listed by their plural name, except in Chinese.
    {
        // The row was added earlier, so the name must follow the locale in force when the data is
        // read.
        ScopedLocale locale("en_US");
        EXPECT_EQ(units->index(0, 0).data(Qt::DisplayRole).toString(), "Pikemen");
    }
    {
        ScopedLocale locale("zh_CN");
        EXPECT_EQ(units->index(0, 0).data(Qt::DisplayRole).toString(), "zh one");
    }
}

TEST_F(RecordListModelsTest, ArtifactsModelFindsTheMachinesItKnows)
{
    // Added after SetUp() has already loaded the pack, so a second reload() is needed before the
    // model is made.
    m_services.pack.addPicture("artifactsInventoryLock", QSize(4, 4), large);
    m_services.reload();
    const auto artifacts = model<ArtifactsModel>();
    EXPECT_EQ(colorOf(QVariant(artifacts->getLockIcon())), large);

    artifacts->addRecord(&m_records.artifact);
    // The model holds only a sword so far, and both lookups must answer null while their artifact
    // is missing.
    EXPECT_FALSE(artifacts->findCatapult());
    EXPECT_FALSE(artifacts->findSpellbook());

    Core::LibraryArtifact catapult;
    // The records take their ids from the model's constants, but the checks below spell the ids
    // out. A changed constant is noticed that way.
    catapult.id = ArtifactsModel::s_catapult;
    Core::LibraryArtifact spellbook;
    spellbook.id = ArtifactsModel::s_spellbook;
    artifacts->addRecord(&catapult);
    artifacts->addRecord(&spellbook);
    EXPECT_EQ(artifacts->findCatapult()->getSource()->id, "sod.artifact.battleMachine.catapult");
    EXPECT_EQ(artifacts->findSpellbook()->getSource()->id, "sod.artifact.special.spellbook");
}

TEST_F(RecordListModelsTest, ProviderInterfacesFindThroughTheModels)
{
    const auto units  = model<UnitsModel>();
    const auto heroes = model<HeroesModel>();
    const auto skills = model<SkillsModel>();
    const auto spells = model<SpellsModel>();
    units->addRecord(&m_records.unit);
    heroes->addRecord(&m_records.hero);
    skills->addRecord(&m_records.skill);
    spells->addRecord(&m_records.spell);
    // The same objects are used through their interfaces, which look up by record. Each result
    // must be the very wrapper that the model finds by id.
    const GuiUnitProvider&  unitProvider  = *units;
    const GuiHeroProvider&  heroProvider  = *heroes;
    const GuiSkillProvider& skillProvider = *skills;
    const GuiSpellProvider& spellProvider = *spells;
    EXPECT_EQ(unitProvider.find(&m_records.unit), units->find(m_records.unit.id));
    EXPECT_EQ(heroProvider.find(&m_records.hero), heroes->find(m_records.hero.id));
    EXPECT_EQ(skillProvider.find(&m_records.skill), skills->find(m_records.skill.id));
    EXPECT_EQ(spellProvider.find(&m_records.spell), spells->find(m_records.spell.id));
    // A null record is accepted through the interface too and gives null.
    EXPECT_FALSE(unitProvider.find(nullptr));
}
