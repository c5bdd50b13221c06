// The engine over toy described structs that cover every member kind.

#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibrarySpell.hpp"

#include "FakeGameDatabase.hpp"
#include "JsonTextWriter.hpp"
#include "JsonUtils.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Testing;
using Kestrum::Reflection::Field;
using Kestrum::Reflection::FieldAlwaysWrite;
using Kestrum::Reflection::FieldKeyValueList;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;
using Zarovia::Core::LibrarySpell;

namespace Toys {

enum class Colour : uint8_t
{
    Red     = 0,
    Green   = 1,
    Blue    = 2,
    // Has no entry in the name table below, so it can be held in memory but has no name to be
    // written as.
    Unnamed = 9,
};

// The defaults are neither zero nor empty, so a member filled from the default instance can be
// told from one that was merely cleared.
struct Inner {
    int32_t     a = 7;
    std::string s = "x";

    bool operator==(const Inner&) const = default;
};

// Compact form "id=n" with n > 0, as a unit count.
struct Pair {
    std::string id;
    int32_t     n = 0;

    bool operator==(const Pair&) const = default;
};

// Stored as its "data" map alone.
struct Wrapped {
    std::map<std::string, bool> data;

    bool operator==(const Wrapped&) const = default;
};

// Has no operator==, so the writer can't tell whether a value equals its default.
struct NoEquality {
    int32_t v = 0;
};

// A new member has to be added to the field table, to operator== and to the round-trip test, or it
// goes unchecked. Several defaults, such as 5, "def", Blue and {1, 2}, are not the zero value of
// their type, so that filling in defaults shows.
struct Toy {
    int8_t                                 i8     = 0;
    uint8_t                                u8     = 0;
    int16_t                                i16    = 0;
    uint16_t                               u16    = 0;
    int32_t                                i32    = 5;
    uint32_t                               u32    = 0;
    int64_t                                i64    = 0;
    bool                                   flag   = false;
    std::string                            text   = "def";
    Colour                                 colour = Colour::Blue;
    // Stored in a tree as the id of the spell, with empty text for null.
    const LibrarySpell*                    spell  = nullptr;
    std::vector<int32_t>                   numbers{1, 2};
    std::set<std::string>                  names;
    std::vector<const LibrarySpell*>       spells;
    std::set<const LibrarySpell*>          spellSet;
    std::map<std::string, int32_t>         byName;
    std::map<const LibrarySpell*, int32_t> bySpell;
    std::map<Colour, std::string>          byColour;
    // This and kvColour are ordinary maps in memory. The flag in the field table makes them a list
    // of objects with "key" and "value" in the tree.
    std::map<const LibrarySpell*, int32_t> kvSpell;
    std::map<Colour, const LibrarySpell*>  kvColour;
    Inner                                  inner;
    std::vector<Inner>                     inners;
    Pair                                   pair;
    std::vector<Pair>                      pairs;
    Wrapped                                wrapped;
    int32_t                                always = 0;
    int32_t                                custom = 0;
    NoEquality                             noEq;

    // Written out by hand, because NoEquality would cause a defaulted comparison to be deleted.
    // Its v is compared directly instead.
    bool operator==(const Toy& o) const
    {
        return i8 == o.i8 && u8 == o.u8 && i16 == o.i16 && u16 == o.u16 && i32 == o.i32 && u32 == o.u32 && i64 == o.i64
            && flag == o.flag && text == o.text && colour == o.colour && spell == o.spell && numbers == o.numbers
            && names == o.names && spells == o.spells && spellSet == o.spellSet && byName == o.byName && bySpell == o.bySpell
            && byColour == o.byColour && kvSpell == o.kvSpell && kvColour == o.kvColour && inner == o.inner && inners == o.inners
            && pair == o.pair && pairs == o.pairs && wrapped == o.wrapped && always == o.always && custom == o.custom
            && noEq.v == o.noEq.v;
    }
};

// Member codec: the value is stored doubled.
void readHalf(const PropertyTreeReader&, const Kestrum::PropertyTree& node, int32_t& value)
{
    // Undoes writeDouble: a stored 10 becomes 5.
    value = int32_t(node.getScalar().toInt() / 2);
}
void writeDouble(const PropertyTreeWriter&, const int32_t& value, Kestrum::PropertyTree& node)
{
    // Widened to 64 bits before the multiplication, so doubling a large int32_t can't overflow.
    node = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(value) * 2));
}

}

template<>
struct Kestrum::Reflection::EnumNames<Toys::Colour> {
    using E                       = Toys::Colour;
    // The first argument is the fallback for unknown names. Green is neither the zero value Red
    // nor Toy's default Blue, so a test can tell a fallback from an unread member.
    static constexpr auto s_table = makeEnumTable<E>(E::Green, {{"red", E::Red}, {"green", E::Green}, {"blue", E::Blue}});
};

template<>
struct Kestrum::Reflection::MetaInfo<Toys::Inner> {
    using T = Toys::Inner;
    // With Self as a template parameter, the member pointers are dependent names that are looked
    // up when fields() is instantiated.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"a", &T::a}, Field{"s", &T::s}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Toys::Pair> {
    using T = Toys::Pair;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"id", &T::id}, Field{"n", &T::n}};
    }
    // Returning false does not reject the node: it is then read as it stands, as a map. So {"id":
    // "m", "n": 0} is accepted although the text "m=0" would not be.
    static bool transformTreeRead(const PropertyTree& in, PropertyTree& out)
    {
        return Zarovia::Core::compactUnitWithCount(in, out);
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Toys::Wrapped> {
    using T = Toys::Wrapped;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"data", &T::data}};
    }
    // Gets the map after the fields are written and puts the content of "data" in its place. With
    // defaults omitted, an empty "data" is not in the map, so that case has to yield an empty map
    // of its own.
    static bool transformTreeWrite(const PropertyTree& written, PropertyTree& out)
    {
        out = written.contains("data") ? written["data"] : PropertyTree(PropertyTreeMap());
        return true;
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Toys::NoEquality> {
    using T = Toys::NoEquality;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"v", &T::v}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Toys::Toy> {
    using T = Toys::Toy;
    // Members are read in the order of this table, which decides what a read that fails halfway
    // has already changed. The text sink sorts by key, so the table need not be alphabetical.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The member's type picks the conversion, and three entries go further: FieldKeyValueList
        // changes the form of a map, FieldAlwaysWrite keeps a default value from being omitted,
        // and withCodec replaces the conversion with a pair of functions.
        return std::tuple{
            Field{"i8", &T::i8},
            Field{"u8", &T::u8},
            Field{"i16", &T::i16},
            Field{"u16", &T::u16},
            Field{"i32", &T::i32},
            Field{"u32", &T::u32},
            Field{"i64", &T::i64},
            Field{"flag", &T::flag},
            Field{"text", &T::text},
            Field{"colour", &T::colour},
            Field{"spell", &T::spell},
            Field{"numbers", &T::numbers},
            Field{"names", &T::names},
            Field{"spells", &T::spells},
            Field{"spellSet", &T::spellSet},
            Field{"byName", &T::byName},
            Field{"bySpell", &T::bySpell},
            Field{"byColour", &T::byColour},
            Field{"kvSpell", &T::kvSpell, FieldKeyValueList},
            Field{"kvColour", &T::kvColour, FieldKeyValueList},
            Field{"inner", &T::inner},
            Field{"inners", &T::inners},
            Field{"pair", &T::pair},
            Field{"pairs", &T::pairs},
            Field{"wrapped", &T::wrapped},
            Field{"always", &T::always, FieldAlwaysWrite},
            Field{"custom", &T::custom}.withCodec(&Toys::readHalf, &Toys::writeDouble),
            Field{"noEq", &T::noEq},
        };
    }
};

namespace {

using Toys::Colour;
using Toys::Toy;

class ReflectionTest : public ::testing::Test {
protected:
    ReflectionTest()
    {
        m_fire.id = "sod.spell.fire";
        m_ice.id  = "sod.spell.ice";
        // Registered under the record's own id. Writing a link stores that id and reading looks it
        // up, so the two have to agree for a link to survive a round trip.
        m_db.container<LibrarySpell>().add(m_fire.id, &m_fire);
        m_db.container<LibrarySpell>().add(m_ice.id, &m_ice);
    }

    // Takes start by value, so the caller's object stays as it was and can be compared with the
    // result. With fill on, members without a key go back to their defaults; with it off, they
    // keep the values of start.
    Toy read(const PropertyTree& node, bool fill = true, Toy start = Toy()) const
    {
        PropertyTreeReader reader{.fillDefaults = fill, .database = &m_db};
        reader.readStruct(node, start);
        return start;
    }

    // Reads one key of Toy and expects the read to fail with the text.
    void expectFailure(const char* key, const PropertyTree& value, const std::string& message) const
    {
        Toy toy;
        try {
            read(M({{key, value}}), true, toy);
            ADD_FAILURE() << key << ": no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), message) << key;
        }
    }

    // Needs no database, since a link is written from the id of the record it points to. The node
    // argument is an existing tree to write into, used by the tests of the reset flag.
    static PropertyTree write(const Toy& toy, bool reset = true, bool omit = true, PropertyTree node = PropertyTree())
    {
        PropertyTreeWriter writer{.resetTarget = reset, .omitDefaults = omit};
        writer.writeStruct(toy, node);
        return node;
    }

    LibrarySpell                       m_fire;
    LibrarySpell                       m_ice;
    Zarovia::Testing::FakeGameDatabase m_db;
};

TEST_F(ReflectionTest, IntegersKeepTheLowBitsOfTheirWidth)
{
    struct Case {
        const char*  key;
        PropertyTree value;
        int64_t      expected;
    };
    // Values are cut to the width of the member, not clamped: 300 - 256 = 44, 200 - 256 = -56,
    // 70000 - 65536 = 4464, and 4294967296, which is 2^32, leaves 0. Fractions are dropped towards
    // zero, so -2.9 gives -2. Text is not parsed, so "5" gives 0, as does an empty scalar.
    const Case cases[] = {
        {"u8", S(300), 44},
        {"u8", S(-1), 255},
        {"i8", S(200), -56},
        {"i16", S(70000), 4464},
        {"u16", S(-1), 65535},
        {"i32", S(int64_t(4294967296)), 0},
        {"i32", S(int64_t(4294967295)), -1},
        {"u32", S(-1), 4294967295},
        {"i64", S(int64_t(-9000000000)), -9000000000},
        {"i32", S(2.9), 2},
        {"i32", S(-2.9), -2},
        {"i32", S(true), 1},
        {"i32", S("5"), 0},
        {"i32", S(PropertyTreeScalar()), 0},
    };
    for (const auto& c : cases) {
        const Toy     toy = read(M({{c.key, c.value}}));
        // Picks the member by its key and widens it to int64_t, which holds the largest uint32_t
        // without a change of sign.
        const int64_t got = std::string(c.key) == "u8" ? toy.u8
            : std::string(c.key) == "i8"               ? toy.i8
            : std::string(c.key) == "i16"              ? toy.i16
            : std::string(c.key) == "u16"              ? toy.u16
            : std::string(c.key) == "u32"              ? int64_t(toy.u32)
            : std::string(c.key) == "i64"              ? toy.i64
                                                       : toy.i32;
        EXPECT_EQ(got, c.expected) << c.key;
    }

    Toy toy;
    toy.i32                 = -1;
    toy.u32                 = 4294967295u;
    toy.i8                  = -1;
    toy.u8                  = 255;
    // i32 and u32 hold the same 32 bits here, as do i8 and u8. The writer has to go by the
    // signedness of the member, giving -1 for one and 4294967295 or 255 for the other.
    const PropertyTree node = write(toy);
    EXPECT_EQ(node["i32"], S(-1));
    EXPECT_EQ(node["u32"], S(int64_t(4294967295)));
    EXPECT_EQ(node["i8"], S(-1));
    EXPECT_EQ(node["u8"], S(255));
}

TEST_F(ReflectionTest, BoolAndStringScalars)
{
    struct Case {
        PropertyTree value;
        bool         expected;
    };
    // A number is true unless it equals zero, so NaN counts as true. Text is not parsed, and
    // "true" gives false.
    const Case flags[] = {
        {S(true), true}, {S(2), true}, {S(0), false}, {S(0.0), false}, {S(std::nan("")), true}, {S("true"), false}};
    for (const auto& c : flags)
        EXPECT_EQ(read(M({{"flag", c.value}})).flag, c.expected);

    EXPECT_EQ(read(M({{"text", S("abc")}})).text, "abc");
    EXPECT_EQ(read(M({{"text", S(5)}})).text, "");
    // Built with an explicit length, because the zero byte would otherwise end the text after "a".
    // All three bytes have to arrive.
    EXPECT_EQ(read(M({{"text", S(std::string("a\0b", 3))}})).text, std::string("a\0b", 3));

    // An empty node, a list and a map all fail for these keys, including the link and the member
    // with its own codec. There is no quiet fallback to the default here, unlike for enums.
    for (const char* key : {"i8", "u32", "i64", "flag", "text", "spell", "custom"}) {
        expectFailure(key, PropertyTree(), "Invalid variant access, scalar expected");
        expectFailure(key, L({}), "Invalid variant access, scalar expected");
        expectFailure(key, M({}), "Invalid variant access, scalar expected");
    }
}

TEST_F(ReflectionTest, EnumsReadByExactNameWithFallback)
{
    struct Case {
        PropertyTree value;
        Colour       expected;
    };
    // No input makes an enum fail: wrong case, blanks, numbers and even lists, maps and empty
    // nodes give Green. An absent key would leave Toy's default Blue, so Green shows that the node
    // was read.
    const Case cases[] = {
        {S("red"), Colour::Red},
        {S("blue"), Colour::Blue},
        {S("Red"), Colour::Green},
        {S(" red"), Colour::Green},
        {S(""), Colour::Green},
        {S(0), Colour::Green},
        {L({S("red")}), Colour::Green},
        {M({}), Colour::Green},
        {PropertyTree(), Colour::Green},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(M({{"colour", c.value}})).colour, c.expected);

    Toy toy;
    toy.colour = Colour::Red;
    EXPECT_EQ(write(toy)["colour"], S("red"));
    // Empty text is read back as Green, so a value without a name does not survive a round trip.
    toy.colour = Colour::Unnamed;
    EXPECT_EQ(write(toy)["colour"], S(""));
}

TEST_F(ReflectionTest, LinksResolveByIdAndReportUnknownIds)
{
    EXPECT_EQ(read(M({{"spell", S("sod.spell.fire")}})).spell, &m_fire);
    EXPECT_EQ(read(M({{"spell", S("")}})).spell, nullptr);
    EXPECT_EQ(read(M({{"spell", S(12)}})).spell, nullptr); // non-string: empty id

    struct Case {
        const char*  key;
        PropertyTree value;
        const char*  id;
    };
    // Ids are compared exactly, so a capital or a leading blank makes them unknown. The message
    // quotes the id itself, whether it stood alone, in a list or set, as a map key, or as the key
    // or value of a key-value entry.
    const Case unknown[] = {
        {"spell", S("sod.spell.Fire"), "sod.spell.Fire"},
        {"spell", S(" sod.spell.fire"), " sod.spell.fire"},
        {"spells", L({S("sod.spell.fire"), S("nope")}), "nope"},
        {"spellSet", L({S("nope")}), "nope"},
        {"bySpell", M({{"nope", S(1)}}), "nope"},
        {"kvSpell", L({M({{"key", S("nope")}, {"value", S(1)}})}), "nope"},
        {"kvColour", L({M({{"key", S("red")}, {"value", S("nope")}})}), "nope"},
    };
    for (const auto& c : unknown)
        expectFailure(c.key, c.value, std::string("Invalid object key '") + c.id + "' in the link.");

    // A failed link holds null; members read before it keep their new values.
    Toy toy;
    toy.spell                  = &m_ice;
    toy.numbers                = {4};
    // By name "numbers" comes before "spell", yet it is left unread: the field table sets the
    // order, not the keys. A failed read therefore leaves the target with a mix of old and new
    // values.
    const PropertyTree partial = M({{"i32", S(9)}, {"spell", S("nope")}, {"numbers", L({S(8)})}});
    PropertyTreeReader reader{.fillDefaults = true, .database = &m_db};
    EXPECT_THROW(reader.readStruct(partial, toy), std::runtime_error);
    EXPECT_EQ(toy.i32, 9); // before the link in table order
    EXPECT_EQ(toy.spell, nullptr);
    EXPECT_EQ(toy.numbers, std::vector<int32_t>{4}); // after it

    // Without a database only the empty id resolves.
    PropertyTreeReader noDatabase{.fillDefaults = true};
    Toy                plain;
    noDatabase.readStruct(M({{"spell", S("")}}), plain);
    EXPECT_THROW(noDatabase.readStruct(M({{"spell", S("sod.spell.fire")}}), plain), std::runtime_error);

    toy.spell = &m_fire;
    EXPECT_EQ(write(toy)["spell"], S("sod.spell.fire"));
    toy.spell = nullptr;
    // Null is the default and is left out when defaults are omitted. Otherwise it is written as
    // the empty id, which reads back as null.
    EXPECT_FALSE(write(toy).contains("spell"));
    EXPECT_EQ(write(toy, true, false)["spell"], S(""));
}

TEST_F(ReflectionTest, ListsAndSetsReplaceContentOrKeepItOnWrongKinds)
{
    Toy start;
    start.numbers = {4};
    start.names   = {"old"};
    start.spells  = {&m_ice};
    // A wrong kind is no error for a list or set. Since the key is present, the member is not
    // reset either, even with fill on: numbers stays {4} and does not return to {1, 2}.
    for (const PropertyTree& wrong : {S(1), M({{"a", S(1)}}), PropertyTree()}) {
        const Toy toy = read(
            M({{"numbers", wrong}, {"names", wrong}, {"spells", wrong}, {"spellSet", wrong}, {"inners", wrong}}), true, start);
        EXPECT_EQ(toy.numbers, start.numbers);
        EXPECT_EQ(toy.names, start.names);
        EXPECT_EQ(toy.spells, start.spells);
    }

    // A list that is read replaces the old content. The vectors keep order and duplicates, while
    // the sets fold them. 1.5 is cut to 1, and an empty id becomes a null element in both kinds of
    // container.
    const Toy toy = read(M({{"numbers", L({S(3), S(1.5), S(3)})}, {"names", L({S("b"), S("a"), S("b")})},
                             {"spells", L({S("sod.spell.ice"), S(""), S("sod.spell.ice")})},
                             {"spellSet", L({S("sod.spell.ice"), S("sod.spell.ice"), S("")})}}),
        true, start);
    EXPECT_EQ(toy.numbers, (std::vector<int32_t>{3, 1, 3}));
    EXPECT_EQ(toy.names, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(toy.spells, (std::vector<const LibrarySpell*>{&m_ice, nullptr, &m_ice}));
    EXPECT_EQ(toy.spellSet, (std::set<const LibrarySpell*>{&m_ice, nullptr}));

    // The leniency stops at the container: an element of the wrong kind inside a proper list does
    // fail.
    expectFailure("numbers", L({S(1), L({})}), "Invalid variant access, scalar expected");
    expectFailure("inners", L({S(1)}), "Invalid variant access, map expected");

    const PropertyTree node = write(toy);
    EXPECT_EQ(node["numbers"], L({S(3), S(1), S(3)}));
    EXPECT_EQ(node["names"], L({S("a"), S("b")}));
    EXPECT_EQ(node["spells"], L({S("sod.spell.ice"), S(""), S("sod.spell.ice")}));
    // Null has the empty id, which sorts before any other.
    EXPECT_EQ(node["spellSet"], L({S(""), S("sod.spell.ice")}));
    EXPECT_EQ(read(node), toy);
}

TEST_F(ReflectionTest, LinkSetsAreWrittenInIdOrder)
{
    Toy toy;
    // A set or map of pointers is iterated by address, which can differ from run to run. Sorting
    // by id keeps the output stable, so "fire" comes before "ice" wherever the two records lie in
    // memory.
    toy.spellSet            = {&m_ice, &m_fire};
    toy.kvSpell             = {{&m_ice, 1}, {&m_fire, 2}};
    const PropertyTree node = write(toy);
    EXPECT_EQ(node["spellSet"], L({S("sod.spell.fire"), S("sod.spell.ice")}));
    EXPECT_EQ(node["kvSpell"],
        L({M({{"key", S("sod.spell.fire")}, {"value", S(2)}}), M({{"key", S("sod.spell.ice")}, {"value", S(1)}})}));
}

TEST_F(ReflectionTest, MapsMergeEntriesByKeyKind)
{
    Toy start;
    start.byName   = {{"keep", 1}, {"over", 1}};
    start.bySpell  = {{&m_ice, 1}};
    start.byColour = {{Colour::Red, "r"}};

    // Maps are merged, while lists are replaced: "keep" stays, "over" changes to 2 and "new" is
    // added. In byColour the unknown name "purple" becomes the fallback key Green, so several
    // unknown names would end up in one entry.
    const Toy toy =
        read(M({{"byName", M({{"over", S(2)}, {"new", S(3)}})}, {"bySpell", M({{"sod.spell.fire", S(5)}, {"", S(6)}})},
                 {"byColour", M({{"blue", S("b")}, {"purple", S("p")}})}}),
            true, start);
    EXPECT_EQ(toy.byName, (std::map<std::string, int32_t>{{"keep", 1}, {"over", 2}, {"new", 3}}));
    EXPECT_EQ(toy.bySpell, (std::map<const LibrarySpell*, int32_t>{{&m_ice, 1}, {&m_fire, 5}, {nullptr, 6}}));
    EXPECT_EQ(toy.byColour, (std::map<Colour, std::string>{{Colour::Red, "r"}, {Colour::Blue, "b"}, {Colour::Green, "p"}}));

    for (const PropertyTree& wrong : {S(1), L({S("a")}), PropertyTree()})
        EXPECT_EQ(read(M({{"byName", wrong}, {"bySpell", wrong}}), true, start).byName, start.byName);

    // The value is converted before the key is resolved.
    expectFailure("bySpell", M({{"nope", L({})}}), "Invalid variant access, scalar expected");

    const PropertyTree node = write(toy);
    EXPECT_EQ(node["byName"], M({{"keep", S(1)}, {"new", S(3)}, {"over", S(2)}}));
    EXPECT_EQ(node["bySpell"], M({{"", S(6)}, {"sod.spell.fire", S(5)}, {"sod.spell.ice", S(1)}}));
    EXPECT_EQ(node["byColour"], M({{"blue", S("b")}, {"green", S("p")}, {"red", S("r")}}));
}

TEST_F(ReflectionTest, KeyValueLists)
{
    Toy start;
    start.kvColour = {{Colour::Red, &m_ice}};
    // The key "sod.spell.fire" comes twice and the later value 2 wins. An empty key is the null
    // link and makes an entry of its own.
    const Toy toy =
        read(M({{"kvSpell",
                    L({M({{"key", S("sod.spell.fire")}, {"value", S(1)}}), M({{"key", S("sod.spell.fire")}, {"value", S(2)}}),
                        M({{"key", S("")}, {"value", S(3)}})})},
                 {"kvColour",
                     L({M({{"key", S("blue")}, {"value", S("sod.spell.fire")}}), M({{"key", S("nonsense")}, {"value", S("")}}),
                         M({{"key", L({})}, {"value", S("sod.spell.ice")}})})}}),
            true, start);
    EXPECT_EQ(toy.kvSpell, (std::map<const LibrarySpell*, int32_t>{{&m_fire, 2}, {nullptr, 3}}));
    // Unknown names and non-scalar keys take the fallback; the map is not cleared.
    EXPECT_EQ(toy.kvColour,
        (std::map<Colour, const LibrarySpell*>{{Colour::Red, &m_ice}, {Colour::Blue, &m_fire}, {Colour::Green, &m_ice}}));

    // A map is the wrong kind for a key-value list, and the content is kept, as with the other
    // containers.
    EXPECT_EQ(read(M({{"kvSpell", M({})}}), true, toy).kvSpell, toy.kvSpell);

    expectFailure("kvSpell", L({S(1)}), "Invalid variant access, map expected");
    // An element without "key" or "value" is a runtime error naming the element.
    EXPECT_THROW(read(M({{"kvSpell", L({M({{"value", S(1)}})})}})), std::runtime_error);
    // The first element is complete and the second lacks its value. The index in the message
    // counts from 0, so it is 1.
    expectFailure("kvSpell", L({M({{"key", S("sod.spell.fire")}, {"value", S(1)}}), M({{"key", S("sod.spell.fire")}})}),
        "Invalid key-value list element 1, \"key\" and \"value\" expected");

    const PropertyTree node = write(toy);
    // The list follows the numeric values of the enum: Red 0, Green 1, Blue 2.
    EXPECT_EQ(node["kvColour"],
        L({M({{"key", S("red")}, {"value", S("sod.spell.ice")}}), M({{"key", S("green")}, {"value", S("sod.spell.ice")}}),
            M({{"key", S("blue")}, {"value", S("sod.spell.fire")}})}));
    EXPECT_EQ(read(node), toy);
}

TEST_F(ReflectionTest, NestedStructsFillFromTheirOwnDefaults)
{
    Toy start;
    start.inner = {1, "start"};
    start.i32   = 42;

    Toy toy = read(M({{"inner", M({{"s", S("given")}})}}), true, start);
    EXPECT_EQ(toy.inner, (Toys::Inner{7, "given"})); // from Inner's default instance
    EXPECT_EQ(toy.i32, 5);                           // from Toy's default instance
    EXPECT_EQ(toy.numbers, (std::vector<int32_t>{1, 2}));

    // Without filling, absent keys keep their values at both levels: a stays 1 inside inner, and
    // i32 stays 42.
    toy = read(M({{"inner", M({{"s", S("given")}})}}), false, start);
    EXPECT_EQ(toy.inner, (Toys::Inner{1, "given"}));
    EXPECT_EQ(toy.i32, 42);

    EXPECT_EQ(read(M({}), true, start), Toy());
    EXPECT_EQ(read(M({}), false, start), start);
    // Keys that match no field are ignored whatever they hold, and matching is by case, so "I32"
    // does not reach i32.
    EXPECT_EQ(read(M({{"unknown", L({})}, {"I32", S(1)}}), true, start), Toy());

    // Each element starts from the defaults of Inner: {"a": 1} takes "x" for s, and an empty map
    // gives {7, "x"}.
    toy = read(M({{"inners", L({M({{"a", S(1)}}), M({})})}}));
    EXPECT_EQ(toy.inners, (std::vector<Toys::Inner>{{1, "x"}, {7, "x"}}));

    // A struct is stricter than a list: any node that is not a map fails, and the old value is not
    // quietly kept.
    for (const PropertyTree& wrong : {S(5), L({}), PropertyTree()})
        expectFailure("inner", wrong, "Invalid variant access, map expected");
    // The same rule holds for the node passed to readStruct itself, not just for members.
    for (const PropertyTree& wrong : {S(5), L({}), PropertyTree()}) {
        Toy                plain;
        PropertyTreeReader reader{.fillDefaults = true, .database = &m_db};
        try {
            reader.readStruct(wrong, plain);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid variant access, map expected");
        }
    }
}

TEST_F(ReflectionTest, CompactFormsPassOrFallBackToTheMapForm)
{
    struct Case {
        PropertyTree value;
        bool         passes;
        Toys::Pair   expected;
    };
    // "u=12x" gives 12, so text after the leading digits is ignored. The number has to be above 0,
    // which rules out "u=0" and "u=-2". The map form has no such check and lets n = 0 through.
    const Case cases[] = {
        {S("u=3"), true, {"u", 3}},
        {S("u=12x"), true, {"u", 12}},
        {M({{"id", S("m")}, {"n", S(0)}}), true, {"m", 0}}, // a map is read as it is
        {S("u=0"), false, {}},
        {S("u"), false, {}},
        {S("u=-2"), false, {}},
        {S(""), false, {}},
        {S(4), false, {}},
        {L({}), false, {}},
    };
    for (const auto& c : cases) {
        if (c.passes) {
            EXPECT_EQ(read(M({{"pair", c.value}})).pair, c.expected);
            EXPECT_EQ(read(M({{"pairs", L({c.value, c.value})}})).pairs, (std::vector<Toys::Pair>{c.expected, c.expected}));
        } else {
            // The message speaks of a map because a refused compact form is then read as one. In
            // the list, "a=1" is valid, so the failure has to come from the second element.
            expectFailure("pair", c.value, "Invalid variant access, map expected");
            expectFailure("pairs", L({S("a=1"), c.value}), "Invalid variant access, map expected");
        }
    }
    // Written in the map form.
    Toy toy;
    toy.pair = {"u", 3};
    EXPECT_EQ(write(toy)["pair"], M({{"id", S("u")}, {"n", S(3)}}));
}

TEST_F(ReflectionTest, PostWriteTransformAndAlwaysWrittenMembers)
{
    Toy          toy;
    PropertyTree node = write(toy);
    // Only the always-written member and the one without equality survive omission.
    EXPECT_EQ(node, M({{"always", S(0)}, {"noEq", M({})}}));

    toy.wrapped.data = {{"a", true}};
    node             = write(toy);
    // The entries stand directly under "wrapped": the transform has removed the "data" level.
    EXPECT_EQ(node["wrapped"], M({{"a", S(true)}}));

    // A struct written on its own: the transform unwraps even an omitted "data".
    PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    PropertyTree       wrappedNode;
    writer.writeStruct(Toys::Wrapped(), wrappedNode);
    EXPECT_EQ(wrappedNode, M({}));
}

TEST_F(ReflectionTest, WriterFlags)
{
    Toy toy;
    toy.i32   = 9;
    // a equals the default of Inner and s does not, so the nested map is expected to hold s alone.
    toy.inner = {7, "y"};

    // omitDefaults: members equal to the default are left out, nested structs compare with their own default.
    // A member type without equality is always written, with its own members compared.
    EXPECT_EQ(write(toy), M({{"i32", S(9)}, {"inner", M({{"s", S("y")}})}, {"always", S(0)}, {"noEq", M({})}}));

    // With nothing omitted each default is written out, so reading the tree back has to give an
    // equal Toy.
    PropertyTree full = write(toy, true, false);
    EXPECT_EQ(full["text"], S("def"));
    EXPECT_EQ(full["inner"], M({{"a", S(7)}, {"s", S("y")}}));
    EXPECT_EQ(full["wrapped"], M({}));
    EXPECT_EQ(full["custom"], S(0));
    EXPECT_EQ(full["noEq"], M({{"v", S(0)}}));
    EXPECT_EQ(read(full), toy);

    // resetTarget false keeps foreign keys; true drops them.
    const PropertyTree existing = M({{"foreign", S(1)}, {"i32", S("old")}});
    PropertyTree       kept     = write(toy, false, true, existing);
    EXPECT_EQ(kept["foreign"], S(1));
    EXPECT_EQ(kept["i32"], S(9));
    EXPECT_FALSE(write(toy, true, true, existing).contains("foreign"));

    // Without reset, a scalar or list target cannot become a map.
    for (const PropertyTree& target : {S("s"), L({})}) {
        try {
            write(toy, false, true, target);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            // Compared letter by letter, spelling included, so this text has to change together
            // with the message that is thrown.
            EXPECT_STREQ(e.what(), "Trying to convert varaint to map on non-empty variant");
        }
    }
}

TEST_F(ReflectionTest, MemberCodecReplacesTheTypeConversion)
{
    EXPECT_EQ(read(M({{"custom", S(10)}})).custom, 5);
    Toy toy;
    toy.custom = 4;
    EXPECT_EQ(write(toy)["custom"], S(8));
    // With no key there is no node for the codec to convert, and the member takes its default.
    EXPECT_EQ(read(M({}), true).custom, 0);
}

TEST_F(ReflectionTest, RoundTripOfEveryKind)
{
    // wrapped is left at its default: it has a transform for writing but none for reading, so its
    // entries would be read back as a map without "data" and be lost.
    Toy toy;
    toy.i8       = -3;
    toy.u16      = 65000;
    toy.i64      = -1234567890123;
    toy.flag     = true;
    // Empty text and the empty numbers below differ from the defaults "def" and {1, 2}. They have
    // to be written even when defaults are omitted, or reading would bring the defaults back.
    toy.text     = "";
    toy.colour   = Colour::Red;
    toy.spell    = &m_ice;
    toy.numbers  = {};
    toy.names    = {"n"};
    toy.spells   = {&m_fire, &m_fire};
    toy.spellSet = {&m_fire};
    toy.byName   = {{"", 0}};
    toy.bySpell  = {{&m_fire, -1}};
    toy.byColour = {{Colour::Blue, ""}};
    toy.kvSpell  = {{nullptr, 0}};
    toy.kvColour = {{Colour::Green, nullptr}};
    toy.inner    = {0, ""};
    toy.inners   = {{}, {1, "z"}};
    toy.pair     = {"p", 1};
    toy.pairs    = {{"q", 2}};
    toy.always   = 3;
    toy.custom   = 6;
    toy.noEq.v   = 2;
    // The read runs with fill on, which restores whatever was omitted. Both trees therefore have
    // to give the same Toy.
    for (bool omit : {true, false})
        EXPECT_EQ(read(write(toy, true, omit)), toy) << omit;
}

// The text sink gives the bytes of the tree's compact text: keys in byte-wise order whatever the
// table's order, the same members left out, codecs, maps, link sets and transforms as in the tree.
TEST_F(ReflectionTest, TextSinkWritesTheTreesCompactText)
{
    Toy full;
    full.i8       = -3;
    full.u32      = 4000000000U;
    full.i64      = -1234567890123;
    full.flag     = true;
    // A quote, a backslash, a line feed, a control byte and a two-byte UTF-8 character, so that
    // the escaping of both writers is compared too.
    full.text     = "q\"\\\n\x01\xC3\xA9";
    full.colour   = Colour::Red;
    full.spell    = &m_ice;
    full.numbers  = {};
    full.names    = {"b", "a"};
    full.spells   = {&m_ice, &m_fire};
    full.spellSet = {&m_ice, &m_fire};
    full.byName   = {{"", 0}, {"z", 1}};
    full.bySpell  = {{&m_fire, -1}};
    full.byColour = {{Colour::Blue, ""}, {Colour::Red, "r"}};
    full.kvSpell  = {{nullptr, 0}, {&m_ice, 2}};
    full.kvColour = {{Colour::Green, nullptr}};
    full.inner    = {0, ""};
    full.inners   = {{}, {1, "z"}};
    full.pair     = {"p", 1};
    full.pairs    = {{"q", 2}};
    full.wrapped  = {{{"w", true}}};
    full.custom   = 6;
    full.noEq.v   = 2;

    const PropertyTree extraTree  = PropertyTree(Kestrum::PropertyTreeScalar(int64_t(42)));
    // Captures nothing and gets its tree through the context pointer. The cast relies on the
    // pointer passed below being that of a PropertyTree.
    auto               writeExtra = [](const void* context, Kestrum::JsonTextWriter& out) {
        out.writeTree(*static_cast<const PropertyTree*>(context));
    };
    // No extra member, one before every key, between keys, after every key, one in place of a field.
    for (const char* extraKey : {"", "a", "inner0", "zz", "text"}) {
        const Toy defaults;
        for (const Toy* toy : std::array<const Toy*, 2>{&defaults, &full}) {
            // Tree and text have to agree under each of these flag sets, for a Toy full of values
            // as well as for one of defaults only.
            for (const PropertyTreeWriter writer : {PropertyTreeWriter{.resetTarget = true, .omitDefaults = true},
                     PropertyTreeWriter{.resetTarget = true, .omitDefaults = false},
                     PropertyTreeWriter{.resetTarget = true, .omitDefaults = true, .omitByWrittenFields = true}}) {
                SCOPED_TRACE(
                    std::string(extraKey) + (toy == &full ? " full" : " default") + (writer.omitDefaults ? " omit" : ""));
                PropertyTree tree;
                writer.writeStruct(*toy, tree);
                Kestrum::JsonTextWriter out;
                if (*extraKey) {
                    // Set after the struct is written, so for "text" it replaces the field's own
                    // value. The text sink has to put the extra member in place of the field too,
                    // and not write the key twice.
                    tree[extraKey] = extraTree;
                    Kestrum::Reflection::writeStructText(writer, *toy, out, {extraKey, writeExtra, &extraTree});
                } else {
                    Kestrum::Reflection::writeStructText(writer, *toy, out);
                }
                // The tree's own JSON serves as the expected text, so a difference in key order,
                // omission or escaping fails here without a stored string to maintain.
                EXPECT_EQ(out.take(), Kestrum::writeJsonToBuffer(tree, false));
            }
        }
    }
}

}

namespace Toys {

// a is marked as required in its field table and b is not. The default of a does not stand in for
// a missing key.
struct Needed {
    int32_t a = 0;
    int32_t b = 1;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Toys::Needed> {
    using T = Toys::Needed;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"a", &T::a, Kestrum::Reflection::FieldRequired}, Field{"b", &T::b}};
    }
};

TEST(Reflection, RequiredFieldMissingIsAnError)
{
    // Both settings are tried because filling in defaults must not hide a missing required key. It
    // does decide b in the first read: 1 from the defaults with fill on, or the earlier 6 with it
    // off.
    for (const bool fill : {false, true}) {
        const PropertyTreeReader reader{.fillDefaults = fill};
        Toys::Needed             value{5, 6};
        reader.readStruct(M({{"a", S(2)}}), value);
        EXPECT_EQ(value.a, 2);
        EXPECT_EQ(value.b, fill ? 1 : 6);
        try {
            reader.readStruct(M({{"b", S(3)}}), value);
            ADD_FAILURE() << "no failure";
        } catch (const std::out_of_range& e) {
            // A missing key is a std::out_of_range, which a handler for std::runtime_error does
            // not catch, and the text does not name the field.
            EXPECT_STREQ(e.what(), "invalid map<K, T> key");
        }
    }
}
