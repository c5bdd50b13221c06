#pragma once

// A small database and read/write helpers for the map JSON codec tests.

#include "Json/MapJson.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace Zarovia::Testing {

inline PropertyTree T(const char* text)
{
    return S(std::string(text));
}

// The message of what f throws, "" when it does not throw.
template<class F>
std::string errorOf(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class MapJsonTest : public ::testing::Test {
public:
    MapJsonTest()
    {
        // Registered in an order that is not the id order, so that written orders show.
        wood.id   = "wood";
        gold.id   = "gold";
        ore.id    = "ore";
        pike.id   = "unit.pike";
        archer.id = "unit.archer";
        axe.id    = "art.axe";
        ring.id   = "art.ring";
        haste.id  = "spell.haste";
        bolt.id   = "spell.bolt";
        wisdom.id = "skill.wisdom";
        valeska.id = "hero.valeska";
        red.id    = "red";
        db.m_resources.add(wood.id, &wood);
        db.m_resources.add(gold.id, &gold);
        db.m_resources.add(ore.id, &ore);
        db.m_units.add(pike.id, &pike);
        db.m_units.add(archer.id, &archer);
        db.m_artifacts.add(ring.id, &ring);
        db.m_artifacts.add(axe.id, &axe);
        db.m_spells.add(haste.id, &haste);
        db.m_spells.add(bolt.id, &bolt);
        db.m_secSkills.add(wisdom.id, &wisdom);
        db.m_heroes.add(valeska.id, &valeska);
        db.m_players.add(red.id, &red);
    }

    MapJson::Reader filling() const { return {.fillMissing = true, .database = &db}; }
    MapJson::Reader keeping() const { return {.fillMissing = false, .database = &db}; }

    template<class V>
    V read(const PropertyTree& tree, V value = V()) const
    {
        MapJson::readStruct(filling(), tree, value);
        return value;
    }

    template<class V>
    static PropertyTree write(const V& value, MapJson::Writer writer = s_omitting)
    {
        PropertyTree tree;
        MapJson::writeStruct(writer, value, tree);
        return tree;
    }

    static constexpr MapJson::Writer s_omitting{.resetNode = true, .omitDefaults = true};
    static constexpr MapJson::Writer s_full{.resetNode = true, .omitDefaults = false};

    LibraryResource       wood, gold, ore;
    LibraryUnit           pike, archer;
    LibraryArtifact       axe, ring;
    LibrarySpell          haste, bolt;
    LibrarySecondarySkill wisdom;
    LibraryHero           valeska;
    LibraryPlayer         red;
    FakeGameDatabase      db;
};

}
