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
    if (onWater)
        return heroClass.pres.adventureSpriteBoat;
    const bool male = hero->pres.gender == Core::LibraryHero::Presentation::Gender::Male;
    return (male ? heroClass.pres.adventureSpriteMale : heroClass.pres.adventureSpriteFemale) + "e";
}

}
