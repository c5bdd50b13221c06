/*
 * Chooses the name of the object definition that shows a hero, on land or on a boat. findDefId
 * settles prisons and random heroes by fixed names, and otherwise takes a sprite from the class
 * picked by spriteClassOf; getDefId turns an empty result into an exception.
 */
#include "Model/ZRMapPlayers.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"

#include <stdexcept>

namespace Zarovia {

namespace {

// The class whose sprites show a plain hero.
const Core::LibraryFactionHeroClass& spriteClassOf(const ZRHero& hero)
{
    const Core::LibraryHeroConstPtr record = hero.m_data.m_army.hero.library;
    // Also protects findDefId, which dereferences the hero record right after this call.
    if (!record || !record->factionId)
        throw std::runtime_error(
            "Hero at " + hero.m_pos.toPrintableString() + " has no hero record with a faction to choose its sprite");
    return record->isWarrior ? record->factionId->warriorClass : record->factionId->mageClass;
}

}

std::string ZRHero::findDefId(bool onWater) const
{
    // Tested first, so a hero that is both prisoner and random gets a prison name. A camp ignores
    // onWater.
    if (m_isPrison) {
        if (m_isCamp)
            return "avxhcamp";
        return onWater ? "avwtprsn" : "avxprsn0";
    }
    if (m_isRandom)
        return onWater ? "avxboat5" : "ahrandom";

    const Core::LibraryFactionHeroClass& heroClass = spriteClassOf(*this);
    const bool         male   = m_data.m_army.hero.library->pres.gender == Core::LibraryHero::Presentation::Gender::Male;
    const std::string& sprite = onWater ? heroClass.pres.adventureSpriteBoat
                                        : (male ? heroClass.pres.adventureSpriteMale : heroClass.pres.adventureSpriteFemale);
    // The database names a hero def after its class's sprite; a class without one has no def.
    if (sprite.empty())
        return {};
    // On land, sprite "abc" gives "abce"; a boat sprite stays unchanged.
    return onWater ? sprite : sprite + "e";
}

std::string ZRHero::getDefId(bool onWater) const
{
    std::string id = findDefId(onWater);
    // Only a plain hero can end up here, so its record and class exist for the message.
    if (id.empty())
        throw std::runtime_error("Hero '" + m_data.m_army.hero.library->id + "' at " + m_pos.toPrintableString() + ": its class '"
            + spriteClassOf(*this).id + "' has no adventure-map sprite" + (onWater ? " on a boat" : "")
            + ", so the hero has no object def");
    return id;
}

}
