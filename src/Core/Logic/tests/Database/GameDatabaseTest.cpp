/*
 * Checks how GameDatabase turns a JSON tree into linked records, and how its containers look them
 * up by id and by legacy id. The tests parse small trees, build a database from them and compare
 * the records, or the exception text when the build must fail. The last test uses LibraryContainer
 * directly, without a database.
 */
#include "Database/GameDatabase.hpp"

#include "Database/LibraryContainer.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include "JsonUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia::Core;
using Kestrum::PropertyTree;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;

namespace {

PropertyTree json(const std::string& text)
{
    return Kestrum::readJsonFromBuffer(text);
}

// A tree with the given tables and default game rules.
PropertyTree withRules(const std::string& tables)
{
    // Adds the comma only when tables follow, so an empty argument still gives valid JSON. The
    // rules sit under an empty key, which the build requires.
    return json(R"({"gameRules": {"": {}})" + (tables.empty() ? "" : ", " + tables) + "}");
}

// Takes a parsed tree instead of table text, so cases can also pass roots that withRules could not
// produce, such as an array.
std::string buildError(const PropertyTree& root)
{
    try {
        GameDatabase database(root);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

template<class T>
std::vector<std::string> idsOf(const IGameDatabase::ContainerInterface<T>* container)
{
    std::vector<std::string> ids;
    for (const T* record : container->records())
        ids.push_back(record->id);
    return ids;
}

}

TEST(GameDatabase, MissingTablesGiveEmptyContainers)
{
    // Declared before the database so that it also catches what the constructor logs.
    LogCapture         log;
    const GameDatabase database(withRules(""));
    EXPECT_TRUE(database.units()->records().empty());
    EXPECT_EQ(database.units()->find("u"), nullptr);
    // Even an empty table yields slot 0, so the legacy lists have one null or empty entry instead
    // of none.
    EXPECT_EQ(database.units()->legacyOrderedRecords(), std::vector<const LibraryUnit*>{nullptr});
    EXPECT_EQ(database.units()->legacyOrderedIds(), std::vector<std::string>{""});
    EXPECT_EQ(database.spells()->legacyOrderedIds(), std::vector<std::string>{""});
    EXPECT_TRUE(database.artifacts()->records().empty());
    ASSERT_NE(database.gameRules(), nullptr);
    EXPECT_EQ(*database.gameRules(), LibraryGameRules{});
    // Caps left at 0 are no caps: nothing to warn about.
    EXPECT_TRUE(log.upTo(4).empty());
}

TEST(GameDatabase, CreatesEveryRecordBeforeFillingAny)
{
    // Dwellings are loaded before units and factions, yet link to them.
    const GameDatabase database(withRules(R"(
        "dwellings": {"d": {"creatureIds": ["u.b", "u.a"]}},
        "units": {"u.b": {"factionId": "f", "level": 2}, "u.a": {"factionId": "f"}, "u.gone": null},
        "factions": {"f": {"alignment": "independent"}},
        "players": {"p2": {"legacyId": 5}, "p0": {"legacyId": 0}, "none": {"legacyId": -1}})"));

    // u.gone is null in the table and gets no record; the others come back sorted by id, not in
    // table order.
    EXPECT_EQ(idsOf(database.units()), (std::vector<std::string>{"u.a", "u.b"}));
    EXPECT_EQ(database.units()->find("u.gone"), nullptr);
    const LibraryUnit* b = database.units()->find("u.b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, "u.b");
    EXPECT_EQ(b->level, 2);
    EXPECT_EQ(b->factionId, database.factions()->find("f"));
    // The links keep the order written in the dwelling, u.b before u.a, and point at the very
    // records the unit container holds.
    EXPECT_EQ(database.dwellings()->find("d")->creatureIds, (std::vector<const LibraryUnit*>{b, database.units()->find("u.a")}));

    // The index is the legacy id, so the highest id 5 gives 6 slots with gaps at 1 to 4. A legacy
    // id of -1 gets no slot.
    EXPECT_EQ(database.players()->legacyOrderedIds(), (std::vector<std::string>{"p0", "", "", "", "", "p2"}));
    const auto legacy = database.players()->legacyOrderedRecords();
    ASSERT_EQ(legacy.size(), 6u);
    EXPECT_EQ(legacy[5], database.players()->find("p2"));
}

TEST(GameDatabase, BuildFailures)
{
    struct Case {
        const char*  name;
        PropertyTree tree;
        std::string  error;
    };
    // map::at is the wording of the standard library's out_of_range exception, as libstdc++ gives
    // it. Several records may share legacy id -1, but not 3. The upper limit matters because the
    // legacy lists have a slot for every id up to the highest.
    const Case cases[] = {
        {"link to a null record", withRules(R"("units": {"u": {"factionId": "f"}}, "factions": {"f": null})"),
            "Invalid object key 'f' in the link."},
        {"link to an unknown spell", withRules(R"("heroes": {"h": {"startSpellId": "s"}})"),
            "Invalid object key 's' in the link."},
        {"no game rules", json(R"({"units": {}})"), "map::at"},
        {"game rules without the empty key", json(R"({"gameRules": {"x": {}}})"), "map::at"},
        {"root not a map", json("[1]"), "Invalid variant access, map expected"},
        {"table not a map", withRules(R"("units": [])"), "Invalid variant access, map expected"},
        {"shared legacy id",
            withRules(R"("players": {"a": {"legacyId": 3}, "b": {"legacyId": 3}, "c": {"legacyId": -1}, "d": {"legacyId": -1}})"),
            "all legacyIds must be unique: 'a' and 'b' in 'players' share 3"},
        {"huge legacy id", withRules(R"("players": {"big": {"legacyId": 2000000000}})"),
            "Legacy id 2000000000 of 'big' in 'players' is above 1048575"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildError(c.tree), c.error);
    }
    // A default-constructed tree is not a map either, so it fails just like an array root.
    EXPECT_EQ(buildError(PropertyTree()), "Invalid variant access, map expected");
}

// A second insert under the same id redirects lookups to the new record but leaves the first one
// stored, so pointers already handed out stay valid.
TEST(LibraryContainer, InsertingUnderAnIndexedIdKeepsTheOlderRecord)
{
    // The id is left unset by the inserts below; insertObject fills it from its key, as the last
    // check shows.
    struct Toy {
        std::string id;
        int32_t     legacyId = -1;
        int         value    = 0;
    };
    LibraryContainer<Toy> container;
    Toy*                  first  = container.insertObject("x", Toy{.value = 1});
    Toy*                  second = container.insertObject("x", Toy{.value = 2});
    EXPECT_EQ(container.find("x"), second);
    EXPECT_EQ(container.findMutable("x"), second);
    EXPECT_EQ(first->value, 1); // still stored, at the same address
    // m_created lists both records in insertion order, so walking it also reaches the one that
    // find no longer returns.
    EXPECT_EQ(container.m_created, (std::vector<Toy*>{first, second}));
    EXPECT_EQ(second->id, "x");
}
