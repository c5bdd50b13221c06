/*
 * Sets up the records and helpers that the map JSON tests share. The constructor registers a
 * handful of records in a fake database, so that a link text such as "unit.pike" resolves to an
 * address a test can compare with. Reads go through a reader bound to that database, while writes
 * need just a writer and start from an empty tree. Failures are compared as text, by turning a
 * thrown exception into its message.
 */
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

// Builds the std::string here, so that a literal reaches S as text and not as a pointer.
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
        // Exceptions not derived from std::exception pass through to the test framework.
        return e.what();
    }
    return "";
}

class MapJsonTest : public ::testing::Test {
public:
    MapJsonTest()
    {
        // Registered in an order that is not the id order, so that written orders show.
        wood.id    = "wood";
        gold.id    = "gold";
        ore.id     = "ore";
        pike.id    = "unit.pike";
        archer.id  = "unit.archer";
        axe.id     = "art.axe";
        ring.id    = "art.ring";
        haste.id   = "spell.haste";
        bolt.id    = "spell.bolt";
        wisdom.id  = "skill.wisdom";
        valeska.id = "hero.valeska";
        red.id     = "red";
        // The id is passed as the key beside the record's address, so the ids above must be
        // assigned first.
        db.container<Core::LibraryResource>().add(wood.id, &wood);
        db.container<Core::LibraryResource>().add(gold.id, &gold);
        db.container<Core::LibraryResource>().add(ore.id, &ore);
        db.container<Core::LibraryUnit>().add(pike.id, &pike);
        db.container<Core::LibraryUnit>().add(archer.id, &archer);
        db.container<Core::LibraryArtifact>().add(ring.id, &ring);
        db.container<Core::LibraryArtifact>().add(axe.id, &axe);
        db.container<Core::LibrarySpell>().add(haste.id, &haste);
        db.container<Core::LibrarySpell>().add(bolt.id, &bolt);
        db.container<Core::LibrarySecondarySkill>().add(wisdom.id, &wisdom);
        db.container<Core::LibraryHero>().add(valeska.id, &valeska);
        db.container<Core::LibraryPlayer>().add(red.id, &red);
    }

    MapJson::Reader filling() const { return {.fillMissing = true, .database = &db}; }
    MapJson::Reader keeping() const { return {.fillMissing = false, .database = &db}; }

    // The value passed in is the state before the read: a test hands over non-default members to
    // see whether absent keys replace them.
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

    // Declared before db, so they are destroyed after it and the addresses registered there stay
    // valid for its whole life.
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
