/*
 * Finishes a database once its records are loaded: it checks required links, sorts the records,
 * fills back links and derived values, and generates hero object defs and scroll artifacts. Each
 * container's m_created list is the input and its m_records list the published order. The steps
 * build on each other: spells come before artifacts because teachable spells add scrolls, and
 * object defs come last because earlier steps add and map them. The first broken rule throws and
 * ends the build. The lists are appended to, so the whole pass is meant to run once per database.
 */
#include "Database/GameDatabaseImpl.hpp"

#include "Database/RecordOrder.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Zarovia::Core {

namespace {

// Records are stored non-const by the database under construction; the links to them are const.
template<class T>
T* mutableOf(const T* record)
{
    return const_cast<T*>(record);
}

// A link of the record that a usable database must have set; the scope is the record's table key.
template<class R, class P>
void checkLink(const R* record, const P* link)
{
    if (!link)
        throw std::runtime_error(
            std::string("Link check violated, id == nullptr, scope '") + RecordKind<R>::key + "', context=" + record->id);
}

// The spell levels of the game, 0 for the spells of creature abilities; a scroll's order counts
// the level in thousands.
constexpr int32_t s_maxSpellLevel = 5;

void checkSpellLevel(const LibrarySpell& spell)
{
    if (spell.level < 0 || spell.level > s_maxSpellLevel)
        throw std::runtime_error("Spell '" + spell.id + "': level " + std::to_string(spell.level) + " is outside 0 to "
            + std::to_string(s_maxSpellLevel));
}

// An artifact's value is 1000 per stat point unless given, its guard twice the value unless given.
void checkArtifactFigures(const LibraryArtifact& artifact, int64_t statSum)
{
    // The sums are done in 64 bits so that a result too large for the 32-bit fields is seen before
    // it is stored. A stat sum of 2147483 gives 2147483000 and fits; 2147484 gives 2147484000,
    // above 2147483647, and is refused.
    constexpr int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    const std::string name = "Artifact '" + artifact.id + "': ";
    if (artifact.value == -1 && (1000 * statSum < low || 1000 * statSum > high))
        throw std::runtime_error(
            name + "the stat bonuses sum to " + std::to_string(statSum) + ", too many for a value of 1000 per point");
    // The guard is tested against the value that will apply, given or derived: a value of
    // 1500000000 without a guard would need 3000000000 and is refused.
    const int64_t value = artifact.value == -1 ? 1000 * statSum : artifact.value;
    if (artifact.guard == -1 && (2 * value < low || 2 * value > high))
        throw std::runtime_error(name + "value " + std::to_string(value) + " is too large for a guard of twice the value");
}

template<class T, class Less>
void sortCreated(LibraryContainer<T>& container, Less less)
{
    // std::sort does not keep the order of equal records, so the comparator has to settle ties
    // itself for a repeatable result.
    std::sort(container.m_created.begin(), container.m_created.end(), less);
}

template<class T>
void appendAll(LibraryContainer<T>& container)
{
    // Copies pointers only; both lists then refer to the same records.
    container.m_records.insert(container.m_records.end(), container.m_created.begin(), container.m_created.end());
}

// Checks every def of the mapping and points it back at the record with its variant key.
template<class R>
void mapObjectDefs(const ObjectDefMappings& mappings, const R* record, const R* LibraryObjectDef::*backReference)
{
    // The member pointer picks which back link is set, so one function serves the different record
    // kinds. A def named by several records keeps the last one handled: the generated scrolls all
    // name the same def, which ends up pointing at the last scroll. mappingKey is a single field
    // shared by the kinds.
    for (const auto& [key, def] : mappings.m) {
        checkLink(record, def);
        LibraryObjectDef* target = mutableOf(def);
        target->*backReference   = record;
        target->mappingKey       = key;
    }
}

// The types that cannot work without a unit. checkContent later reads the unit of a Unit
// speciality without a null test and relies on this.
bool isUnitSpeciality(LibraryHeroSpec::Type type)
{
    using Type = LibraryHeroSpec::Type;
    return type == Type::Unit || type == Type::UnitNonStd || type == Type::UnitUpgrade || type == Type::SpecialBallista
        || type == Type::SpecialCannon;
}

// Factions by alignment, then by the depth of their goesAfterId chain, then by id. A chain that
// loops, or names no faction, leaves depth 0 and comes first within its alignment.
void sortFactions(std::vector<LibraryFaction*>& factions)
{
    std::map<std::string, const LibraryFaction*> byId;
    std::map<const LibraryFaction*, int>         depth;
    for (const LibraryFaction* faction : factions) {
        byId[faction->id] = faction;
        depth[faction]    = faction->pres.goesAfterId.empty() ? 1 : 0;
    }
    // Repeats until a pass sets nothing. With c after b, b after a, and a first, listed as c, b,
    // a, the first pass gives b depth 2, the second gives c depth 3, and the third changes
    // nothing. A depth is set at most once, so the loop ends even when a chain loops.
    for (bool changed = true; changed;) {
        changed = false;
        for (const LibraryFaction* faction : factions) {
            if (depth[faction] != 0)
                continue;
            auto it = byId.find(faction->pres.goesAfterId);
            if (it != byId.end() && depth[it->second] > 0) {
                depth[faction] = depth[it->second] + 1;
                changed        = true;
            }
        }
    }
    std::sort(factions.begin(), factions.end(), [&depth](const LibraryFaction* a, const LibraryFaction* b) {
        return std::tie(a->alignment, depth[a], a->id) < std::tie(b->alignment, depth[b], b->id);
    });
}

}

void GameDatabase::Impl::postProcess()
{
    // 1. Links that a usable database must have set.
    auto& heroSpecs = container<LibraryHeroSpec>();
    auto& units     = container<LibraryUnit>();
    auto& heroes    = container<LibraryHero>();
    // The checks read m_created because the final lists are still empty. They come first because
    // later steps follow these links untested: step 5 writes through a unit's faction and step 8
    // through a hero's.
    for (const LibraryHeroSpec* spec : heroSpecs.m_created) {
        if (isUnitSpeciality(spec->type))
            checkLink(spec, spec->unitId);
        if (spec->type == LibraryHeroSpec::Type::Skill)
            checkLink(spec, spec->skillId);
        if (spec->type == LibraryHeroSpec::Type::Spell)
            checkLink(spec, spec->spellId);
    }
    for (const LibraryUnit* unit : units.m_created)
        checkLink(unit, unit->factionId);
    for (const LibraryHero* hero : heroes.m_created) {
        checkLink(hero, hero->factionId);
        checkLink(hero, hero->specId);
        for (const HeroSkill& skill : hero->secondarySkills)
            checkLink(hero, skill.skill);
        for (const LibraryHero::StartStack& stack : hero->startStacks)
            checkLink(hero, stack.id);
    }

    // 2. Factions, their class skill weights and hero object defs.
    auto&                        factions        = container<LibraryFaction>();
    auto&                        secSkills       = container<LibrarySecondarySkill>();
    // A copy is sorted, so the container's own m_created list keeps its creation order.
    std::vector<LibraryFaction*> orderedFactions = factions.m_created;
    sortFactions(orderedFactions);
    for (size_t position = 0; position < orderedFactions.size(); ++position) {
        LibraryFaction* faction = orderedFactions[position];
        faction->generatedOrder = int32_t(position);
        for (LibraryFactionHeroClass* heroClass : {&faction->mageClass, &faction->warriorClass}) {
            // Gives each class an entry for every secondary skill; try_emplace adds weight 0 where
            // none was given and leaves given weights alone.
            for (const LibrarySecondarySkill* skill : secSkills.m_created)
                heroClass->skills.try_emplace(skill, 0);
            // Drops an entry whose skill link is null, because checkHeroClass later reads through
            // the keys.
            heroClass->skills.erase(nullptr);
        }
        using Alignment = LibraryFaction::Alignment;
        // Has to happen before step 17, which completes the generated defs together with the
        // loaded ones.
        if (faction->alignment != Alignment::Independent && faction->alignment != Alignment::Special)
            generateHeroObjectDefs(*faction);
        mapObjectDefs(faction->objectDefs, static_cast<const LibraryFaction*>(faction), &LibraryObjectDef::mappedFaction);
        factions.m_records.push_back(faction);
    }

    // 3. Secondary skills.
    sortCreated(secSkills, secondarySkillOrderLess);
    appendAll(secSkills);

    // 4. Spells, and a scroll artifact for every teachable one.
    auto& spells = container<LibrarySpell>();
    sortCreated(spells, spellOrderLess);
    for (size_t position = 0; position < spells.m_created.size(); ++position) {
        LibrarySpell* spell = spells.m_created[position];
        checkSpellLevel(*spell);
        // Overwrites the loaded order with the position in the sorted list, which generateScroll
        // uses for the scroll's own order.
        spell->pres.order = int32_t(position);
        if (spell->type == LibrarySpell::Type::Offensive || spell->type == LibrarySpell::Type::Summon)
            spell->tags.push_back(SpellTag::Offensive);
        spells.m_records.push_back(spell);
    }
    // The scrolls must exist before step 7, which sorts the artifacts and fills in their derived
    // figures.
    for (const LibrarySpell* spell : spells.m_created)
        if (spell->isTeachable)
            generateScroll(*spell);

    // 5. Units, their upgrade chains and the faction unit lists.
    sortCreated(units, unitOrderLess);
    // Links each upgrade back to its predecessor. Null upgrades are skipped, and a unit that
    // several others upgrade to keeps the last of them in sorted order. This loop must finish for
    // all units before the base units are looked up.
    for (LibraryUnit* unit : units.m_created) {
        for (const LibraryUnit* upgrade : unit->upgrades)
            if (upgrade)
                mutableOf(upgrade)->prevUpgrade = unit;
    }
    for (LibraryUnit* unit : units.m_created) {
        mapObjectDefs(unit->objectDefs, static_cast<const LibraryUnit*>(unit), &LibraryObjectDef::mappedUnit);
        units.m_records.push_back(unit);
        // Runs over the sorted units, so each faction's list comes out in unit order too.
        mutableOf(unit->factionId)->units.push_back(unit);
    }
    for (LibraryUnit* unit : units.m_created) {
        const LibraryUnit* base = unit;
        // Walks back to the first unit of the chain; a unit without a predecessor is its own base.
        // Three units in one chain have two links, so n units allow at most n - 1 steps, and a
        // walk that still has a predecessor after n steps must be in a cycle.
        for (size_t steps = 0; base->prevUpgrade; ++steps) {
            if (steps >= units.m_created.size())
                throw std::runtime_error("Unit upgrades form a cycle through '" + unit->id + "'");
            base = base->prevUpgrade;
        }
        unit->baseUpgrade = base;
    }

    // 6. Hero specialities, in creation order.
    appendAll(heroSpecs);

    // 7. Artifacts, the scrolls included.
    auto& artifacts = container<LibraryArtifact>();
    // This sort fixes the order in which the loop handles artifacts, and with it which one partOf
    // names when two artifacts share a part.
    sortCreated(artifacts, artifactOrderLess);
    for (LibraryArtifact* artifact : artifacts.m_created) {
        artifact->slotsUsed.clear();
        for (const LibraryArtifact* part : artifact->parts) {
            if (!part)
                continue;
            mutableOf(part)->partOf = artifact;
            // Counts the parts per slot type: two parts with the same slot give 2. An artifact
            // without parts counts its own slot once, below.
            ++artifact->slotsUsed[part->slot];
        }
        if (artifact->parts.empty())
            artifact->slotsUsed[artifact->slot] = 1;

        // Filters the final spell list, so step 4 must have filled it.
        const std::vector<const LibrarySpell*> provided = artifact->provideSpells.filterPossible(spells.m_records);
        artifact->providedSpells                        = RecordSet<LibrarySpell>(provided.begin(), provided.end());

        mapObjectDefs(artifact->objectDefs, static_cast<const LibraryArtifact*>(artifact), &LibraryObjectDef::mappedArtifact);

        const auto&   stats   = artifact->statBonus;
        const int64_t statSum = int64_t(stats.ad.attack) + stats.ad.defense + stats.magic.sp + stats.magic.intelligence;
        // Must pass before the narrowing cast and the doubling below, which do not test the range
        // themselves.
        checkArtifactFigures(*artifact, statSum);
        if (artifact->value == -1)
            artifact->value = int32_t(1000 * statSum);
        // Tests each stat and not the sum, so that +1 attack with -1 defense, which sum to 0,
        // still gets the tag.
        if (stats.ad.attack != 0 || stats.ad.defense != 0 || stats.magic.sp != 0 || stats.magic.intelligence != 0)
            artifact->tags.push_back(ArtifactTag::Stats);
        // Cost and guard are taken from the value, so they must follow its default. With all three
        // at -1, +2 attack and +1 defense give value 3000, cost 3000 and guard 6000.
        if (artifact->cost == -1)
            artifact->cost = artifact->value;
        if (artifact->guard == -1)
            artifact->guard = 2 * artifact->value;
    }
    // The loop has changed values, costs, guards and tags since the first sort, so the order is
    // settled again before it is published.
    sortCreated(artifacts, artifactOrderLess);
    appendAll(artifacts);

    // 8. Heroes and the faction hero lists.
    sortCreated(heroes, heroOrderLess);
    for (LibraryHero* hero : heroes.m_created) {
        heroes.m_records.push_back(hero);
        // Heroes are already sorted here, which gives each faction's hero list the same order.
        mutableOf(hero->factionId)->heroes.push_back(hero);
    }

    // 9. Resources with their object and mine defs.
    auto& resources = container<LibraryResource>();
    sortCreated(resources, resourceOrderLess);
    for (const LibraryResource* resource : resources.m_created) {
        // The two mappings set different back links, so a def can be told to be the resource
        // itself or its mine.
        mapObjectDefs(resource->objectDefs, resource, &LibraryObjectDef::mappedResource);
        mapObjectDefs(resource->minesDefs, resource, &LibraryObjectDef::mappedResourceMine);
        resources.m_records.push_back(resource);
    }

    // 10. Terrains.
    auto& terrains = container<LibraryTerrain>();
    sortCreated(terrains, terrainOrderLess);
    appendAll(terrains);

    // 11. Map banks with their guards.
    auto& mapBanks = container<LibraryMapBank>();
    sortCreated(mapBanks, mapBankOrderLess);
    for (const LibraryMapBank* bank : mapBanks.m_created) {
        // The guards of every variant must name a unit; the error names the bank.
        for (const LibraryMapBank::Variant& variant : bank->variants)
            for (const UnitWithCount& guard : variant.guards)
                checkLink(bank, guard.id);
        mapObjectDefs(bank->objectDefs, bank, &LibraryObjectDef::mappedMapBank);
        mapBanks.m_records.push_back(bank);
    }

    // 12 to 14. Kinds listed in creation order.
    auto& mapObstacles  = container<LibraryMapObstacle>();
    auto& mapVisitables = container<LibraryMapVisitable>();
    auto& dwellings     = container<LibraryDwelling>();
    for (const LibraryMapObstacle* obstacle : mapObstacles.m_created) {
        mapObjectDefs(obstacle->objectDefs, obstacle, &LibraryObjectDef::mappedMapObstacle);
        mapObstacles.m_records.push_back(obstacle);
    }
    for (const LibraryMapVisitable* visitable : mapVisitables.m_created) {
        mapObjectDefs(visitable->objectDefs, visitable, &LibraryObjectDef::mappedMapVisitable);
        mapVisitables.m_records.push_back(visitable);
    }
    for (const LibraryDwelling* dwelling : dwellings.m_created) {
        mapObjectDefs(dwelling->objectDefs, dwelling, &LibraryObjectDef::mappedDwelling);
        dwellings.m_records.push_back(dwelling);
    }

    // 15, 16. Players and buildings.
    auto& players   = container<LibraryPlayer>();
    auto& buildings = container<LibraryBuilding>();
    sortCreated(players, playerOrderLess);
    appendAll(players);
    sortCreated(buildings, buildingOrderLess);
    appendAll(buildings);

    // 17. Object defs, completed against the terrains.
    auto&                         objectDefs   = container<LibraryObjectDef>();
    // The count comes from the legacy-ordered list, while the loop below pairs each terrain of the
    // final list with its legacy id. Both need the terrains finished in step 10.
    const size_t                  terrainCount = terrains.legacyOrderedRecords().size();
    std::vector<ObjectDefTerrain> terrainList;
    for (const LibraryTerrain* terrain : terrains.m_records)
        terrainList.push_back({terrain->legacyId, terrain});
    for (LibraryObjectDef* def : objectDefs.m_created) {
        // A def that names a substitute must have had it resolved; one with an empty key needs
        // none.
        if (!def->substituteKey.empty())
            checkLink(def, def->substituteFor);
        prepareObjectDef(*def, terrainCount, terrainList);
        objectDefs.m_records.push_back(def);
    }
}

void GameDatabase::Impl::generateHeroObjectDefs(const LibraryFaction& faction)
{
    auto& objectDefs = container<LibraryObjectDef>();
    struct Generated {
        const std::string& sprite;
        const char*        suffix;
        const char*        templateId;
        int32_t            flag;
    };
    const auto&     mage        = faction.mageClass.pres;
    const auto&     warrior     = faction.warriorClass.pres;
    // Mage entries carry flag 1 and warrior entries flag 0. Boat defs are made from the male
    // sprites only.
    const Generated generated[] = {
        {mage.adventureSpriteMale, "e", "hero", 1},
        {mage.adventureSpriteFemale, "e", "hero", 1},
        {warrior.adventureSpriteMale, "e", "hero", 0},
        {warrior.adventureSpriteFemale, "e", "hero", 0},
        {mage.adventureSpriteMale, "b", "heroboat", 1},
        {warrior.adventureSpriteMale, "b", "heroboat", 0},
    };
    // A class without a sprite names no def; a sprite both genders share gives one def; without a
    // "heroboat" template the faction gets no boat defs.
    std::vector<std::pair<std::string, int32_t>> made;
    for (const Generated& g : generated) {
        if (g.sprite.empty())
            continue;
        const std::string id = g.sprite + g.suffix;
        // Compares id and flag together, so only genders of one class can share a sprite. A mage
        // and a warrior with the same sprite differ in the flag, pass this test and end in the
        // "already exists" error below.
        if (std::find(made.begin(), made.end(), std::pair(id, g.flag)) != made.end())
            continue;
        const LibraryObjectDef* source = objectDefs.find(g.templateId);
        if (!source && std::string_view(g.templateId) == "heroboat")
            continue;
        if (!source)
            throw std::runtime_error(std::string("Object def '") + g.templateId + "' is missing; faction '" + faction.id
                + "' needs it for its hero object defs");
        if (objectDefs.find(id))
            throw std::runtime_error("Generated object def '" + id + "' of faction '" + faction.id + "' already exists");
        // The template is copied after the insertion, so this relies on source staying valid when
        // a record is added. The copy also brings the template's id, which is why the id is set
        // again.
        LibraryObjectDef* def = objectDefs.insertObject(id, LibraryObjectDef{});
        *def                  = *source;
        def->id               = id;
        def->defFile          = id;
        def->terrainsHard     = def->terrainsSoft;
        // Packs faction and class into one number: legacy id 3 gives 7 for the mage and 6 for the
        // warrior. Factions with a negative legacy id all get 1000.
        def->subId            = faction.legacyId < 0 ? 1000 : faction.legacyId * 2 + g.flag;
        made.emplace_back(id, g.flag);
    }
}

void GameDatabase::Impl::generateScroll(const LibrarySpell& spell)
{
    auto&           artifacts  = container<LibraryArtifact>();
    auto&           objectDefs = container<LibraryObjectDef>();
    LibraryArtifact scroll;
    scroll.scrollSpell        = &spell;
    scroll.slot               = ArtifactSlotType::Misc;
    scroll.artifactClass      = ArtifactClass::Scroll;
    scroll.untranslatedName   = "Scroll " + spell.untranslatedName;
    scroll.pres.iconBonus     = spell.pres.iconScroll;
    scroll.pres.iconStash     = spell.pres.iconScroll;
    scroll.pres.orderCategory = LibraryArtifact::OrderCategory::Scrolls;
    scroll.pres.orderGroup    = 0;
    // Sorts scrolls by level and then by spell order: level 3 at position 12 gives 3012. The
    // levels stay apart as long as positions are below 1000.
    scroll.pres.order         = spell.level * 1000 + spell.pres.order;
    // If the def is not found, the null link stays in the mapping and step 7 throws for this
    // scroll.
    scroll.objectDefs.m[""]   = objectDefs.find("ava0001");
    // Explicit cost and value keep step 7 from deriving them from the stats, which it does only
    // for -1.
    scroll.cost               = 2000;
    scroll.value              = 0;
    const std::string id      = "sod.artifact." + spell.id;
    // The id is built from the spell's id, so a loaded artifact may already have it; that stops
    // the build and leaves the loaded record alone.
    if (artifacts.find(id))
        throw std::runtime_error("Generated scroll artifact '" + id + "' of spell '" + spell.id + "' already exists");
    artifacts.insertObject(id, std::move(scroll));
}

}
