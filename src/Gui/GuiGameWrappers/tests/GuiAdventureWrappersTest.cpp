/*
 * Checks the wrappers that let the GUI edit an army in place: stacks inside a squad, a hero, and
 * the army around both. An edit is written straight into the wrapped Core structure, and
 * dataChanged travels from the part up to the army. The wrappers remember which unit or hero
 * wrapper they show, so a change made directly in the structure appears only after updateGuiState
 * or externalChange. The tests therefore compare three things after a step: the structure, the
 * wrapper's answers and the number of signals.
 */
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "RecordListModels.hpp"

#include "GuiTestServices.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"

#include <QtCore/QAbstractItemModel>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;

namespace {

// Two units, two heroes of one faction (a warrior and a mage), their skills and spells, and the
// list models over them.
class GuiAdventureWrappersTest : public ::testing::Test {
protected:
    GuiAdventureWrappersTest()
    {
        pikeman.id = "sod.unit.pikeman";
        archer.id  = "sod.unit.archer";

        faction.id                             = "sod.faction.castle";
        faction.warriorClass.id                = "sod.class.knight";
        faction.warriorClass.untranslatedName  = "Knight";
        // The two classes have different start values, so a hero's primary parameters tell which
        // class they were taken from.
        faction.warriorClass.startParams.ad    = {2, 2};
        faction.warriorClass.startParams.magic = {1, 1};
        faction.mageClass.id                   = "sod.class.cleric";
        faction.mageClass.untranslatedName     = "Cleric";
        faction.mageClass.startParams.ad       = {1, 0};
        faction.mageClass.startParams.magic    = {2, 2};
        archery.id                             = "sod.skill.archery";
        wisdom.id                              = "sod.skill.wisdom";
        bless.id                               = "sod.spell.bless";
        orrin.id                               = "sod.hero.orrin";
        orrin.untranslatedName                 = "Orrin";
        orrin.factionId                        = &faction;
        orrin.isWarrior                        = true;
        // The skill level in the record is 1. The hero test gives the army's hero level 2 in the
        // same skill, which makes a reset visible.
        orrin.secondarySkills                  = {{&archery, 1}};
        adela.id                               = "sod.hero.adela";
        adela.untranslatedName                 = "Adela";
        adela.factionId                        = &faction;
        adela.isWarrior                        = false;
        adela.secondarySkills                  = {{&wisdom, 0}};
        // Only Adela has a start spell, so a spell book holding bless shows that her record was
        // applied.
        adela.startSpellId                     = &bless;
        sword.id                               = "sod.artifact.sword";
        sword.artifactClass                    = Core::ArtifactClass::Treasure;

        // The records are filled in before they are added. The tests later look up wrappers with
        // find by these same addresses, so the records must stay where they are.
        units.addRecord(&pikeman);
        units.addRecord(&archer);
        heroes.addRecord(&orrin);
        heroes.addRecord(&adela);
        skills.addRecord(&archery);
        skills.addRecord(&wisdom);
        spells.addRecord(&bless);
        artifacts.addRecord(&sword);
    }

    // An army of seven empty stacks and a hero without a record.
    Core::AdventureArmy emptyArmy() const
    {
        Core::AdventureArmy army;
        // The vector gets its size before an army wrapper is built on it, and the tests then
        // change elements only in place. Resizing it later could move the stacks to other
        // addresses.
        army.squad.stacks.resize(7);
        return army;
    }

    // The order of the members matters: the models below take pointers from services in their
    // initializers. Members are destroyed in reverse order, so the models go before the records
    // and services they point to.
    GuiTestServices             services;
    Core::LibraryUnit           pikeman;
    Core::LibraryUnit           archer;
    Core::LibraryFaction        faction;
    Core::LibrarySecondarySkill archery;
    Core::LibrarySecondarySkill wisdom;
    Core::LibrarySpell          bless;
    Core::LibraryHero           orrin;
    Core::LibraryHero           adela;
    Core::LibraryArtifact       sword;
    UnitsModel                  units{&services.musicBox, services.graphics.get(), nullptr};
    HeroesModel                 heroes{&services.musicBox, services.graphics.get(), nullptr};
    SkillsModel                 skills{&services.musicBox, services.graphics.get(), nullptr};
    SpellsModel                 spells{&services.musicBox, services.graphics.get(), nullptr};
    ArtifactsModel              artifacts{&services.musicBox, services.graphics.get(), nullptr};
};

}

TEST_F(GuiAdventureWrappersTest, StackEditsEmitOnlyOnChange)
{
    // One row holds a starting stack, one edit with its arguments, and the expected end. An edit
    // reads only what it needs, so count is unused for setUnit and unit is unused for setCount.
    struct Case {
        const char*        name;
        Core::LibraryUnit* startUnit;
        int                startCount;
        // The edit: 0 setUnit, 1 setCount, 2 setParams.
        int                edit;
        Core::LibraryUnit* unit;
        int                count;
        Core::LibraryUnit* endUnit;
        int                endCount;
        int                emitted;
    };
    Core::LibraryUnit* const p       = &pikeman;
    Core::LibraryUnit* const a       = &archer;
    // setUnit raises a count of 0 to 1 but keeps any other count, even when the unit becomes null:
    // pikeman with 4 ends as no unit with 4. setCount(0) also drops the unit, and does so without
    // a signal if the count was 0 already. setParams treats a missing unit or a count of 0 as an
    // empty stack, so (null, 5) and (archer, 0) both end as no unit with 0.
    const Case               cases[] = {
                      {"unit on an empty stack counts 1", nullptr, 0, 0, p, 0, p, 1, 1},
                      {"the same unit again", p, 1, 0, p, 0, p, 1, 0},
                      {"another unit keeps the count", p, 4, 0, a, 0, a, 4, 1},
                      {"no unit keeps the count", p, 4, 0, nullptr, 0, nullptr, 4, 1},
                      {"count 0 clears the unit", p, 4, 1, nullptr, 0, nullptr, 0, 1},
                      {"count 0 on count 0", p, 0, 1, nullptr, 0, nullptr, 0, 0},
                      {"another count", p, 4, 1, nullptr, 9, p, 9, 1},
                      {"the same count", p, 4, 1, nullptr, 4, p, 4, 0},
                      {"params without a unit empty the stack", p, 4, 2, nullptr, 5, nullptr, 0, 1},
                      {"params with count 0 empty the stack", p, 4, 2, a, 0, nullptr, 0, 1},
                      {"the stored params", p, 4, 2, p, 4, p, 4, 0},
                      {"new params", p, 4, 2, a, 7, a, 7, 1},
                      {"params on an empty stack", nullptr, 0, 2, a, 2, a, 2, 1},
    };
    for (const Case& c : cases) {
        Core::AdventureStack stack(c.startUnit, c.startCount);
        stack.library = c.startUnit; // a unit with count 0 as well
        // The wrapper is made after the stack has its final starting values, because it looks up
        // the unit's wrapper when it is built and keeps it.
        GuiAdventureStack gui(units, &stack);
        // The spy is attached after construction and counts only the signals of the single edit.
        QSignalSpy        spy(&gui, &GuiAdventureStack::dataChanged);
        if (c.edit == 0)
            gui.setUnit(c.unit);
        else if (c.edit == 1)
            gui.setCount(c.count);
        else
            gui.setParams(c.unit, c.count);
        EXPECT_EQ(stack.library, c.endUnit) << c.name;
        EXPECT_EQ(stack.count, c.endCount) << c.name;
        EXPECT_EQ(spy.count(), c.emitted) << c.name;
        // Validity needs both a unit and a positive count. The row that ends with no unit and a
        // count of 4 is therefore not valid.
        EXPECT_EQ(gui.isValid(), c.endUnit && c.endCount > 0) << c.name;
        EXPECT_EQ(gui.getGuiUnit(), gui.isValid() ? units.find(c.endUnit) : nullptr) << c.name;
        EXPECT_EQ(gui.getSource(), &stack) << c.name;
    }
}

TEST_F(GuiAdventureWrappersTest, StackWithUnitAndNoCountIsNotValid)
{
    Core::AdventureStack stack(&pikeman, 3);
    GuiAdventureStack    gui(units, &stack);
    EXPECT_EQ(gui.getGuiUnit(), units.find(&pikeman));
    // The count is read from the stack at the time of the call, so setting it to 0 directly is
    // noticed without updateGuiState.
    stack.count = 0;
    EXPECT_FALSE(gui.isValid());
    EXPECT_EQ(gui.getGuiUnit(), nullptr);

    // A change made elsewhere shows after updateGuiState, without a signal.
    stack.library = &archer;
    stack.count   = 2;
    QSignalSpy spy(&gui, &GuiAdventureStack::dataChanged);
    // The stack is valid again and already holds the archer, yet the answer is still the pikeman.
    // The unit wrapper is a remembered value, unlike the count.
    EXPECT_EQ(gui.getGuiUnit(), units.find(&pikeman));
    gui.updateGuiState();
    EXPECT_EQ(gui.getGuiUnit(), units.find(&archer));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(GuiAdventureWrappersTest, ClearAllEmitsPerStackChangeAndOncePerSquadAndArmy)
{
    Core::AdventureArmy army = emptyArmy();
    // Stacks 0, 3 and 6 are filled, which covers the first, a middle and the last place, with
    // empty ones between them.
    army.squad.stacks[0]     = Core::AdventureStack(&pikeman, 10);
    army.squad.stacks[3]     = Core::AdventureStack(&archer, 1);
    army.squad.stacks[6]     = Core::AdventureStack(&pikeman, 5);
    GuiAdventureArmy gui(&units, &heroes, &army);
    ASSERT_EQ(gui.getSquad()->getCount(), 7u);

    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to spies.
    std::vector<std::unique_ptr<QSignalSpy>> stackSpies;
    for (size_t i = 0; i < gui.getSquad()->getCount(); ++i)
        stackSpies.push_back(std::make_unique<QSignalSpy>(gui.getSquad()->getStack(i), &GuiAdventureStack::dataChanged));
    QSignalSpy squadSpy(gui.getSquad(), &GuiAdventureSquad::dataChanged);
    QSignalSpy armySpy(&gui, &GuiAdventureArmy::dataChanged);

    // Each stack signal would normally be passed on to the squad and the army. clearAll has to
    // hold this back and report once at its end, or the two spies below would count 6 or more.
    gui.getSquad()->clearAll();

    int stackSignals = 0;
    for (size_t i = 0; i < stackSpies.size(); ++i) {
        // A full stack loses its unit, then its count.
        EXPECT_EQ(stackSpies[i]->count(), (i == 0 || i == 3 || i == 6) ? 2 : 0) << i;
        // The three filled stacks give 3 * 2 = 6 signals. The four empty ones give none, as
        // neither their unit nor their count changes.
        stackSignals += stackSpies[i]->count();
        EXPECT_FALSE(gui.getSquad()->getStack(i)->isValid()) << i;
        EXPECT_EQ(gui.getSquad()->getStackCount(i), 0) << i;
        EXPECT_EQ(gui.getSquad()->getStackUnitLibrary(i), nullptr) << i;
    }
    EXPECT_EQ(stackSignals, 6);
    EXPECT_EQ(squadSpy.count(), 1);
    EXPECT_EQ(armySpy.count(), 1);
}

TEST_F(GuiAdventureWrappersTest, ArmyEmitChangesReachesEveryPartAndTheArmyOnce)
{
    Core::AdventureArmy army = emptyArmy();
    army.squad.stacks[1]     = Core::AdventureStack(&pikeman, 10);
    army.hero.library        = &orrin;
    GuiAdventureArmy gui(&units, &heroes, &army);

    std::vector<std::unique_ptr<QSignalSpy>> stackSpies;
    for (size_t i = 0; i < gui.getSquad()->getCount(); ++i)
        stackSpies.push_back(std::make_unique<QSignalSpy>(gui.getSquad()->getStack(i), &GuiAdventureStack::dataChanged));
    QSignalSpy squadSpy(gui.getSquad(), &GuiAdventureSquad::dataChanged);
    QSignalSpy heroSpy(gui.getHero(), &GuiAdventureHero::dataChanged);
    QSignalSpy armySpy(&gui, &GuiAdventureArmy::dataChanged);

    // The call tells views to read everything again although nothing was edited, so the empty
    // stacks emit too.
    gui.emitChanges();
    for (const auto& spy : stackSpies)
        EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(squadSpy.count(), 1);
    EXPECT_EQ(heroSpy.count(), 1);
    // The seven stacks, the squad and the hero have all emitted, but the army reports once. Their
    // signals must not be passed on while emitChanges runs.
    EXPECT_EQ(armySpy.count(), 1);

    // A change made to the army itself shows after externalChange, again with one army signal.
    army.squad.stacks[1].library = &archer;
    army.hero.library            = &adela;
    // The army structure already names Adela, but the hero wrapper still shows Orrin until it is
    // told to look again.
    EXPECT_EQ(gui.getHero()->getGuiHero(), heroes.find(&orrin));
    // externalChange does two things: it renews the remembered wrappers as updateGuiState does,
    // then it emits as emitChanges does. That takes each of the three counters from 1 to 2.
    gui.externalChange();
    EXPECT_EQ(gui.getSquad()->getStack(1)->getGuiUnit(), units.find(&archer));
    EXPECT_EQ(gui.getHero()->getGuiHero(), heroes.find(&adela));
    EXPECT_EQ(armySpy.count(), 2);
    EXPECT_EQ(squadSpy.count(), 2);
    EXPECT_EQ(heroSpy.count(), 2);

    // updateGuiState alone emits nothing.
    army.squad.stacks[1].library = &pikeman;
    gui.updateGuiState();
    EXPECT_EQ(gui.getSquad()->getStack(1)->getGuiUnit(), units.find(&pikeman));
    EXPECT_EQ(armySpy.count(), 2);

    // A stack's own edit reaches the squad and the army.
    gui.getSquad()->getStack(2)->setParams(&archer, 3);
    // Stack 2 was empty, so setParams(archer, 3) is one change with one signal. It climbs from the
    // stack to the squad and on to the army, giving 3 in both.
    EXPECT_EQ(squadSpy.count(), 3);
    EXPECT_EQ(armySpy.count(), 3);

    // The sources are the caller's own structures and not copies, which is why the tests can
    // change army directly and read edits back from it.
    EXPECT_EQ(gui.getSource(), &army);
    EXPECT_EQ(gui.getSquad()->getSource(), &army.squad);
    EXPECT_EQ(gui.getHero()->getSource(), &army.hero);
    // Qt builds these names with the namespace in front. They are fixed text for code that
    // compares class names, and each class needs its own meta-object to report them.
    EXPECT_STREQ(gui.metaObject()->className(), "Zarovia::Gui::GuiAdventureArmy");
    EXPECT_STREQ(gui.getSquad()->metaObject()->className(), "Zarovia::Gui::GuiAdventureSquad");
    EXPECT_STREQ(gui.getHero()->metaObject()->className(), "Zarovia::Gui::GuiAdventureHero");
    EXPECT_STREQ(gui.getSquad()->getStack(0)->metaObject()->className(), "Zarovia::Gui::GuiAdventureStack");
}

TEST_F(GuiAdventureWrappersTest, FormationEmitsOnlyWhenItChanges)
{
    Core::AdventureArmy army = emptyArmy();
    GuiAdventureArmy    gui(&units, &heroes, &army);
    QSignalSpy          armySpy(&gui, &GuiAdventureArmy::dataChanged);
    // A new squad does not use the compact formation, so false is no change and stays silent.
    gui.getSquad()->setFormation(false);
    EXPECT_EQ(armySpy.count(), 0);
    gui.getSquad()->setFormation(true);
    EXPECT_TRUE(army.squad.useCompactFormation);
    // The spy sits on the army, so this also shows that a change of formation travels up from the
    // squad.
    EXPECT_EQ(armySpy.count(), 1);
    gui.getSquad()->setFormation(true);
    EXPECT_EQ(armySpy.count(), 1);
}

TEST_F(GuiAdventureWrappersTest, SetHeroResetsToTheRecordAndKeepsArtifactsAndExperience)
{
    Core::AdventureArmy  army                       = emptyArmy();
    // A reference into the army, so the checks below read what the wrapper has really written.
    Core::AdventureHero& hero                       = army.hero;
    hero.library                                    = &orrin;
    // The values differ from what a reset writes: level 8 instead of 1, archery at 2 instead of 1,
    // and experience and mana other than 0. Each field then shows whether it was kept or replaced.
    hero.experience                                 = 5000;
    hero.level                                      = 8;
    hero.mana                                       = 12;
    hero.artifactsOn[Core::ArtifactSlotType::Sword] = &sword;
    hero.artifactsBag[&sword]                       = 2;
    hero.secSkills                                  = {{&archery, 2}};
    GuiAdventureArmy gui(&units, &heroes, &army);
    QSignalSpy       armySpy(&gui, &GuiAdventureArmy::dataChanged);
    EXPECT_EQ(gui.getHero()->getName(), "Orrin");
    EXPECT_EQ(gui.getHero()->getClassName(), "Knight");

    // The same record changes nothing.
    gui.getHero()->setHero(&orrin);
    EXPECT_EQ(armySpy.count(), 0);
    // Choosing the record that is already set returns without a reset. Otherwise picking the same
    // hero again in a list would throw away the level and the skills edited so far.
    EXPECT_EQ(hero.level, 8);
    EXPECT_EQ(hero.secSkills[0].level, 2);

    // A new record brings its own start: Adela is no warrior, so the primary parameters come from
    // the mage class, the skills from her record, and the spell book holds just her start spell.
    // Experience, mana and artifacts belong to the army's hero and stay.
    gui.getHero()->setHero(&adela);
    EXPECT_EQ(armySpy.count(), 1);
    EXPECT_EQ(hero.library, &adela);
    EXPECT_EQ(hero.primary, faction.mageClass.startParams);
    EXPECT_EQ(hero.secSkills, adela.secondarySkills);
    EXPECT_EQ(hero.spellbook, (std::set<Core::LibrarySpellConstPtr>{&bless}));
    // The level returns to 1 while the experience stays at 5000, so the one is not worked out from
    // the other here.
    EXPECT_EQ(hero.level, 1);
    EXPECT_EQ(hero.experience, 5000);
    EXPECT_EQ(hero.mana, 12);
    EXPECT_EQ(hero.artifactsOn.at(Core::ArtifactSlotType::Sword), &sword);
    EXPECT_EQ(hero.artifactsBag.at(&sword), 2);
    EXPECT_EQ(gui.getHero()->getGuiHero(), heroes.find(&adela));
    EXPECT_EQ(gui.getHero()->getName(), "Adela");
    EXPECT_EQ(gui.getHero()->getClassName(), "Cleric");

    // The record's start replaces everything, artifacts and bag included.
    hero.experience = 700;
    // Unlike setHero with the same record, this call does its work although the record does not
    // change. It also clears what setHero keeps: experience, mana, worn artifacts and the bag.
    gui.getHero()->resetHeroToDefault();
    EXPECT_EQ(armySpy.count(), 2);
    EXPECT_EQ(hero.library, &adela);
    EXPECT_EQ(hero.experience, 0);
    EXPECT_EQ(hero.mana, 0);
    EXPECT_TRUE(hero.artifactsOn.empty());
    EXPECT_TRUE(hero.artifactsBag.empty());
    EXPECT_EQ(hero.secSkills, adela.secondarySkills);
    EXPECT_EQ(hero.spellbook, (std::set<Core::LibrarySpellConstPtr>{&bless}));
    EXPECT_EQ(hero.level, 1);
}

TEST_F(GuiAdventureWrappersTest, HeroWithoutRecordHasNoNames)
{
    Core::AdventureArmy army = emptyArmy();
    army.hero.library        = &orrin;
    GuiAdventureArmy gui(&units, &heroes, &army);

    // Taking the hero away leaves an army without a hero.
    gui.getHero()->setHero(nullptr);
    EXPECT_EQ(army.hero.library, nullptr);
    // Without a record there is no class to take values from, so the primary parameters are those
    // of a default-made object and not Orrin's old ones.
    EXPECT_EQ(army.hero.primary, Core::HeroPrimaryParams{});
    EXPECT_TRUE(army.hero.secSkills.empty());
    EXPECT_EQ(gui.getHero()->getGuiHero(), nullptr);
    EXPECT_EQ(gui.getHero()->getName(), QString());
    EXPECT_EQ(gui.getHero()->getClassName(), QString());

    // A record the heroes model does not hold gives no wrapper either.
    Core::LibraryHero stranger;
    stranger.id = "sod.hero.stranger";
    // The record is stored in the army although the model cannot find a wrapper for it. Code that
    // uses getGuiHero must expect null even when the library pointer is set.
    gui.getHero()->setHero(&stranger);
    EXPECT_EQ(gui.getHero()->getGuiHero(), nullptr);
    EXPECT_EQ(gui.getHero()->getName(), QString());
    EXPECT_EQ(gui.getHero()->getClassName(), QString());
    gui.getHero()->resetHeroToDefault();
    EXPECT_EQ(army.hero.library, &stranger);
    // The stranger has no faction and so no class. The reset has to leave the default values here
    // instead of following a missing faction.
    EXPECT_EQ(army.hero.primary, Core::HeroPrimaryParams{});
}

TEST_F(GuiAdventureWrappersTest, EditModelsAreMadeOnceAndChainToTheArmy)
{
    Core::AdventureArmy army = emptyArmy();
    army.hero.library        = &orrin;
    GuiAdventureArmy  gui(&units, &heroes, &army);
    GuiAdventureHero* hero = gui.getHero();
    QSignalSpy        heroSpy(hero, &GuiAdventureHero::dataChanged);
    QSignalSpy        armySpy(&gui, &GuiAdventureArmy::dataChanged);

    // Refreshing models that do not exist yet does nothing.
    hero->refreshArtifactsModels();
    hero->refreshSkillsModels();
    hero->refreshSpellsModels();
    EXPECT_EQ(hero->getBagEditModel(), nullptr);
    EXPECT_EQ(hero->getWearingEditModel(), nullptr);
    EXPECT_EQ(hero->getSkillsEditModel(), nullptr);
    EXPECT_EQ(hero->getSpellbookEditModel(), nullptr);

    hero->createSkillsModelsIfNeeded(&skills);
    QAbstractItemModel* skillsModel = hero->getSkillsEditModel();
    ASSERT_NE(skillsModel, nullptr);
    hero->createSkillsModelsIfNeeded(&skills);
    // The second call keeps the first model. A view that already holds the pointer would otherwise
    // be left with a model that is no longer in use.
    EXPECT_EQ(hero->getSkillsEditModel(), skillsModel);
    // The hero is the Qt parent and deletes the model with itself, so callers must not delete it.
    EXPECT_EQ(skillsModel->parent(), hero);
    EXPECT_STREQ(skillsModel->metaObject()->className(), "Zarovia::Gui::HeroSkillsEditModel");
    // The three groups are made separately: asking for skills makes no artifact models, while the
    // artifacts call below makes both the bag and the wearing model.
    EXPECT_EQ(hero->getBagEditModel(), nullptr);

    hero->createArtifactsModelsIfNeeded(&artifacts);
    hero->createSpellsModelsIfNeeded(&spells);
    ASSERT_NE(hero->getBagEditModel(), nullptr);
    ASSERT_NE(hero->getWearingEditModel(), nullptr);
    ASSERT_NE(hero->getSpellbookEditModel(), nullptr);
    EXPECT_STREQ(hero->getBagEditModel()->metaObject()->className(), "Zarovia::Gui::HeroBagEditModel");
    EXPECT_STREQ(hero->getWearingEditModel()->metaObject()->className(), "Zarovia::Gui::HeroWearingEditModel");
    EXPECT_STREQ(hero->getSpellbookEditModel()->metaObject()->className(), "Zarovia::Gui::HeroSpellbookEditModel");
    // Making models changes nothing in the hero, so no signal is due.
    EXPECT_EQ(heroSpy.count(), 0);

    // An edit through a model is a change of the hero and the army.
    QAbstractItemModel* wearing = hero->getWearingEditModel();
    // Row 0 stands for the sword slot and column 1 for the artifact in it. The variant is given
    // its type explicitly because &sword alone would make a variant of a non-const pointer, which
    // is a different type.
    EXPECT_TRUE(
        wearing->setData(wearing->index(0, 1), QVariant::fromValue<Core::LibraryArtifactConstPtr>(&sword), GuiObjectRole));
    EXPECT_EQ(army.hero.artifactsOn.at(Core::ArtifactSlotType::Sword), &sword);
    EXPECT_EQ(heroSpy.count(), 1);
    EXPECT_EQ(armySpy.count(), 1);

    // A refresh repaints the views but is no change of the hero.
    struct Refresh {
        const char*         name;
        QAbstractItemModel* model;
        void (GuiAdventureHero::*refresh)();
        int firstColumn;
        int lastColumn;
    };
    // The bag and the wearing model share one refresh function, so each is checked against the
    // same call. Their refresh announces column 1 alone, the skills announce both columns, and the
    // spell book has its only announced column at 0.
    const Refresh refreshes[] = {
        {"bag", hero->getBagEditModel(), &GuiAdventureHero::refreshArtifactsModels, 1, 1},
        {"wearing", wearing, &GuiAdventureHero::refreshArtifactsModels, 1, 1},
        {"skills", skillsModel, &GuiAdventureHero::refreshSkillsModels, 0, 1},
        {"spell book", hero->getSpellbookEditModel(), &GuiAdventureHero::refreshSpellsModels, 0, 0},
    };
    for (const Refresh& r : refreshes) {
        // The spy is made anew for each row, so it does not count signals from the refresh before.
        QSignalSpy modelSpy(r.model, &QAbstractItemModel::dataChanged);
        (hero->*r.refresh)();
        // The check must stop the test on failure, because the next lines read the first recorded
        // signal and its arguments.
        ASSERT_EQ(modelSpy.count(), 1) << r.name;
        const auto topLeft     = modelSpy[0][0].value<QModelIndex>();
        const auto bottomRight = modelSpy[0][1].value<QModelIndex>();
        EXPECT_EQ(topLeft, r.model->index(0, r.firstColumn)) << r.name;
        // One signal covers the whole height of the model, from row 0 to rowCount() - 1, instead
        // of one signal per row.
        EXPECT_EQ(bottomRight, r.model->index(r.model->rowCount() - 1, r.lastColumn)) << r.name;
    }
    // Both counters still stand at 1 from the edit above. If a refresh counted as a change of the
    // hero, the four calls would have raised them.
    EXPECT_EQ(heroSpy.count(), 1);
    EXPECT_EQ(armySpy.count(), 1);
}
