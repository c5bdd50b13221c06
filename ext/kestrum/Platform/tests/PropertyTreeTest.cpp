/*
 * Pins down the behaviour of PropertyTree and PropertyTreeScalar: conversions, equality, access
 * errors, merging, diffing and ownership. Expected trees are built with the short helpers M (map),
 * L (list) and S (scalar) and compared through operator==, so the equality tests underpin the
 * others. Failures are checked by exact message through errorOf. The last test moves trees between
 * threads to exercise allocation and release on different ones.
 */
#include "PropertyTree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace Kestrum;

namespace {

PropertyTree M(std::initializer_list<std::pair<const std::string, PropertyTree>> entries)
{
    return PropertyTree(PropertyTreeMap(entries));
}

// Converts to a list before appending, so L({}) is an empty list and not a null tree.
PropertyTree L(std::initializer_list<PropertyTree> items)
{
    PropertyTree t;
    t.convertToList();
    for (const auto& item : items)
        t.append(item);
    return t;
}

// The argument converts implicitly, so its C++ type picks the alternative: S(1) holds an integer,
// S(1.0) a double, and the two are unequal.
PropertyTree S(PropertyTreeScalar s)
{
    return PropertyTree(std::move(s));
}

// Only std::runtime_error is turned into text. Any other exception, such as std::out_of_range,
// escapes and fails the test, and the fallback text matches none of the expected messages, so a
// missing throw fails too.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

// These are compared character for character with what(), spelling included, so they change only
// together with the thrown texts.
const char* const kScalarExpected = "Invalid variant access, scalar expected";
const char* const kListExpected   = "Invalid variant access, list expected";
const char* const kMapExpected    = "Invalid variant access, map expected";
const char* const kNotList        = "Trying to convert varaint to list on non-empty variant";
const char* const kNotMap         = "Trying to convert varaint to map on non-empty variant";

}

TEST(PropertyTreeScalarTest, AlternativesAndConstructors)
{
    EXPECT_TRUE(PropertyTreeScalar().isNull());
    EXPECT_TRUE(PropertyTreeScalar(true).isBool());
    EXPECT_TRUE(PropertyTreeScalar("x").isString());
    EXPECT_TRUE(PropertyTreeScalar(std::string("x")).isString());
    EXPECT_TRUE(PropertyTreeScalar(1.5).isDouble());
    // The index is the position of the alternative: 3 for double here, 2 for integers below.
    // Reordering the alternatives breaks these checks.
    EXPECT_EQ(PropertyTreeScalar(1.5).index(), 3u);

    // Integer types: signed sign-extended, unsigned zero-extended.
    EXPECT_EQ(PropertyTreeScalar(int8_t(-3)).toInt(), -3);
    EXPECT_EQ(PropertyTreeScalar(uint32_t(0xFFFFFFFFu)).toInt(), 4294967295LL);
    // All 64 bits are kept and reread as signed, so the largest unsigned value becomes -1.
    EXPECT_EQ(PropertyTreeScalar(uint64_t(UINT64_MAX)).toInt(), -1);
    EXPECT_EQ(PropertyTreeScalar(size_t(7)).index(), 2u);

    // The length is given explicitly because construction from a plain literal would stop at the
    // embedded zero and leave only "a".
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(PropertyTreeScalar(withZero).toString().size(), 3u);
}

TEST(PropertyTreeScalarTest, Conversions)
{
    const double nan = std::nan("");
    // Doubles are cut towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(PropertyTreeScalar(-2.7).toInt(), -2);
    EXPECT_EQ(PropertyTreeScalar(3.9).toInt(), 3);
    // NaN and values outside the int64_t range all give INT64_MIN, on the positive side too.
    EXPECT_EQ(PropertyTreeScalar(nan).toInt(), INT64_MIN);
    EXPECT_EQ(PropertyTreeScalar(1e300).toInt(), INT64_MIN);
    // 2^63 is one more than INT64_MAX, so it is already out of range. For -2^63 on the next line
    // INT64_MIN is the true value.
    EXPECT_EQ(PropertyTreeScalar(9223372036854775808.0).toInt(), INT64_MIN);
    EXPECT_EQ(PropertyTreeScalar(-9223372036854775808.0).toInt(), INT64_MIN);
    // This is 2^63 - 1024, the largest double below 2^63, so it must convert exactly. It guards
    // the upper bound check against being too strict.
    EXPECT_EQ(PropertyTreeScalar(9223372036854774784.0).toInt(), 9223372036854774784LL);
    EXPECT_EQ(PropertyTreeScalar(true).toInt(), 1);
    // Strings are not parsed: "12" gives 0, as "true" gives false and "1.5" gives 0.0 below.
    EXPECT_EQ(PropertyTreeScalar("12").toInt(), 0);

    // NaN counts as true because it does not compare equal to zero.
    EXPECT_TRUE(PropertyTreeScalar(nan).toBool());
    EXPECT_FALSE(PropertyTreeScalar(0.0).toBool());
    EXPECT_TRUE(PropertyTreeScalar(-5).toBool());
    EXPECT_FALSE(PropertyTreeScalar("true").toBool());
    EXPECT_FALSE(PropertyTreeScalar().toBool());

    EXPECT_EQ(PropertyTreeScalar(true).toDouble(), 1.0);
    EXPECT_EQ(PropertyTreeScalar(int64_t(1) << 53).toDouble(), 9007199254740992.0);
    EXPECT_EQ(PropertyTreeScalar("1.5").toDouble(), 0.0);

    EXPECT_EQ(PropertyTreeScalar(5).toString(), "");
    // Two scalars without a string return a reference to one shared empty string, so the reference
    // does not depend on either scalar.
    EXPECT_EQ(&PropertyTreeScalar(5).toString(), &PropertyTreeScalar().toString());
    // Unlike toString, which gives an empty string, toCString gives null for a non-string, so
    // callers must test for it.
    EXPECT_EQ(PropertyTreeScalar(5).toCString(), nullptr);
    EXPECT_STREQ(PropertyTreeScalar("abc").toCString(), "abc");

    // Starts non-empty to show that converting a non-string overwrites the target instead of
    // leaving it alone.
    std::string s = "old";
    PropertyTreeScalar(5).convertTo(s);
    EXPECT_EQ(s, "");
    PropertyTreeScalar("new").convertTo(s);
    EXPECT_EQ(s, "new");
    bool b = false;
    PropertyTreeScalar(2).convertTo(b);
    EXPECT_TRUE(b);
}

TEST(PropertyTreeScalarTest, Equality)
{
    const double nan = std::nan("");
    // Alternatives must match before values are compared, so integer 1 equals neither 1.0 nor
    // true.
    EXPECT_FALSE(PropertyTreeScalar(1) == PropertyTreeScalar(1.0));
    EXPECT_FALSE(PropertyTreeScalar(1) == PropertyTreeScalar(true));
    EXPECT_FALSE(PropertyTreeScalar(nan) == PropertyTreeScalar(nan));
    EXPECT_TRUE(PropertyTreeScalar(0.0) == PropertyTreeScalar(-0.0));
    EXPECT_TRUE(PropertyTreeScalar() == PropertyTreeScalar());
    // Strings compare over their full length: bytes after an embedded zero count, and "a" differs
    // from the two-byte "a\0".
    EXPECT_TRUE(PropertyTreeScalar(std::string("a\0b", 3)) == PropertyTreeScalar(std::string("a\0b", 3)));
    EXPECT_FALSE(PropertyTreeScalar(std::string("a\0b", 3)) == PropertyTreeScalar(std::string("a\0c", 3)));
    EXPECT_FALSE(PropertyTreeScalar("a") == PropertyTreeScalar(std::string("a\0", 2)));
}

TEST(PropertyTreeTest, KindsAndAccessors)
{
    PropertyTree null;
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isScalar());
    EXPECT_EQ(errorOf([&] { null.getScalar(); }), kScalarExpected);
    EXPECT_EQ(errorOf([&] { null.getList(); }), kListExpected);
    // std::as_const selects the const overload, which must throw the same message as the mutable
    // one.
    EXPECT_EQ(errorOf([&] { std::as_const(null).getMap(); }), kMapExpected);

    PropertyTree scalar(PropertyTreeScalar(3));
    // The mutable accessor returns a reference, so assigning through it can even change the
    // alternative, here from integer to string.
    scalar.getScalar() = PropertyTreeScalar("s");
    EXPECT_EQ(std::as_const(scalar).getScalar().toString(), "s");
    EXPECT_EQ(errorOf([&] { scalar.getMap(); }), kMapExpected);

    // A null tree and a scalar holding null are different and unequal.
    PropertyTree nullScalar{PropertyTreeScalar()};
    EXPECT_FALSE(nullScalar.isNull());
    EXPECT_TRUE(nullScalar.isScalar());
    EXPECT_FALSE(nullScalar == null);
}

TEST(PropertyTreeTest, IndexOperator)
{
    PropertyTree t;
    // Merely indexing a null tree turns it into a map and creates the key with a null tree as its
    // value.
    t["a"];
    ASSERT_TRUE(t.isMap());
    EXPECT_TRUE(t.getMap().at("a").isNull());

    PropertyTree scalar(PropertyTreeScalar(7));
    EXPECT_EQ(errorOf([&] { scalar["a"]; }), kMapExpected);
    // The failed access must leave the tree as it was.
    EXPECT_EQ(scalar, S(7));
    PropertyTree list = L({S(1)});
    EXPECT_EQ(errorOf([&] { list["a"]; }), kMapExpected);

    const PropertyTree& ct = t;
    EXPECT_TRUE(ct["a"].isNull());
    // The const operator cannot insert, so a missing key throws std::out_of_range, while a tree
    // that is no map throws the map error below.
    EXPECT_THROW(ct["missing"], std::out_of_range);
    const PropertyTree cnull;
    EXPECT_EQ(errorOf([&] { cnull["a"]; }), kMapExpected);
}

TEST(PropertyTreeTest, ContainsAndValue)
{
    const PropertyTree m = M({{"k", S("x")}, {"n", PropertyTree()}, {"l", L({})}});
    EXPECT_TRUE(m.contains("k"));
    EXPECT_FALSE(m.contains("z"));
    // Only map keys count; a list item with the same text does not.
    EXPECT_FALSE(L({S("k")}).contains("k"));
    EXPECT_FALSE(S("k").contains("k"));
    EXPECT_FALSE(PropertyTree().contains("k"));

    // The default is returned for a null tree, a missing key and a tree that is not a map.
    EXPECT_EQ(PropertyTree().value("k", 5).toInt(), 5);
    EXPECT_EQ(m.value("z", 5).toInt(), 5);
    EXPECT_EQ(S(1).value("k", 5).toInt(), 5);
    EXPECT_EQ(m.value("k", 5).toString(), "x");
    // A key that is present but holds a null tree or a list throws instead of falling back to the
    // default.
    EXPECT_EQ(errorOf([&] { m.value("n", 5); }), kScalarExpected);
    EXPECT_EQ(errorOf([&] { m.value("l", 5); }), kScalarExpected);
}

TEST(PropertyTreeTest, AppendInsertConvert)
{
    PropertyTree t;
    t.append(S(1));
    ASSERT_TRUE(t.isList());
    EXPECT_EQ(t.getList().size(), 1u);

    PropertyTree m = M({{"k", S(1)}});
    EXPECT_EQ(errorOf([&] { m.append(S(2)); }), kNotList);
    EXPECT_EQ(errorOf([&] { S(1).append(S(2)); }), kNotList);
    // Inserting an existing key replaces its value, here 1 by 2.
    m.insert("k", S(2));
    EXPECT_EQ(m, M({{"k", S(2)}}));
    EXPECT_EQ(errorOf([&] { t.insert("k", S(2)); }), kNotMap);
    EXPECT_EQ(t, L({S(1)}));

    PropertyTree n;
    n.insert("a", S(1));
    EXPECT_TRUE(n.isMap());

    PropertyTree c;
    c.convertToList();
    EXPECT_EQ(c, L({}));
    c.append(S(1));
    // Converting a tree that is already a list keeps its items; only another non-null kind is
    // refused.
    c.convertToList();
    EXPECT_EQ(c.getList().size(), 1u);
    EXPECT_EQ(errorOf([&] { c.convertToMap(); }), kNotMap);
    EXPECT_EQ(errorOf([&] { S(1).convertToMap(); }), kNotMap);
    EXPECT_EQ(errorOf([&] { S(1).convertToList(); }), kNotList);
    EXPECT_EQ(errorOf([&] { m.convertToList(); }), kNotList);
    m.convertToMap();
    EXPECT_EQ(m.getMap().size(), 1u);
}

TEST(PropertyTreeTest, MapOrderAndEquality)
{
    // The same entries go in in opposite orders, and the trees must still be equal because maps
    // are ordered by key.
    PropertyTree a, b;
    a["a"] = S(1);
    a["b"] = S(2);
    b["b"] = S(2);
    b["a"] = S(1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.getMap().begin()->first, "a");

    PropertyTree keys;
    for (const char* k : {"ab", "a", "B", "\xC3\xA9", "_"})
        keys[k];
    std::vector<std::string> order;
    for (const auto& [k, v] : keys.getMap())
        order.push_back(k);
    // Keys sort by unsigned byte: B is 0x42, _ is 0x5F, a is 0x61 and the UTF-8 lead byte is 0xC3.
    // Comparing as signed chars would put the last key first.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "_", "a", "ab", "\xC3\xA9"}));

    EXPECT_FALSE(L({S(1), S(2)}) == L({S(2), S(1)}));
    EXPECT_FALSE(L({S(1)}) == L({S(1), S(1)}));
    EXPECT_FALSE(M({{"a", S(1)}}) == M({{"b", S(1)}}));
    EXPECT_FALSE(M({{"a", S(1)}}) == M({{"a", S(1.0)}}));
    // Empty containers of different kinds are unequal, and neither equals a null tree.
    EXPECT_FALSE(L({}) == M({}));
    EXPECT_FALSE(L({S(std::nan(""))}) == L({S(std::nan(""))}));
}

TEST(PropertyTreeTest, MapOfScalarsConstructor)
{
    const PropertyTree t(std::map<std::string, PropertyTreeScalar>{{"n", PropertyTreeScalar()}, {"i", 3}});
    // A null scalar in the source map becomes a scalar node holding null, not a null tree, which
    // matters to mergePatch.
    EXPECT_FALSE(t.getMap().at("n").isNull());
    EXPECT_TRUE(t.getMap().at("n").getScalar().isNull());
    EXPECT_EQ(t.getMap().at("i"), S(3));
    EXPECT_EQ(PropertyTree(std::map<std::string, PropertyTreeScalar>{}), M({}));
}

TEST(PropertyTreeTest, CopiesAreDeepAndSelfAssignmentIsSafe)
{
    PropertyTree a           = M({{"x", L({S(1), M({{"y", S("z")}})})}});
    PropertyTree b           = a;
    // Writes three levels down in the copy; a copy that shared any node on that path would change
    // a as well.
    b["x"].getList()[1]["y"] = S("changed");
    EXPECT_EQ(a["x"].getList()[1]["y"], S("z"));

    // Assigning a node from its own subtree.
    PropertyTree c = a;
    // The source lives inside the target, so assignment must secure the new value before releasing
    // the old contents.
    c              = c["x"].getList()[1];
    EXPECT_EQ(c, M({{"y", S("z")}}));
    PropertyTree d = a;
    d              = std::move(d["x"]);
    EXPECT_EQ(d, L({S(1), M({{"y", S("z")}})}));
}

TEST(PropertyTreeTest, MergePatch)
{
    const PropertyTree base  = M({{"a", S(1)}, {"b", M({{"c", S(2)}})}});
    const PropertyTree patch = M({{"a", PropertyTree()}, {"b", M({{"d", S(3)}})}, {"e", L({S(1)})}});

    struct Case {
        PropertyTree target, patch, expected;
    };
    // Each row is target, patch, expected. In the first, the null removes "a", the maps under "b"
    // merge to c and d, and "e" is added. A patch that is no map replaces the target whole, lists
    // are replaced and not merged, and removing an absent key does nothing. In the last row the
    // scalar null is an ordinary value, so it is stored instead of removing "a".
    const Case cases[] = {
        {base, patch, M({{"b", M({{"c", S(2)}, {"d", S(3)}})}, {"e", L({S(1)})}})},
        {base, S(5), S(5)},
        {base, PropertyTree(), PropertyTree()},
        {S(7), M({{"x", S(1)}}), M({{"x", S(1)}})},
        // Into a non-map: the nulls of maps go at every depth, those of lists stay.
        {L({S(1)}), M({{"n", PropertyTree()}, {"x", M({{"n", PropertyTree()}, {"l", L({PropertyTree()})}})}}),
            M({{"x", M({{"l", L({PropertyTree()})}})}})},
        {M({}), M({{"a", M({{"b", PropertyTree()}})}}), M({{"a", M({})}})},
        {M({{"l", L({S(1), S(2)})}}), M({{"l", L({S(3)})}}), M({{"l", L({S(3)})}})},
        {M({{"a", S(1)}}), M({{"z", PropertyTree()}}), M({{"a", S(1)}})},
        {M({{"a", S(1)}}), M({{"a", PropertyTree(PropertyTreeScalar())}}), M({{"a", PropertyTree(PropertyTreeScalar())}})},
    };
    for (const auto& c : cases) {
        PropertyTree t = c.target;
        PropertyTree::mergePatch(t, c.patch);
        EXPECT_EQ(t, c.expected);
        // The moving form gives the same tree.
        PropertyTree moved = c.target;
        // The moving form may consume its patch, so it gets a copy of the shared constant row.
        PropertyTree taken = c.patch;
        PropertyTree::mergePatch(moved, std::move(taken));
        EXPECT_EQ(moved, c.expected);
    }
}

TEST(PropertyTreeTest, RemoveEqualValues)
{
    PropertyTree a = M({{"a", S(1)}, {"b", M({{"x", S(1)}})}, {"c", L({S(1), S(2), S(3)})}});
    PropertyTree b = M({{"a", S(1)}, {"b", M({{"x", S(1)}, {"y", S(2)}})}, {"c", L({S(1), S(5)})}});
    PropertyTree::removeEqualValues(a, b);
    // Equal values vanish from both sides. "a" is dropped, "b" loses x but stays as an empty map,
    // and equal list items become null so that later ones keep their index: 2 and 5 differ and
    // stay, and 3 has no partner.
    EXPECT_EQ(a, M({{"b", M({})}, {"c", L({PropertyTree(), S(2), S(3)})}}));
    EXPECT_EQ(b, M({{"b", M({{"y", S(2)}})}, {"c", L({PropertyTree(), S(5)})}}));

    PropertyTree e1 = L({S(1), M({})}), e2 = e1;
    PropertyTree::removeEqualValues(e1, e2);
    // Trees equal as a whole both become null, not empty lists.
    EXPECT_TRUE(e1.isNull());
    EXPECT_TRUE(e2.isNull());

    // Unequal scalars, different kinds and one-sided keys stay.
    PropertyTree s1 = S(1), s2 = S(1.0);
    PropertyTree::removeEqualValues(s1, s2);
    EXPECT_EQ(s1, S(1));
    EXPECT_EQ(s2, S(1.0));
    PropertyTree m1 = M({{"only", S(1)}, {"k", L({})}}), m2 = M({{"k", M({})}});
    PropertyTree::removeEqualValues(m1, m2);
    EXPECT_EQ(m1, M({{"only", S(1)}, {"k", L({})}}));
    EXPECT_EQ(m2, M({{"k", M({})}}));
}

// Trees built on some threads and destroyed on others, by threads that then end: their blocks
// change pools, and later trees on every thread still come out whole.
TEST(PropertyTreeTest, TreesMoveBetweenThreads)
{
    const auto build = [](int seed) {
        PropertyTree tree;
        for (int i = 0; i < 2000; ++i) {
            // 7919 shares no factor with 2000, so the 2000 steps hit each key exactly once in
            // scattered order; with seed 0, i = 1 gives 7919 % 2000 = 1919. String lengths from 0
            // to 39 and lists of up to 8 items vary the allocation sizes.
            PropertyTree& entry = tree["k" + std::to_string((i * 7919 + seed) % 2000)];
            entry["n"]          = PropertyTreeScalar(i + seed);
            entry["s"]          = PropertyTreeScalar(std::string(static_cast<size_t>(i % 40), 'x'));
            for (int j = 0; j < i % 9; ++j)
                entry["l"].append(PropertyTreeScalar(j));
        }
        return tree;
    };
    for (int round = 0; round < 3; ++round) {
        // Sized before the threads start, so each builder assigns its own element and the vector
        // never reallocates under them.
        std::vector<PropertyTree> trees(4);
        {
            std::vector<std::thread> builders;
            for (int t = 0; t < 4; ++t)
                builders.emplace_back([&, t] { trees[static_cast<size_t>(t)] = build(t + round); });
            for (auto& thread : builders)
                thread.join();
        }
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(trees[static_cast<size_t>(t)], build(t + round));
        // The trees are released on a thread that built none of them; joining it ends that work
        // before the next round builds again.
        std::thread destroyer([&] { trees.clear(); });
        destroyer.join();
    }
}
