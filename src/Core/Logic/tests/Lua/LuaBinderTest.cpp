/*
 * Tests the Lua binding layer from both sides: scripts act on bound C++ objects, and C++ reads the
 * results back from globals. Small types are described once by innerType, outerType, fractionType
 * and colourEnumeration, and Fixture binds them to a new state with some ready globals. The
 * table-driven tests run each script in its own state, so edits and exhausted budgets can not
 * reach the next case. The remaining tests cover copies against references, strict reads, object
 * lifetime, refused binary chunks and repeatable random numbers.
 */
#include "Lua/LuaBinder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lua = Zarovia::Core::Lua;

namespace {

// The one-byte underlying type gives the range check something to catch: 300 is a fine Lua integer
// but does not fit, so assigning it to a Colour field must fail.
enum class Colour : std::int8_t
{
    Red   = 0,
    Green = 1,
    Blue  = 2
};

struct Inner {
    std::int32_t x = 0;
    std::int32_t y = 0;

    void add(std::int32_t v)
    {
        x += v;
        y += v;
    }
    bool operator==(const Inner&) const = default;
};

struct Outer {
    Inner        inner;
    Inner        other;
    std::int64_t big  = 0;
    bool         flag = false;
    std::string  name;
    Colour       colour = Colour::Red;
};

// A fraction with a positive denominator, compared by cross products.
struct Fraction {
    std::int64_t num = 0;
    std::int64_t den = 1;

    // Cross products make 1/2 equal 2/4, since 1 * 4 == 2 * 2, where a memberwise comparison would
    // not. A script that gets true for them must therefore have reached this operator.
    bool operator==(const Fraction& o) const { return num * o.den == o.num * den; }
    // Correct only while both denominators are positive, as a negative one would turn the
    // comparison round. For 1/3 < 1/2 it compares 1 * 2 with 1 * 3.
    bool operator<(const Fraction& o) const { return num * o.den < o.num * den; }
    bool operator<=(const Fraction& o) const { return !(o < *this); }
};

// Built on the first call and kept until the program ends, so all states can share the one
// description. "copy" returns by value and gives the script an independent object. "fail" throws
// std::out_of_range, which is a logic_error, so the binder has to translate it before errorOf can
// catch it as a runtime_error. Only equality is bound, which is why ordering two Inner values is
// an expected failure.
const Lua::TypeInfo& innerType()
{
    static const Lua::TypeInfo info =
        Lua::UserType<Inner>("Inner")
            .field("x", &Inner::x)
            .field("y", &Inner::y)
            .method("add", &Inner::add)
            .method("sum", [](const Inner& i) noexcept { return i.x + i.y; })
            .method("copy", [](const Inner& i) { return i; })
            .method("fail",
                [](Inner&, std::int32_t slot) -> std::int32_t { throw std::out_of_range("no slot " + std::to_string(slot)); })
            .eq()
            .build();
    return info;
}

// "first" returns a reference, so a script that changes its result changes the owning Outer,
// unlike "copy" on Inner. The lambdas "rename" and "named" take their text as std::string and
// std::string_view, which covers both argument conversions.
const Lua::TypeInfo& outerType()
{
    static const Lua::TypeInfo info = Lua::UserType<Outer>("Outer")
                                          .field("inner", &Outer::inner)
                                          .field("other", &Outer::other)
                                          .field("big", &Outer::big)
                                          .field("flag", &Outer::flag)
                                          .field("name", &Outer::name)
                                          .field("colour", &Outer::colour)
                                          .method("rename",
                                              [](Outer& o, const std::string& name, bool flag) {
                                                  o.name = name;
                                                  o.flag = flag;
                                              })
                                          .method("named", [](const Outer& o, std::string_view name) { return o.name == name; })
                                          .method("first", [](Outer& o) -> Inner& { return o.inner; })
                                          .build();
    return info;
}

// Binds all three comparisons but no fields, so scripts can change a fraction only through "set".
// Its lack of a common type with Inner also serves the mixed-type failure cases.
const Lua::TypeInfo& fractionType()
{
    static const Lua::TypeInfo info = Lua::UserType<Fraction>("Fraction")
                                          .method("set",
                                              [](Fraction& f, std::int64_t num, std::int64_t den) {
                                                  f.num = num;
                                                  f.den = den;
                                              })
                                          .eq()
                                          .lt()
                                          .le()
                                          .build();
    return info;
}

const Lua::Enumeration& colourEnumeration()
{
    static const Lua::Enumeration colours("Colour", {{"Red", 0}, {"Green", 1}, {"Blue", 2}});
    return colours;
}

// The expected numbers in the tests start from these values. inner and other are equal at first so
// that a script can compare them before and after changing one.
Outer sampleOuter()
{
    Outer o;
    o.inner  = {3, 4};
    o.other  = {3, 4};
    // Needs more than 32 bits, so a binding that narrowed the field would lose the value.
    o.big    = std::int64_t(1) << 40;
    o.name   = "north";
    o.colour = Colour::Blue;
    return o;
}

// A state with every test type bound, "o" a reference to outer, "half" and
// "twoQuarters" copies of 1/2 and 2/4, "third" 1/3.
struct Fixture {
    Lua::State state;
    Outer      outer = sampleOuter();

    Fixture()
    {
        state.bind(innerType());
        state.bind(outerType());
        state.bind(fractionType());
        state.bind(colourEnumeration());
        // Passes the member itself, not a copy, so script edits through "o" show up in outer and
        // tests can inspect them from C++.
        Lua::setGlobalRef(state, "o", outer);
        Lua::setGlobal(state, "half", Fraction{1, 2});
        Lua::setGlobal(state, "twoQuarters", Fraction{2, 4});
        Lua::setGlobal(state, "third", Fraction{1, 3});
    }
};

// Runs a script and returns the error text. A script that succeeds gives "no error", which lacks
// the expected prefix and so fails the caller's check. Exceptions of other kinds pass through and
// fail the test.
std::string errorOf(Lua::State& state, const std::string& script)
{
    try {
        state.run(script);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(LuaBinder, ScriptsSeeFieldsMethodsComparisonsAndEnumerations)
{
    struct Case {
        const char*  script;
        std::int64_t r;
    };
    // Results follow from inner and other both starting as {3, 4}. After add(2) the sum is 5 + 6 =
    // 11. With copy, c.x becomes 13 while o.inner.x stays 3, giving 3 * 100 + 13 = 313. Assigning
    // o.inner to o.other copies the value, so a later add on inner leaves other.x at 3. The local
    // i, in contrast, is a reference, and its add(1) turns o.inner.x into 4. Truth values are
    // mapped to 1 or 0 because r is read as an integer.
    const std::vector<Case> cases = {
        {"r = o.inner.x", 3},
        {"r = o.big", std::int64_t(1) << 40},
        {"r = o.colour", 2},
        {"r = o.flag and 1 or 0", 0},
        {"r = o.name == 'north' and 1 or 0", 1},
        {"o.inner.x = 7 r = o.inner.x", 7},
        {"o.big = -(1 << 50) r = o.big", -(std::int64_t(1) << 50)},
        {"o.inner.y = 2.0 r = o.inner.y", 2},
        {"o.colour = Colour.Green r = o.colour", 1},
        {"o.inner:add(2) r = o.inner.x + o.inner.y", 11},
        {"local i = o.inner i:add(1) r = o.inner.x", 4},
        {"o:first():add(5) r = o.inner.x", 8},
        {"r = o.inner:sum()", 7},
        {"local c = o.inner:copy() c:add(10) r = o.inner.x * 100 + c.x", 313},
        {"o.other = o.inner o.inner:add(1) r = o.other.x", 3},
        {"o:rename('south', true) r = (o:named('south') and o.flag) and 1 or 0", 1},
        {"r = Colour.Blue", 2},
        {"r = Colour.Purple == nil and 1 or 0", 1},
        {"r = o.nothing == nil and 1 or 0", 1},
        {"r = (o.inner == o.other) and 1 or 0", 1},
        {"o.other.x = 9 r = (o.inner == o.other) and 1 or 0", 0},
        {"r = (o == o and o.inner ~= half) and 1 or 0", 1},
        {"r = (half == twoQuarters and half == half) and 1 or 0", 1},
        {"r = (third < half and not (half < twoQuarters)) and 1 or 0", 1},
        {"r = (half <= twoQuarters and third <= half and not (half <= third)) and 1 or 0", 1},
        {"half:set(1, 4) r = (half < third) and 1 or 0", 1},
        {"r = math.max(3, 9) + math.floor(2.5)", 11},
        {"r = (print == nil and string == nil and table == nil and io == nil and os == nil "
         "and require == nil and pairs == nil) and 1 or 0",
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new fixture for each script, since many of them modify o or half.
        Fixture f;
        f.state.run(c.script);
        EXPECT_EQ(Lua::getGlobal<std::int64_t>(f.state, "r"), c.r);
    }
}

TEST(LuaBinder, FailuresBecomeRuntimeErrorsWithLuaPrefix)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // The messages are fragments, so some stop before the end of the full text. 1 << 40 overflows
    // the 32-bit x, and 1.5 has no integer form, while 2.0 is accepted in the test above. Calling
    // o.inner.add(5) with a dot puts 5 in the place of self. The last two scripts would never end
    // by themselves and must be stopped by the instruction and memory limits.
    const std::vector<Case> cases = {
        {"o.inner.x = 'a'", "bad value for field 'x' (integer expected, got string)"},
        {"o.inner.x = 1.5", "integer expected, got a number without integer value"},
        {"o.inner.x = 1 << 40", "integer out of range"},
        {"o.colour = 300", "integer out of range"},
        {"o.flag = 1", "boolean expected, got number"},
        {"o.name = 5", "string expected, got number"},
        {"o.inner = 5", "Inner expected, got number"},
        {"o.inner = half", "Inner expected, got Fraction"},
        {"o.nothing = 1", "'Outer' has no field 'nothing'"},
        {"o.inner.add = 1", "method 'add' of 'Inner' can not be assigned"},
        {"o.inner:add('x')", "bad argument #1 to 'add' (integer expected, got string)"},
        {"o.inner:add()", "bad argument #1 to 'add' (integer expected, got no value)"},
        {"o:rename('a', 2)", "bad argument #2 to 'rename' (boolean expected, got number)"},
        {"o.inner.add(5)", "bad self for 'add' (Inner expected, got number"},
        {"o.inner.add(half, 1)", "bad self for 'add' (Inner expected, got Fraction"},
        {"r = half < o.inner", "attempt to compare Fraction with Inner"},
        {"r = o.inner < o.other", "attempt to compare two Inner values"},
        {"Colour.Red = 5", "enumeration 'Colour' is read-only"},
        {"Colour.Mauve = 5", "enumeration 'Colour' is read-only"},
        {"o.inner:fail(4)", "no slot 4"},
        {"print('hello')", "attempt to call a nil value (global 'print')"},
        {"x = = 1", "unexpected symbol near '='"},
        {"local t = nil; t.x = 1", "attempt to index a nil value"},
        {"r = o + 1", "attempt to perform arithmetic on a Outer value (global 'o')"},
        {"while true do end", "instruction budget exceeded"},
        {"local s = 'x' while true do s = s .. s end", "not enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Fixture           f;
        const std::string error = errorOf(f.state, c.script);
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind("lua: error: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(LuaBinder, ErrorsNameTheFailingChunkAndLine)
{
    Fixture f;
    EXPECT_EQ(errorOf(f.state, "o.inner:add('x')"),
        "lua: error: [string \"o.inner:add('x')\"]:1: bad argument #1 to 'add' (integer expected, got string)");
    // Lua shortens a multi-line chunk name to its first line plus dots, and the 2 is the line of
    // the loop. The same state has already failed once, so this also shows that it still runs
    // scripts after an error.
    EXPECT_EQ(errorOf(f.state, "local a = 1\nwhile true do end"),
        "lua: error: [string \"local a = 1...\"]:2: instruction budget exceeded");
}

TEST(LuaBinder, CopiedGlobalsAreIndependentAndReferencesChangeTheObject)
{
    Fixture f;
    // Stores a copy of outer, whereas "o" refers to outer itself. Adding 10 to the copy gives {13,
    // 14} there and leaves the original at {3, 4}; adding 1 through "o" turns the original's other
    // into {4, 5}.
    Lua::setGlobal(f.state, "copy", f.outer);
    f.state.run("copy.inner:add(10)");
    f.state.run("o.other:add(1)");
    f.state.run("copy.name = 'copied'");

    EXPECT_EQ(f.outer.inner, (Inner{3, 4}));
    EXPECT_EQ(f.outer.other, (Inner{4, 5}));
    EXPECT_EQ(f.outer.name, "north");

    const Outer back = Lua::getGlobal<Outer>(f.state, "copy");
    EXPECT_EQ(back.inner, (Inner{13, 14}));
    EXPECT_EQ(back.name, "copied");
    EXPECT_EQ(back.big, f.outer.big);
}

TEST(LuaBinder, GlobalsCarryFromChunkToChunkAndReadBackStrictly)
{
    Lua::State state;
    state.bind(innerType());
    Lua::setGlobal(state, "level", 5);
    Lua::setGlobal(state, "isSpec", true);
    Lua::setGlobal(state, "id", std::string("gold"));
    // Makes a = 10, which the next chunk reads to get b = 11; globals must survive between run
    // calls for that.
    state.run("a = level * 2");
    state.run("b = a + 1 c = isSpec and id .. '!' or ''");
    EXPECT_EQ(Lua::getGlobal<std::int32_t>(state, "b"), 11);
    EXPECT_EQ(Lua::getGlobal<std::string>(state, "c"), "gold!");

    Lua::setGlobal(state, "p", Inner{1, 2});
    // The script replaces the object with a number, so the global no longer has the type that C++
    // asks for.
    state.run("p = 5");
    EXPECT_THROW(
        {
            try {
                Lua::getGlobal<Inner>(state, "p");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "lua: error: global 'p' (Inner expected, got number)");
                // Thrown again so that EXPECT_THROW sees it; the inner catch exists only to
                // compare the message.
                throw;
            }
        },
        std::runtime_error);
    // An unset global must raise an error and not pass for false.
    EXPECT_THROW(Lua::getGlobal<bool>(state, "missing"), std::runtime_error);
}

TEST(LuaBinder, NumbersReadLikeLuaConvertsThem)
{
    struct Case {
        const char* script;
        bool        isInteger;
        double      number;
    };
    // A numeric string is converted to its number but does not count as an integer, so '-3' gives
    // -3.0 with isInteger false. Values that can not be converted give 0.0 without an error.
    const std::vector<Case> cases = {
        {"d = 7", true, 7.0},
        {"d = 7.5", false, 7.5},
        {"d = '-3'", false, -3.0},
        {"d = 'x'", false, 0.0},
        {"d = {}", false, 0.0},
        {"d = nil", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Lua::State state;
        state.run(c.script);
        const Lua::Number n = state.getNumber("d");
        EXPECT_EQ(n.isInteger, c.isInteger);
        EXPECT_EQ(n.number, c.number);
    }
}

TEST(LuaBinder, FieldReferenceKeepsItsOwnerAlive)
{
    Fixture f;
    Lua::setGlobal(f.state, "held", Outer{});
    // Garbage made after the owner loses its name must not free it under the reference.
    f.state.run("r = held.inner held = nil");
    // Allocates many short-lived strings to give the collector cause to run while only r still
    // leads to the owner.
    f.state.run("for i = 1, 20000 do local s = 'garbage' .. i end");
    f.state.run("r:add(3) n = r.x");
    // The held Outer was default-built with x = 0, so add(3) must give exactly 3.
    EXPECT_EQ(Lua::getGlobal<std::int32_t>(f.state, "n"), 3);
}

// Compiles a script in a plain Lua state, dumps it to bytes and offers those bytes to the bound
// state, which must accept source text only.
TEST(LuaBinder, PrecompiledChunksAreRefused)
{
    lua_State* raw = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(raw, "x = 1"), LUA_OK);
    std::string bytes;
    lua_dump(
        raw,
        [](lua_State*, const void* data, std::size_t size, void* out) {
            // Lua may deliver the dump in several pieces, and binary data can contain zero bytes,
            // so each piece is appended with its explicit size. Returning 0 tells lua_dump to go
            // on.
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
            return 0;
        },
        &bytes, 0);
    lua_close(raw);

    Lua::State        state;
    const std::string error = errorOf(state, bytes);
    EXPECT_EQ(error.rfind("lua: error: ", 0), 0u) << error;
    EXPECT_NE(error.find("binary chunk"), std::string::npos) << error;
}

// Draws one number in each of two new states and expects the same result. The wide range makes an
// accidental match very unlikely.
TEST(LuaBinder, RandomNumbersRepeatFromStateToState)
{
    std::int64_t first = 0;
    for (int run = 0; run < 2; ++run) {
        Lua::State state;
        state.run("r = math.random(1, 1000000000)");
        const auto r = Lua::getGlobal<std::int64_t>(state, "r");
        if (run == 0)
            first = r;
        else
            EXPECT_EQ(r, first);
    }
}
