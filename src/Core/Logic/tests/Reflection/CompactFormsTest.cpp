/*
 * Runs the transforms that turn short forms, such as the text "U=3", into the map form a record is
 * read from. Each takes an input tree and an output tree and returns whether the input was a valid
 * short form. One table drives all of them through a single loop, and a second test covers the
 * input that throws instead of returning false.
 */
#include "Reflection/CompactForms.hpp"

#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {

using Transform = bool (*)(const PropertyTree&, PropertyTree&);

// The five transforms share one signature, so a row can name the one it calls.
struct Case {
    const char*  what;
    Transform    transform;
    PropertyTree in;
    bool         passes;
    PropertyTree expected; // checked only when the transform passes
};

// Adds the "data" level that compactResourceAmount puts around its result. With no entries this is
// a map holding an empty "data" map, which differs from an empty map.
PropertyTree amounts(std::initializer_list<std::pair<const char*, PropertyTree>> entries)
{
    return M({{"data", M(entries)}});
}

}

// The stack and count forms look alike but differ in what they need. "U" alone is a valid stack
// but not a valid count. A stack range needs two bounds and a minimum above 0, so "U=5-10" passes
// while "U=5" and "U=0-10" fail. A count has to be above 0.
TEST(CompactForms, PassAndFailTexts)
{
    // A bare number is an amount of gold, so "500" equals "gold=500", and just one is allowed:
    // "500,600" fails. "0" alone passes with no amounts, while "wood=0" fails. When a name comes
    // twice the later value wins, and negative values are accepted: "wood=1,wood=-3" gives -3.
    const Case cases[] = {
        {"mappings text", compactObjectDefMappings, S("def.x"), true, M({{"m", M({{"", S("def.x")}})}})},
        {"mappings empty", compactObjectDefMappings, S(""), true, M({})},
        {"mappings number", compactObjectDefMappings, S(3), true, M({})},
        {"mappings map", compactObjectDefMappings, M({}), false, {}},

        {"amount pairs", compactResourceAmount, S("gold=500,wood=5"), true, amounts({{"gold", S(500)}, {"wood", S(5)}})},
        {"amount bare", compactResourceAmount, S("500"), true, amounts({{"gold", S(500)}})},
        {"amount bare zero with pair", compactResourceAmount, S("0, ore=2"), true, amounts({{"gold", S(0)}, {"ore", S(2)}})},
        {"amount blanks and trailing comma", compactResourceAmount, S(" wood = 7 , "), true, amounts({{"wood", S(7)}})},
        {"amount later wins", compactResourceAmount, S("wood=1,wood=-3"), true, amounts({{"wood", S(-3)}})},
        {"amount zero text", compactResourceAmount, S("0"), true, amounts({})},
        {"amount empty", compactResourceAmount, S(""), true, amounts({})},
        {"amount number", compactResourceAmount, S(12), true, amounts({})},
        {"amount two bare", compactResourceAmount, S("500,600"), false, {}},
        {"amount zero", compactResourceAmount, S("wood=0"), false, {}},
        {"amount not a number", compactResourceAmount, S("wood=x"), false, {}},
        {"amount three pieces", compactResourceAmount, S("a=1=2"), false, {}},
        {"amount no pieces", compactResourceAmount, S("="), false, {}},
        {"amount map", compactResourceAmount, M({{"data", M({})}}), false, {}},

        {"stack unit", compactStartStack, S("U"), true, M({{"id", S("U")}})},
        {"stack range", compactStartStack, S("U=5-10"), true,
            M({{"id", S("U")}, {"stackSize", M({{"min", S(5)}, {"max", S(10)}})}})},
        {"stack zero min", compactStartStack, S("U=0-10"), false, {}},
        {"stack no range", compactStartStack, S("U=5"), false, {}},
        {"stack three bounds", compactStartStack, S("U=1-2-3"), false, {}},
        {"stack three parts", compactStartStack, S("U=1-2=3"), false, {}},
        {"stack empty", compactStartStack, S(""), false, {}},
        {"stack list", compactStartStack, L({}), false, {}},

        {"traits", compactUnitTraits, L({S("flying"), S("undead"), S("flying")}), true,
            M({{"flying", S(true)}, {"undead", S(true)}})},
        {"traits empty", compactUnitTraits, L({}), true, M({})},
        {"traits map", compactUnitTraits, M({{"flying", S(true)}}), false, {}},
        {"traits text", compactUnitTraits, S("flying"), false, {}},

        {"count", compactUnitWithCount, S("U=3"), true, M({{"id", S("U")}, {"n", S(3)}})},
        {"count blanks", compactUnitWithCount, S(" U = 12 "), true, M({{"id", S("U")}, {"n", S(12)}})},
        {"count zero", compactUnitWithCount, S("U=0"), false, {}},
        {"count missing", compactUnitWithCount, S("U"), false, {}},
        {"count third part", compactUnitWithCount, S("U=12=5"), false, {}},
        {"count empty", compactUnitWithCount, S(""), false, {}},
        {"count map", compactUnitWithCount, M({{"id", S("U")}}), false, {}},
    };
    for (const auto& c : cases) {
        PropertyTree out;
        EXPECT_EQ(c.transform(c.in, out), c.passes) << c.what;
        if (c.passes)
            EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(CompactForms, TraitElementsMustBeScalars)
{
    PropertyTree out;
    try {
        // The first element is valid, so the failure comes from the second. A wrong element
        // throws, whereas a wrong kind in place of the whole list returns false.
        compactUnitTraits(L({S("flying"), M({})}), out);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid variant access, scalar expected");
    }
}
