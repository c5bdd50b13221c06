/*
 * Checks how small value types are read from property trees, in compact text such as "wood=5" and
 * in object form, and how containers keyed by records are ordered. A shared fixture registers a
 * few records in a fake database, and the reader resolves ids to their addresses through it.
 * Successful reads are compared by value, and failed ones by the exact exception message. Where
 * targets hold data before a read, the results show what is merged, replaced or reset.
 */
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Values/MinMax.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Values/ResourceAmount.hpp"
#include "Values/SpellCastParams.hpp"
#include "Records/SpellFilter.hpp"
#include "Values/TranslationMap.hpp"
#include "Values/UnitWithCount.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Kestrum::Reflection::PropertyTreeReader;
using Zarovia::Testing::FakeGameDatabase;

namespace {

LibraryResource resourceRecord(const char* id)
{
    LibraryResource record;
    record.id = id;
    return record;
}

// Amounts are ordered by resource id; the unit record is only compared by address, never read.
const LibraryResource s_goldRecord = resourceRecord("gold"), s_woodRecord = resourceRecord("wood");
const auto* const     s_gold      = &s_goldRecord;
const auto* const     s_wood      = &s_woodRecord;
// Supplies a unique, aligned address for a unit, so no LibraryUnit has to be built. The pointer
// must not be dereferenced.
alignas(8) const char s_tokens[1] = {};
const auto* const s_imp           = reinterpret_cast<const LibraryUnit*>(&s_tokens[0]);

// GoogleTest builds a new fixture for each test, so records and reader settings do not leak
// between them. The database keeps pointers to bolt and to the static records, which therefore
// have to outlive the reads.
struct Fixture : ::testing::Test {
    FakeGameDatabase   db;
    PropertyTreeReader reader{.fillDefaults = true, .database = &db};
    LibrarySpell       bolt;

    Fixture()
    {
        db.container<LibraryResource>().add("gold", s_gold);
        db.container<LibraryResource>().add("wood", s_wood);
        db.container<LibraryUnit>().add("imp", s_imp);
        bolt.id = "bolt";
        db.container<LibrarySpell>().add("bolt", &bolt);
    }

    // Reads into a fresh T and returns the exception message. An empty string means that nothing
    // was thrown, so a missing failure also breaks the comparison with an expected message.
    template<class T>
    std::string readError(const PropertyTree& tree)
    {
        T value;
        try {
            reader.readStruct(tree, value);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
};

using ResourceAmountRead = Fixture;
using UnitWithCountRead  = Fixture;
using ValueTypesRead     = Fixture;

const std::string s_mapExpected = "Invalid variant access, map expected";

}

TEST_F(ResourceAmountRead, CompactTextForms)
{
    struct Case {
        const char*                         text;
        RecordMap<LibraryResource, int32_t> data;
    };
    // A bare number stands for gold, and spaces around names and numbers are dropped. When a
    // resource is repeated the last amount wins, so 5 and then 7 gives 7. A bare "0" adds no entry
    // at all.
    const Case cases[] = {
        {"gold=500,wood=5", {{s_gold, 500}, {s_wood, 5}}},
        {"500", {{s_gold, 500}}},
        {" wood = 5 , 20 ", {{s_gold, 20}, {s_wood, 5}}},
        {"wood=5,wood=7", {{s_wood, 7}}},
        {"wood=-3", {{s_wood, -3}}},
        {"wood=2147483647", {{s_wood, 2147483647}}},
        {"0", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ResourceAmount amount;
        reader.readStruct(S(c.text), amount);
        EXPECT_EQ(amount.data, c.data) << c.text;
    }
}

TEST_F(ResourceAmountRead, MalformedCompactTextFails)
{
    // Two bare numbers are refused although two named entries for one resource are not, and a
    // named zero fails where a bare zero passes. 2147483648 and -2147483649 lie one step outside
    // int32_t and must fail instead of wrapping.
    for (const char* text : {"500,600", "wood=0", "wood=x", "a=1=2", "wood=2147483648", "wood=-2147483649",
             "99999999999999999999", "wood=99999999999999999999"}) {
        EXPECT_EQ(readError<ResourceAmount>(S(text)), s_mapExpected) << text;
    }
    // The syntax is fine here, so the failure comes from the link lookup and carries its own
    // message.
    EXPECT_EQ(readError<ResourceAmount>(S("stone=3")), "Invalid object key 'stone' in the link.");
}

TEST_F(ResourceAmountRead, ObjectFormKeepsZeroAndMerges)
{
    ResourceAmount amount;
    amount.data[s_wood] = 4;
    // A map that is present merges into the old entries, so wood stays at 4. The zero for gold is
    // stored, unlike in compact text.
    reader.readStruct(M({{"data", M({{"gold", S(0)}})}}), amount);
    EXPECT_EQ(amount.data, (RecordMap<LibraryResource, int32_t>{{s_gold, 0}, {s_wood, 4}}));

    ResourceAmount fromEmpty;
    fromEmpty.data[s_wood] = 4;
    // With the key missing, the default empty map replaces the old content.
    reader.readStruct(M({}), fromEmpty);
    EXPECT_TRUE(fromEmpty.data.empty());
    EXPECT_EQ(readError<ResourceAmount>(L({})), s_mapExpected);
}

TEST_F(UnitWithCountRead, CompactAndObjectForms)
{
    UnitWithCount compact;
    reader.readStruct(S("imp=3"), compact);
    EXPECT_EQ(compact, (UnitWithCount{s_imp, 3}));

    UnitWithCount object;
    reader.readStruct(M({{"id", S("imp")}, {"n", S(-2)}}), object);
    EXPECT_EQ(object, (UnitWithCount{s_imp, -2}));

    // 4294967297 is 2^32 + 1 and would become 1 if it were narrowed before the range check.
    // Compact text also needs a positive count, while the object form above accepts -2.
    for (const char* text : {"imp=0", "imp", "", "imp=-1", "imp=1=2", "imp=4294967297"})
        EXPECT_EQ(readError<UnitWithCount>(S(text)), s_mapExpected) << text;
    EXPECT_EQ(readError<UnitWithCount>(S("orc=1")), "Invalid object key 'orc' in the link.");
}

TEST_F(UnitWithCountRead, ListElementsStartEmpty)
{
    // The old element has a unit, so the null id of the second result shows that nothing carries
    // over by position.
    std::vector<UnitWithCount> list{{s_imp, 9}};
    reader.readList(L({S("imp=2"), M({{"n", S(5)}})}), list);
    EXPECT_EQ(list, (std::vector<UnitWithCount>{{s_imp, 2}, {nullptr, 5}}));
}

TEST_F(ValueTypesRead, TranslationMap)
{
    TranslationMap names;
    names.ts["de_DE"] = "Blitz";
    // Languages already in the map are kept. A scalar that is not text, here 7, is stored as an
    // empty string, but a list in that place throws.
    reader.readStruct(M({{"ts", M({{"en_US", S("Bolt")}, {"ru_RU", S(7)}})}}), names);
    EXPECT_EQ(names.ts, (std::map<std::string, std::string>{{"de_DE", "Blitz"}, {"en_US", "Bolt"}, {"ru_RU", ""}}));
    EXPECT_EQ(readError<TranslationMap>(M({{"ts", M({{"en_US", L({})}})}})), "Invalid variant access, scalar expected");
}

TEST_F(ValueTypesRead, SpellFilterSchoolsAndTags)
{
    SpellFilter filter;
    // Names are matched by exact case, so "Fire" falls back to Any, and the non-text tag 3 falls
    // back to Mind. An empty link becomes null and keeps its place in the list.
    reader.readStruct(
        M({{"schools", L({S("fire"), S("Fire")})}, {"tags", L({S("ice"), S(3)})}, {"notSpells", L({S("bolt"), S("")})}}), filter);
    EXPECT_EQ(filter.schools, (std::vector<MagicSchool>{MagicSchool::Fire, MagicSchool::Any}));
    EXPECT_EQ(filter.tags, (std::vector<SpellTag>{SpellTag::Ice, SpellTag::Mind}));
    EXPECT_EQ(filter.notSpells, (std::vector<LibrarySpellConstPtr>{&bolt, nullptr}));
}

TEST_F(ValueTypesRead, SpellCastParamsAndMinMaxDefaults)
{
    std::vector<SpellCastParams> casts;
    reader.readList(L({M({{"spell", S("bolt")}, {"level", S(2)}}), M({})}), casts);
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0].spell, &bolt);
    EXPECT_EQ(casts[0].sp, 1);
    EXPECT_EQ(casts[0].level, 2);
    EXPECT_EQ(casts[0].heroSpecLevel, -1);
    EXPECT_EQ(casts[1], SpellCastParams{});
    EXPECT_EQ(readError<SpellCastParams>(M({{"spell", S("ghost")}})), "Invalid object key 'ghost' in the link.");

    // The missing max goes back to its default of 0 and does not keep the 4.
    MinMax range{3, 4};
    reader.readStruct(M({{"min", S(5)}}), range);
    EXPECT_EQ(range, (MinMax{5, 0}));
}

// Maps and sets keyed by records walk them in id order, whatever their addresses; null first.
TEST(RecordIdOrder, ContainersOfRecordsWalkByIdNotByAddress)
{
    // Pointers to the elements are stored below, so the vector must not grow after this.
    std::vector<LibrarySpell> spells(4); // addresses rise with the index, the ids fall
    for (size_t i = 0; i < spells.size(); ++i)
        spells[i].id = std::string(1, char('d' - i));
    RecordSet<LibrarySpell>  set{&spells[0], nullptr, &spells[2], &spells[3], &spells[1]};
    std::vector<std::string> walked;
    for (const LibrarySpell* spell : set)
        walked.push_back(spell ? spell->id : "null");
    EXPECT_EQ(walked, (std::vector<std::string>{"null", "a", "b", "c", "d"}));

    // The first key is element 3, the one with the highest address, because its id "a" sorts
    // first.
    RecordMap<LibrarySpell, int> map{{&spells[0], 0}, {&spells[3], 3}};
    EXPECT_EQ(map.begin()->first->id, "a");
    EXPECT_EQ(map.rbegin()->first->id, "d");
}
