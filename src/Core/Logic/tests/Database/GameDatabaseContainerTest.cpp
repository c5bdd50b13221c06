/*
 * Checks how the container turns index and segment files into databases: merging, compact records,
 * failures, caching and the extra tree. Each test writes its files into a Pack, takes a library
 * from it and hands that to a container, usually with a builder that just keeps the merged tree.
 * The tests can then compare whole trees, while counters in the library and the builder show what
 * was looked up or built again. Files must be written before library() is called, and library and
 * counters must outlive the container that points to them.
 */
#include "Database/GameDatabaseContainer.hpp"

#include "FakeGameDatabase.hpp"
#include "TestUtils.hpp"
#include "TreeBuilders.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "ResourceLibrary.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;
namespace fs = std::filesystem;

namespace {

// A database that only keeps the tree it was built from.
struct TreeDatabase : Zarovia::Testing::FakeGameDatabase {
    // Copies the tree, so a test can still inspect it whatever happens to the one the builder was
    // given.
    explicit TreeDatabase(const PropertyTree& tree)
        : m_tree(tree)
    { }
    PropertyTree m_tree;
};

// The cast is unchecked: it holds only for databases made by treeBuilder, and the pointer must not
// be null. Most tests therefore assert on the pointer first.
const PropertyTree& treeOf(const IGameDatabase* database)
{
    return static_cast<const TreeDatabase*>(database)->m_tree;
}

// Counts the look-ups of each file, so that tests can see what was read.
class CountingLibrary : public IResourceLibrary {
public:
    explicit CountingLibrary(ResourceIndex index)
        : m_library(std::move(index))
    { }
    // This and the next check are passed on without counting; only get counts as a look-up.
    bool     hasResource(ResourceType type, const std::string& id) const override { return m_library.hasResource(type, id); }
    bool     fileExists(ResourceType type, const std::string& id) const override { return m_library.fileExists(type, id); }
    fs::path get(ResourceType type, const std::string& id) const noexcept override
    {
        // Counted before the result is known, so asking for a missing file counts as well. The key
        // is the id without its type, so an index and a segment with the same id share one count.
        ++m_gets[id];
        return m_library.get(type, id);
    }
    // Mutable because get is const in the interface and still has to count.
    mutable std::map<std::string, int> m_gets;

private:
    ResourceLibrary m_library;
};

// One folder of database files; `library()` indexes the files written so far.
class Pack {
public:
    void index(const std::string& id, const std::string& json)
    {
        write(id, ".zrdbindex.json", ResourceType::DatabaseIndex, json);
    }
    void segment(const std::string& id, const std::string& json) { write(id, ".zrdb.json", ResourceType::DatabaseSegment, json); }
    // The library gets its own copy of the index, so files added to the pack later are unknown to
    // it. The paths in that copy still lead into this pack's folder.
    std::unique_ptr<CountingLibrary> library() const { return std::make_unique<CountingLibrary>(m_index); }

private:
    void write(const std::string& id, const std::string& suffix, ResourceType type, const std::string& json)
    {
        // The id "a" gives "a.zrdbindex.json" as an index and "a.zrdb.json" as a segment, so one
        // id can serve for both.
        const fs::path path = m_dir / (id + suffix);
        Kestrum::writeFileFromBuffer(path, json);
        // Filed under type first and id second. Writing the same pair again replaces the file and
        // keeps one entry.
        m_index[type][id] = path;
    }
    Zarovia::Testing::TempDir m_dir;
    ResourceIndex             m_index;
};

// Builds a TreeDatabase, or throws "bad tree" when the tree has a "fail" table.
GameDatabaseContainer::Builder treeBuilder(int* calls = nullptr)
{
    // The lambda keeps the bare pointer, so the counter has to live as long as the container. Null
    // means that no one is counting.
    return [calls](const PropertyTree& tree) -> std::unique_ptr<const IGameDatabase> {
        // Counted before the possible throw, so builds that fail are included.
        if (calls)
            ++*calls;
        if (tree.contains("fail"))
            throw std::runtime_error("bad tree");
        return std::make_unique<TreeDatabase>(tree);
    };
}

PropertyTree json(const std::string& text)
{
    return Kestrum::readJsonFromBuffer(text);
}

// The container's own error messages (the JSON parser logs its own before them).
std::vector<LogLine> containerErrors(const LogCapture& log)
{
    // Keeps lines up to level 6 that begin like one of the container's own messages. Anything
    // else, such as the level 7 progress lines, is dropped.
    std::vector<LogLine> result;
    for (const auto& line : log.upTo(6))
        if (line.text.starts_with("error while") || line.text.starts_with("Non-existent"))
            result.push_back(line);
    return result;
}

// Must match the container's progress message word for word, because the log is compared as whole
// lines.
std::string finished(const std::string& segment, int records)
{
    return "Database segment JSON parsing finished '" + segment + "', total records:" + std::to_string(records);
}

}

TEST(GameDatabaseContainer, MergesSegmentsInOrderAndCachesPerIdList)
{
    // Index a joins two required segments and an optional one that exists, and its optional list
    // also names a missing file. Index b changes u2 again, so that the order of the ids can be
    // seen in the result.
    Pack pack;
    pack.index("a", R"({"segments": ["a1", "a2"], "optional": ["nowhere", "a3"]})");
    pack.index("b", R"({"segments": ["b1"], "optional": []})");
    pack.segment("a1", R"([{"scope": "units", "records": {"u1": {"x": 1, "y": {"p": 1, "q": 2}}, "u2": {"x": 2}}}])");
    pack.segment("a2", R"([{"scope": "units", "records": {"u1": {"y": {"p": null, "r": 3}}}},
                           {"scope": "gameRules", "records": {"": {"v": 1}}}])");
    pack.segment("a3", R"([{"scope": "units", "records": {"u2": {"x": 3}}}, {"scope": "empty"}])");
    pack.segment("b1", R"([{"scope": "units", "records": {"u2": {"x": 9}, "u3": {}}}])");
    const auto library = pack.library();

    LogCapture            log;
    int                   builds = 0;
    GameDatabaseContainer container(library.get(), treeBuilder(&builds));

    const IGameDatabase* a = container.getDatabase({"a"});
    ASSERT_NE(a, nullptr);
    // For u1 the second segment removes y.p with a null and adds y.r, so y goes from {p 1, q 2} to
    // {q 2, r 3} while x survives. For u2 the optional segment comes last and turns 2 into 3. The
    // scope without records leaves no table behind.
    EXPECT_EQ(treeOf(a), json(R"({"units": {"u1": {"x": 1, "y": {"q": 2, "r": 3}}, "u2": {"x": 3}},
                                  "gameRules": {"": {"v": 1}}})"));
    // The totals count record entries per segment, not distinct ids: a2 has one unit and one rules
    // record, which makes 2. The block without records adds nothing to a3's total of 1.
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{7, finished("a1", 2)}, {7, finished("a2", 2)}, {7, finished("a3", 1)}}));

    const IGameDatabase* ab = container.getDatabase({"a", "b"});
    const IGameDatabase* ba = container.getDatabase({"b", "a"});
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ba, nullptr);
    // The later index wins. With a before b the value 3 is overwritten by 9; the other way round,
    // the 9 is overwritten by 3.
    EXPECT_EQ(treeOf(ab)["units"]["u2"], json(R"({"x": 9})"));
    EXPECT_EQ(treeOf(ba)["units"]["u2"], json(R"({"x": 3})"));
    EXPECT_EQ(treeOf(ab)["units"]["u3"], json("{}"));

    EXPECT_EQ(container.getDatabase({"a"}), a);
    EXPECT_EQ(container.getDatabase({"b", "a"}), ba);
    // One build for each distinct id list: a, then a b, then b a. The two repeated requests return
    // the same pointers without building.
    EXPECT_EQ(builds, 3);
    // The same files serve all three lists after one look-up each, and even the missing one is not
    // asked for again.
    for (const char* id : {"a", "b", "a1", "a2", "a3", "b1", "nowhere"})
        EXPECT_EQ(library->m_gets[id], 1) << id;
    EXPECT_EQ(log.upTo(6), std::vector<LogLine>{}); // the missing optional segment is skipped silently
}

TEST(GameDatabaseContainer, CompactRecordsWriteOnlyTheirColumns)
{
    // Each case: the block applied over the record {"a": 1, "b": {"c": 2, "d": 3}, "e": 4} of "r".
    struct Case {
        const char* name;
        const char* block;
        // The record r as it must look after the merge, compared as a whole, so fields that should
        // stay untouched are checked too.
        const char* expected;
    };
    // Values are matched to columns by position. In the nested row the columns are a and then d
    // and f inside b, so [10, [30, 50]] sets a to 10, b.d to 30 and b.f to 50, and leaves b.c and
    // e alone. Columns without a value change nothing, and values without a column are ignored.
    const Case cases[] = {
        {"leaves", R"({"compactCols": ["a", "e"], "records": {"r": [10, 40]}})", R"({"a": 10, "b": {"c": 2, "d": 3}, "e": 40})"},
        {"nested", R"({"compactCols": ["a", {"b": ["d", "f"]}], "records": {"r": [10, [30, 50]]}})",
            R"({"a": 10, "b": {"c": 2, "d": 30, "f": 50}, "e": 4})"},
        {"nested into null", R"({"compactCols": [{"n": ["x"]}], "records": {"r": [[7]]}})",
            R"({"a": 1, "b": {"c": 2, "d": 3}, "e": 4, "n": {"x": 7}})"},
        {"short record", R"({"compactCols": ["a", "e"], "records": {"r": [10]}})", R"({"a": 10, "b": {"c": 2, "d": 3}, "e": 4})"},
        {"long record", R"({"compactCols": ["a"], "records": {"r": [10, 20, 30]}})",
            R"({"a": 10, "b": {"c": 2, "d": 3}, "e": 4})"},
        {"short nested", R"({"compactCols": [{"b": ["c", "d"]}], "records": {"r": [[20]]}})",
            R"({"a": 1, "b": {"c": 20, "d": 3}, "e": 4})"},
        // The null stays in the database tree; merging the database trees then drops it.
        {"null leaf", R"({"compactCols": ["a"], "records": {"r": [null]}})", R"({"b": {"c": 2, "d": 3}, "e": 4})"},
        {"leaf replaces whole", R"({"compactCols": ["b"], "records": {"r": [{"z": 1}]}})", R"({"a": 1, "b": {"z": 1}, "e": 4})"},
        {"no columns", R"({"compactCols": [], "records": {"r": {"z": 1}}})", R"({"z": 1})"},
        {"first key only", R"({"compactCols": [{"b": ["c"], "z": ["x"]}], "records": {"r": [[20]]}})",
            R"({"a": 1, "b": {"c": 20, "d": 3}, "e": 4})"},
        {"number column", R"({"compactCols": [5], "records": {"r": [6]}})", R"({"": 6, "a": 1, "b": {"c": 2, "d": 3}, "e": 4})"},
        {"plain null removes", R"({"records": {"r": {"a": null, "b": {"c": null}}}})", R"({"b": {"d": 3}, "e": 4})"},
        {"neither key", R"({})", R"({"a": 1, "b": {"c": 2, "d": 3}, "e": 4})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pack pack;
        // The order matters: base has to be merged first so that the block under test is applied
        // over it.
        pack.index("db", R"({"segments": ["base", "over"], "optional": []})");
        pack.segment("base", R"([{"scope": "t", "records": {"r": {"a": 1, "b": {"c": 2, "d": 3}, "e": 4}}}])");
        const std::string block = c.block;
        // Puts the scope in front of the block by dropping its opening brace, so {"records": ...}
        // becomes {"scope": "t", "records": ...}. An empty block is handled apart, since a comma
        // directly before the closing brace would not be valid JSON.
        pack.segment("over", R"([{"scope": "t")" + (block == "{}" ? "}" : ", " + block.substr(1)) + "]");
        const auto            library = pack.library();
        LogCapture            log;
        GameDatabaseContainer container(library.get(), treeBuilder());
        const IGameDatabase*  database = container.getDatabase({"db"});
        ASSERT_NE(database, nullptr);
        EXPECT_EQ(treeOf(database)["t"]["r"], json(c.expected));
    }
}

TEST(GameDatabaseContainer, FailuresGiveNullOnceWithTheirMessage)
{
    const std::string ok = R"([{"scope": "t", "records": {"r": {}}}])";
    struct Case {
        const char*              name;
        std::vector<std::string> ids;
        // The complete list of expected container messages, in order and with their level, so an
        // additional message fails the row as well.
        std::vector<LogLine>     errors;
    };
    // A segment that cannot be parsed is reported under its own id. One that parses but has the
    // wrong shape is reported as an error of the index being loaded.
    const Case cases[] = {
        {"missing index", {"good", "none"}, {{3, "Non-existent DB index id 'none': "}}},
        {"missing segment", {"noSegment"}, {{3, "Non-existent DB index id 'lost': "}}},
        {"bad segment json", {"badSegment"}, {{3, "error while loading database segment 'broken': Failed to read JSON"}}},
        {"bad index json", {"badIndex"}, {{3, "error while loading database index 'badIndex': Failed to read JSON"}}},
        {"no optional key", {"noOptional"}, {{3, "error while loading database index 'noOptional': map::at"}}},
        {"segment not a list", {"mapSegment"},
            {{3, "error while loading database index 'mapSegment': Invalid variant access, list expected"}}},
        {"block without scope", {"noScope"}, {{3, "error while loading database index 'noScope': map::at"}}},
        {"compact without records", {"compactNoRecords"},
            {{3, "error while loading database index 'compactNoRecords': map::at"}}},
        {"compact record not a list", {"compactMap"},
            {{3, "error while loading database index 'compactMap': Invalid variant access, list expected"}}},
        {"null column", {"nullColumn"},
            {{3, "error while loading database index 'nullColumn': Invalid variant access, scalar expected"}}},
        {"column without name", {"emptyColumn"},
            {{3, "error while loading database index 'emptyColumn': Compact column without a name"}}},
        {"builder throws", {"good", "failing"}, {{3, "error while loading database seqence 'good failing ': bad tree"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pack pack;
        // Each row gets the full set of files, broken ones included. This also shows that files
        // not reached through the requested ids cause no message.
        pack.segment("ok", ok);
        pack.segment("broken", "[{");
        pack.segment("mapSegment", "{}");
        pack.segment("noScope", R"([{"records": {}}])");
        pack.segment("compactNoRecords", R"([{"scope": "t", "compactCols": ["a"]}])");
        pack.segment("compactMap", R"([{"scope": "t", "compactCols": ["a"], "records": {"r": {"a": 1}}}])");
        pack.segment("nullColumn", R"([{"scope": "t", "compactCols": [null], "records": {}}])");
        pack.segment("emptyColumn", R"([{"scope": "t", "compactCols": [{}], "records": {}}])");
        pack.segment("fail", R"([{"scope": "fail", "records": {"x": {}}}])");
        pack.index("good", R"({"segments": ["ok"], "optional": []})");
        pack.index("noSegment", R"({"segments": ["ok", "lost"], "optional": []})");
        pack.index("badSegment", R"({"segments": ["broken"], "optional": []})");
        // The text breaks off in the middle, so reading the index itself fails before a segment is
        // named.
        pack.index("badIndex", R"({"segments": )");
        pack.index("noOptional", R"({"segments": ["ok"]})");
        // Each of these indexes has the same id as the one segment it lists. The two do not
        // collide, because they are stored under different resource types.
        for (const char* id : {"mapSegment", "noScope", "compactNoRecords", "compactMap", "nullColumn", "emptyColumn"})
            pack.index(id, std::string(R"({"segments": [")") + id + R"("], "optional": []})");
        pack.index("failing", R"({"segments": ["fail"], "optional": []})");
        const auto library = pack.library();

        LogCapture            log;
        int                   builds = 0;
        GameDatabaseContainer container(library.get(), treeBuilder(&builds));
        EXPECT_EQ(container.getDatabase(c.ids), nullptr);
        EXPECT_EQ(containerErrors(log), c.errors);

        // Failures are cached: no file is looked up again and nothing more is logged.
        log.clear();
        // A copy of the counts, not a reference, or the comparison below would compare the map
        // with itself.
        const auto gets = library->m_gets;
        EXPECT_EQ(container.getDatabase(c.ids), nullptr);
        // The call with an extra tree must fail in the same way, even though the tree is null and
        // adds nothing.
        EXPECT_EQ(container.getDatabase(c.ids, PropertyTree()), nullptr);
        // Files that fail to load never reach the builder. When the builder itself throws, it runs
        // for the first call and again for the one with an extra tree, which builds each time; the
        // repeated plain call is answered from the cache. The std::string makes the names compare
        // by content and not by address.
        EXPECT_EQ(builds, c.name == std::string("builder throws") ? 2 : 0);
        EXPECT_EQ(library->m_gets, gets);
        // The throwing builder is left out because its second run may report the error again.
        if (c.name != std::string("builder throws"))
            EXPECT_EQ(containerErrors(log), std::vector<LogLine>{});
    }
}

TEST(GameDatabaseContainer, OptionalSegmentFailureIsCachedForLaterIndexes)
{
    Pack pack;
    pack.segment("s", R"([{"scope": "t", "records": {"r": {}}}])");
    // The segment "later" is never written. It is optional in this index and required in the next.
    pack.index("first", R"({"segments": ["s"], "optional": ["later"]})");
    pack.index("second", R"({"segments": ["later"], "optional": []})");
    const auto            library = pack.library();
    LogCapture            log;
    GameDatabaseContainer container(library.get(), treeBuilder());

    EXPECT_NE(container.getDatabase({"first"}), nullptr);
    // Loading fails because a required segment is missing, yet silently: the failure was stored
    // when the segment was still optional. Had this been the first look-up, a "Non-existent"
    // message would be logged, as in the missing segment row above.
    EXPECT_EQ(container.getDatabase({"first", "second"}), nullptr);
    EXPECT_EQ(log.upTo(6), std::vector<LogLine>{});
    EXPECT_EQ(library->m_gets["later"], 1);
}

TEST(GameDatabaseContainer, ExtraTreeBuildsANewDatabaseEveryCall)
{
    Pack pack;
    pack.segment("s", R"([{"scope": "t", "records": {"r": {"a": 1, "b": 2}}}])");
    pack.index("db", R"({"segments": ["s"], "optional": []})");
    const auto            library = pack.library();
    int                   builds  = 0;
    GameDatabaseContainer container(library.get(), treeBuilder(&builds));

    // Merged over the segments like a further one: the null removes b and c is added, which leaves
    // a and c.
    const PropertyTree   extra  = json(R"({"t": {"r": {"b": null, "c": 3}}})");
    const IGameDatabase* first  = container.getDatabase({"db"}, extra);
    const IGameDatabase* second = container.getDatabase({"db"}, extra);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two separate databases for equal arguments, so a caller that keeps asking with an extra tree
    // gets a new one each time.
    EXPECT_NE(first, second);
    EXPECT_EQ(treeOf(first), json(R"({"t": {"r": {"a": 1, "c": 3}}})"));
    EXPECT_EQ(treeOf(second), treeOf(first));

    // A null extra tree adds nothing.
    EXPECT_EQ(treeOf(container.getDatabase({"db"}, PropertyTree())), json(R"({"t": {"r": {"a": 1, "b": 2}}})"));

    // The id list itself is not cached by those calls.
    const IGameDatabase* plain = container.getDatabase({"db"});
    // Here b is back, so merging the extra tree did not alter the stored tree of the index.
    EXPECT_EQ(treeOf(plain), json(R"({"t": {"r": {"a": 1, "b": 2}}})"));
    // Two builds with the extra tree, one with the null tree and one for the plain list.
    EXPECT_EQ(builds, 4);
    // Only the building is repeated. The segment is looked up once and its tree is used again for
    // all four databases.
    EXPECT_EQ(library->m_gets["s"], 1);
}

TEST(GameDatabaseContainer, EmptyIndexDoesNotWipeEarlierDatabases)
{
    Pack pack;
    pack.segment("s", R"([{"scope": "t", "records": {"r": {"a": 1}}}])");
    pack.index("db", R"({"segments": ["s"], "optional": []})");
    pack.index("nothing", R"({"segments": [], "optional": []})");
    const auto            library = pack.library();
    GameDatabaseContainer container(library.get(), treeBuilder());
    // The empty index comes second on purpose, because its empty tree is then merged over one that
    // already holds records.
    const IGameDatabase*  database = container.getDatabase({"db", "nothing"});
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(treeOf(database), json(R"({"t": {"r": {"a": 1}}})"));
    // An empty id list is no failure: the builder still runs and gets a null tree.
    EXPECT_TRUE(treeOf(container.getDatabase(std::vector<std::string>{})).isNull());
}

TEST(GameDatabaseContainer, LegacyEditionKindsAskForTheirIdLists)
{
    Pack pack;
    for (const char* id : {"sod_base", "hota_base", "hota_factory"}) {
        // The record is named after its index, so the finished tree tells which index was loaded.
        // For sod_base the segment is sod_base_s and holds the record sod_base.
        pack.segment(std::string(id) + "_s", std::string(R"([{"scope": "t", "records": {")") + id + R"(": {}}}])");
        pack.index(id, std::string(R"({"segments": [")") + id + R"(_s"], "optional": []})");
    }
    const auto            library = pack.library();
    GameDatabaseContainer container(library.get(), treeBuilder());

    // Kinds run from 1 to 3. The numbers just outside are refused before a file is looked up, as
    // the empty counter below confirms.
    EXPECT_EQ(container.getDatabase(0), nullptr);
    EXPECT_EQ(container.getDatabase(4), nullptr);
    EXPECT_TRUE(library->m_gets.empty());

    // The order is the mapping under test: kind 1 belongs to the first id, hence the index kind -
    // 1.
    const char* ids[] = {"sod_base", "hota_base", "hota_factory"};
    for (int kind = 1; kind <= 3; ++kind) {
        const IGameDatabase* database = container.getDatabase(kind);
        ASSERT_NE(database, nullptr);
        // Equal pointers show that asking by kind and asking by id list share one cache entry.
        EXPECT_EQ(database, container.getDatabase({ids[kind - 1]}));
        EXPECT_TRUE(treeOf(database)["t"].contains(ids[kind - 1]));
    }
}
