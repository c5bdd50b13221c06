/*
 * Gives tests a ready set of rules, resources, factions, terrains and heroes, plus helper methods
 * that add further records on demand. The constructor fills the fixed members and links them by
 * address. The helpers then create a record, fill it from a few arguments and, except for specs,
 * register it in db under its id. Records refer to each other by pointer into this object, so a
 * world has to stay in place and outlive the heroes and pointers taken from it.
 */
#pragma once

// A small game database built in memory for the adventure estimation tests.

#include "Rules/AdventureEstimation.hpp"
#include "FakeGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <deque>
#include <string>
#include <vector>

namespace Zarovia::Testing {

class AdventureWorld {
public:
    FakeGameDatabase db;
    LibraryGameRules rules;
    LibraryResource  gold;
    LibraryResource  wood;
    LibraryFaction   castle;  // good
    LibraryFaction   tower;   // neutral
    LibraryFaction   dungeon; // evil
    LibraryFaction   necro;   // evil
    LibraryTerrain   grass;
    LibraryTerrain   snow;
    LibraryHeroSpec  noSpec;
    LibraryHero      knight; // warrior of castle
    LibraryHero      wizard; // mage of castle

    // Deques, because emplace_back leaves references to existing elements valid. The helpers hand
    // out such pointers and register them in db, and a growing vector would move the records away
    // from under them.
    std::deque<LibrarySecondarySkill> skills;
    std::deque<LibraryArtifact>       artifacts;
    std::deque<LibrarySpell>          spells;
    std::deque<LibraryUnit>           units;
    std::deque<LibraryHeroSpec>       specs;

    AdventureWorld()
    {
        // Each table starts at zero chance and climbs in even steps, here 1/24 up to 1/8. Negative
        // morale climbs twice as fast, from 1/12 to 1/4, so a test can tell it from the other
        // three tables.
        rules.luck.positiveChances   = {BonusRatio(0, 1), BonusRatio(1, 24), BonusRatio(1, 12), BonusRatio(1, 8)};
        rules.luck.negativeChances   = {BonusRatio(0, 1), BonusRatio(1, 24), BonusRatio(1, 12), BonusRatio(1, 8)};
        rules.morale.positiveChances = {BonusRatio(0, 1), BonusRatio(1, 24), BonusRatio(1, 12), BonusRatio(1, 8)};
        rules.morale.negativeChances = {BonusRatio(0, 1), BonusRatio(1, 12), BonusRatio(1, 6), BonusRatio(1, 4)};
        rules.limits.maxHeroAd       = {99, 99};
        rules.limits.maxHeroMagic    = {99, 99};
        rules.limits.maxUnitAd       = {60, 60};
        db.m_gameRules               = &rules;

        gold.id = "gold";
        wood.id = "wood";
        // Only the two resources and the rules are put into db here. The factions, terrains and
        // heroes are linked by pointer, so a test that looks one up by id has to add it first.
        db.container<LibraryResource>().add("gold", &gold);
        db.container<LibraryResource>().add("wood", &wood);

        castle.id            = "castle";
        castle.alignment     = LibraryFaction::Alignment::Good;
        // Only the address is taken, so grass can get its id further down. The two evil factions
        // are given no native terrain.
        castle.nativeTerrain = &grass;
        tower.id             = "tower";
        tower.alignment      = LibraryFaction::Alignment::Neutral;
        tower.nativeTerrain  = &snow;
        dungeon.id           = "dungeon";
        dungeon.alignment    = LibraryFaction::Alignment::Evil;
        necro.id             = "necro";
        necro.alignment      = LibraryFaction::Alignment::Evil;
        grass.id             = "grass";
        snow.id              = "snow";

        noSpec.id        = "spec.none";
        knight.id        = "knight";
        knight.factionId = &castle;
        knight.isWarrior = true;
        knight.specId    = &noSpec;
        wizard.id        = "wizard";
        wizard.factionId = &castle;
        wizard.isWarrior = false;
        wizard.specId    = &noSpec;
    }

    // The returned pointer lets a test set more fields, but the world keeps ownership. An empty
    // calc means a skill without formula lines.
    LibrarySecondarySkill* skill(
        const std::string& id, LibrarySecondarySkill::HandlerType handler, std::vector<std::string> calc = {})
    {
        LibrarySecondarySkill& s = skills.emplace_back();
        s.id                     = id;
        s.handler                = handler;
        s.calc                   = std::move(calc);
        db.container<LibrarySecondarySkill>().add(id, &s);
        return &s;
    }

    LibraryArtifact* artifact(const std::string& id, ArtifactSlotType slot, std::vector<std::string> calc = {})
    {
        LibraryArtifact& a = artifacts.emplace_back();
        a.id               = id;
        a.slot             = slot;
        a.calc             = std::move(calc);
        // The artifact takes one place of its own slot type; a test for one that fills several
        // slots has to replace this map.
        a.slotsUsed        = {{slot, 1}};
        db.container<LibraryArtifact>().add(id, &a);
        return &a;
    }

    LibrarySpell* spell(const std::string& id, int level, MagicSchool school, int manaCost, int order)
    {
        LibrarySpell& s = spells.emplace_back();
        s.id            = id;
        s.level         = level;
        s.school        = school;
        s.manaCost      = manaCost;
        s.pres.order    = order;
        db.container<LibrarySpell>().add(id, &s);
        return &s;
    }

    LibraryUnit* unit(const std::string& id, LibraryFaction* faction, int level = 10, int attack = 5, int speed = 5)
    {
        LibraryUnit& u      = units.emplace_back();
        u.id                = id;
        u.factionId         = faction;
        u.level             = level;
        // One argument fills both numbers of ad, so attack 7 gives {7, 7}. Speed is doubled up in
        // the same way for speed and armySpeed; a test that needs them apart sets them through the
        // returned pointer.
        u.primary.ad        = {attack, attack};
        u.primary.speed     = speed;
        u.primary.armySpeed = speed;
        u.primary.maxHealth = 10;
        u.primary.dmg       = {1, 2};
        db.container<LibraryUnit>().add(id, &u);
        return &u;
    }

    // Unlike the other helpers, this one doesn't register the record in db; a hero reaches it
    // through its specId.
    LibraryHeroSpec* spec(const std::string& id, LibraryHeroSpec::Type type)
    {
        LibraryHeroSpec& s = specs.emplace_back();
        s.id               = id;
        s.type             = type;
        return &s;
    }

    // Returned by value and not kept by the world, though its library pointer leads into the world
    // or to the given record. Null selects the knight, and all four primary values start at 1
    // whatever the level.
    AdventureHero hero(const LibraryHero* record = nullptr, int level = 1)
    {
        AdventureHero h;
        h.library = record ? record : &knight;
        h.level   = level;
        h.primary = {{1, 1}, {1, 1}};
        return h;
    }
};

}
