#include "Model/ZRMapPlayers.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"

#include <stdexcept>

namespace Zarovia {

std::string ZRHero::getDefId(bool onWater) const
{
    if (m_isPrison) {
        if (m_isCamp)
            return "avxhcamp";
        return onWater ? "avwtprsn" : "avxprsn0";
    }
    if (m_isRandom)
        return onWater ? "avxboat5" : "ahrandom";

    const Core::LibraryHeroConstPtr hero = m_data.m_army.hero.library;
    if (!hero || !hero->factionId)
        throw std::runtime_error(
            "Hero at " + m_pos.toPrintableString() + " has no hero record with a faction to choose its sprite");

    const Core::LibraryFactionHeroClass& heroClass = hero->isWarrior ? hero->factionId->warriorClass : hero->factionId->mageClass;
    const bool                           male      = hero->pres.gender == Core::LibraryHero::Presentation::Gender::Male;
    const std::string&                   sprite    = onWater ? heroClass.pres.adventureSpriteBoat
                                                             : (male ? heroClass.pres.adventureSpriteMale : heroClass.pres.adventureSpriteFemale);
    // The database names a hero def after its class's sprite; a class without one has no def.
    if (sprite.empty())
        throw std::runtime_error("Hero '" + hero->id + "' at " + m_pos.toPrintableString() + ": its class '" + heroClass.id
            + "' has no adventure-map sprite" + (onWater ? " on a boat" : "") + ", so the hero has no object def");
    return onWater ? sprite : sprite + "e";
}

}
