/*
 * Puts a hero back to the starting values its library record gives.
 */
#include "Rules/AdventureHero.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"

namespace Zarovia::Core {

void resetToRecordStart(AdventureHero& hero, LibraryHeroConstPtr record)
{
    hero.library = record;
    hero.primary = {};
    // Without a record or a faction, primary stays at the defaults set above; isWarrior picks
    // which class's startParams apply.
    if (record && record->factionId)
        hero.primary = (record->isWarrior ? record->factionId->warriorClass : record->factionId->mageClass).startParams;
    hero.secSkills = record ? record->secondarySkills : std::vector<HeroSkill>{};
    if (record && record->startSpellId)
        hero.spellbook.insert(record->startSpellId);
    hero.level = 1;
}

}
