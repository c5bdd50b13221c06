/*
 * Checks the JSON reader and the writers of PropertyTree against fixed texts, strtod and the
 * RapidJSON writer. Short helpers build trees, parse text and produce the compact, readable and
 * debug forms, and table-driven cases run through them. Reading is held to exact numbers, merging
 * of repeated names, a nesting limit and one log line per error. Writing is held to texts that
 * read back as the same values. After a failure in either direction the caller's output must be
 * unchanged, which is why outputs start out as "keep".
 */
#include "JsonTextWriter.hpp"
#include "JsonUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <bit>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>

using namespace Kestrum;
using Zarovia::Testing::LogCapture;

namespace {

// The C++ type of the argument picks the scalar kind: S(5) is written as 5, while S(4.0) is a
// double and is written as 4.0.
PropertyTree S(PropertyTreeScalar s)
{
    return PropertyTree(std::move(s));
}

// Converts to a list before appending, so that L({}) is an empty list, written as [], and not a
// tree without a value, which would be null.
PropertyTree L(std::initializer_list<PropertyTree> items)
{
    PropertyTree t;
    t.convertToList();
    for (const auto& item : items)
        t.append(item);
    return t;
}

// Uses EXPECT and not ASSERT because ASSERT can only return from a void function. After a failed
// read the test therefore goes on with the tree as it stands, and the text is printed with the
// failure.
PropertyTree parse(const std::string& text)
{
    PropertyTree t;
    EXPECT_TRUE(readJsonFromBufferNoexcept(text, t)) << text;
    return t;
}

std::string compact(const PropertyTree& t)
{
    return writeJsonToBuffer(t, false);
}

std::string pretty(const PropertyTree& t)
{
    return writeJsonToBuffer(t, true);
}

// The stream operator gives the debug form, which is not JSON; the two helpers above give the JSON
// forms.
std::string debugForm(const PropertyTree& t)
{
    std::ostringstream os;
    os << t;
    return os.str();
}

// The exact decimal text of 2 to the power -n: 5^n / 10^n.
std::string twoToMinus(int n)
{
    // n has to be at least 1: for 0 the padding below would compute 0 - 1 in an unsigned type.
    std::string digits = "1"; // 5^k, most significant digit first
    for (int k = 0; k < n; ++k) {
        // Multiplies by five from the last digit forward. The largest step is 9 * 5 + 4 = 49, so
        // the carry never exceeds 4 and one new leading digit is enough.
        int carry = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            const int v = (*it - '0') * 5 + carry;
            *it         = static_cast<char>('0' + v % 10);
            carry       = v / 10;
        }
        if (carry)
            digits.insert(digits.begin(), static_cast<char>('0' + carry));
    }
    // Pads 5^n with zeros to n places, which divides it by 10^n. For n = 4 the digits are 625, one
    // zero is put in front, and the result is 0.0625. 5^n never has more than n digits here, so
    // the subtraction does not wrap.
    return "0." + std::string(static_cast<size_t>(n) - digits.size(), '0') + digits;
}

// Many digits without a pattern, the first one not zero.
std::string manyDigits(size_t count)
{
    std::string digits;
    // The fixed start value gives the same digits on every run, so a failing case can be repeated.
    uint32_t    state = 12345;
    for (size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 2^32, which this generator relies on. The digit is taken
        // from the upper 16 bits, since the low bits of such a generator repeat after short
        // periods.
        state = state * 1103515245u + 12345u;
        digits += static_cast<char>('0' + (state >> 16) % 10);
    }
    // A leading zero would make the text invalid JSON. It also fixes the magnitude: 1000 digits
    // always read as 7.x * 10^999, which the exponents in the tables count on. At least one digit
    // has to be asked for.
    digits[0] = '7';
    return digits;
}

// With enough precision the text is the exact decimal value and not a rounded one: 400 places
// cover the 309 digits of the largest double, 800 cover the 767 digits of the largest subnormal.
// to_chars writes no terminating NUL, so the end comes from the returned pointer.
std::string exactText(double value, std::chars_format format, int precision)
{
    char       buf[1200];
    const auto res = std::to_chars(buf, buf + sizeof(buf), value, format, precision);
    return std::string(buf, res.ptr);
}

}

TEST(JsonRead, ValueKinds)
{
    EXPECT_EQ(parse("[]"), L({}));
    EXPECT_EQ(parse(" {}\r\n\t"), PropertyTree(PropertyTreeMap{}));
    // A UTF-8 byte order mark in front of the root is skipped.
    EXPECT_EQ(parse("\xEF\xBB\xBF{}"), PropertyTree(PropertyTreeMap{}));

    const PropertyTree nums = parse("[1, 1.0, 1e2, 18446744073709551615, 18446744073709551616, -9223372036854775808, "
                                    "-9223372036854775809, true, false]");
    const auto&        l    = nums.getList();
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], S(1));
    EXPECT_EQ(l[1], S(1.0));
    EXPECT_EQ(l[2], S(100.0));
    // 2^64 - 1 still fits 64 bits and keeps them, which read as a signed integer are -1. The next
    // larger number no longer fits and becomes a double.
    EXPECT_EQ(l[3], S(-1));
    EXPECT_TRUE(l[4].getScalar().isDouble());
    EXPECT_EQ(l[5], S(INT64_MIN));
    EXPECT_TRUE(l[6].getScalar().isDouble());
    EXPECT_EQ(l[7], S(true));
    EXPECT_EQ(l[8], S(false));

    const PropertyTree withNull = parse(R"({"a": null})");
    // A JSON null becomes a tree without a value, which is not the same as a tree that holds a
    // null scalar.
    EXPECT_TRUE(withNull["a"].isNull());
    EXPECT_FALSE(withNull["a"].isScalar());

    // Raw literals take no escapes, so the two bytes FF FE come from an ordinary literal joined in
    // between.
    const PropertyTree strings = parse(R"(["a\"b\\c\/\b\f\n\r\t", "\u0000x", "\ud83d\ude00", "\u00e9", ")"
                                       "\xff\xfe"
                                       R"("])");
    const auto&        s       = strings.getList();
    EXPECT_EQ(s[0].getScalar().toString(), "a\"b\\c/\b\f\n\r\t");
    EXPECT_EQ(s[1].getScalar().toString(), std::string("\0x", 2));
    EXPECT_EQ(s[2].getScalar().toString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(s[3].getScalar().toString(), "\xC3\xA9");
    // Bytes that are not valid UTF-8 pass through unchanged instead of failing the read.
    EXPECT_EQ(s[4].getScalar().toString(), "\xff\xfe");
}

TEST(JsonRead, LongNumbersReadExactly)
{
    // Each text reads as the correctly rounded double, the same as strtod gives
    // (the tests run in the "C" locale); some also with the value written out.
    struct Case {
        std::string           text;
        // Left empty where the value has no short form; strtod alone decides then.
        std::optional<double> expected;
    };
    const double      dblMax       = std::numeric_limits<double>::max();
    const double      dblMin       = std::numeric_limits<double>::min();
    const double      denormMin    = std::numeric_limits<double>::denorm_min();
    // Exact, as both operands are multiples of the smallest subnormal.
    const double      maxDenorm    = dblMin - denormMin;
    const double      afterOne     = std::nextafter(1.0, 2.0);
    const std::string digits       = manyDigits(1000);
    const std::string z300         = std::string(300, '0');
    const std::string z1000        = std::string(1000, '0');
    const std::string z3000        = std::string(3000, '0');
    const std::string halfAboveOne = "1" + twoToMinus(53).substr(1); // 1 + 2^-53, between 1 and the next double
    const std::string halfDenorm   = twoToMinus(1075);               // half the smallest subnormal
    // (2^1024 - 2^970), half-way between the largest double and the next power of two
    const std::string halfAboveMax =
        "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664901797758720709633028641"
        "66928879109465555478519404026306574886715058206819089020007083836762738548458177115317644757302700698555713669"
        "59622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";
    // Lowering the last digit from 2 to 1 puts the number just under the tie, so it must round
    // down to the largest double. The tie itself rounds up out of range and is tested with the
    // overflows.
    std::string belowHalfAboveMax = halfAboveMax;
    belowHalfAboveMax.back()      = '1';

    // The exponents are chosen against the digit count. 1000 digits with e-1320 are 7.x * 10^(999
    // - 1320), about 7e-321 and still a subnormal, while e-1400 gives about 7e-401 and reads as
    // zero. Likewise "0." with 3000 zeros, a 1 and e3000 is 10^-3001 * 10^3000 = 0.1, so neither
    // the zeros nor the exponent may be judged alone.
    const Case cases[] = {
        // The texts of the issue.
        {"1.2345678901234567890123e-340", 0.0},
        {"0." + std::string(500, '0') + "123456789012345678901234567890", 0.0},
        {digits.substr(0, 300) + "e-305", std::nullopt},
        {digits.substr(0, 400) + "." + digits.substr(400, 100) + "e-399", std::nullopt},
        // Long fractions with hundreds and thousands of leading zeros.
        {"0." + z300 + "1", 1e-301},
        {"0." + z300 + "0000000012345678901234567890123", std::nullopt},
        {"0." + z300 + "000000000000000000000004940656458412465441765687928682213723651", denormMin},
        {"0." + z300 + digits, std::nullopt},
        {"0." + z1000 + "1", 0.0},
        {"-0." + z1000 + digits, -0.0},
        {"0." + z3000 + "1", 0.0},
        {"0." + z3000 + "1e3000", 0.1},
        {"0." + z3000 + digits + "e3200", std::nullopt},
        {"-0." + z1000 + "17976931348623157e1309", -dblMax},
        // 1,000-digit mantissas with positive and negative exponents.
        {digits.substr(0, 300), std::nullopt},
        {digits + "e-700", std::nullopt},
        {digits + "e-999", std::nullopt},
        {"-" + digits + "E-1300", std::nullopt},
        {digits + "e-1320", std::nullopt},
        {digits + "e-1400", 0.0},
        {"0." + digits + "e+300", std::nullopt},
        {"0." + digits + "e-300", std::nullopt},
        {"0." + digits + "e308", std::nullopt},
        {digits.substr(0, 500) + "." + digits.substr(500) + "e-200", std::nullopt},
        {digits.substr(0, 1) + "." + digits.substr(1) + "e-310", std::nullopt},
        // Ties round to even; one more digit far behind decides.
        {halfAboveOne, 1.0},
        {halfAboveOne + z1000 + "1", afterOne},
        {halfAboveOne.substr(0, halfAboveOne.size() - 1) + "4" + std::string(1000, '9'), 1.0},
        {halfDenorm, 0.0},
        {halfDenorm + z1000 + "1", denormMin},
        {belowHalfAboveMax, dblMax},
        {belowHalfAboveMax + "." + std::string(1000, '9'), dblMax},
        // The largest and smallest normal and subnormal doubles, short and exact.
        {"1.7976931348623157e308", dblMax},
        {"-1.7976931348623157E+308", -dblMax},
        {"1.7976931348623158e308", dblMax},
        {exactText(dblMax, std::chars_format::fixed, 0), dblMax},
        {exactText(dblMax, std::chars_format::fixed, 0) + ".0", dblMax},
        {exactText(dblMax, std::chars_format::scientific, 400), dblMax},
        {"2.2250738585072014e-308", dblMin},
        {twoToMinus(1022), dblMin},
        {"2.2250738585072009e-308", maxDenorm},
        {exactText(maxDenorm, std::chars_format::scientific, 800), maxDenorm},
        {"-2.2250738585072009e-308", -maxDenorm},
        {"4.9406564584124654e-324", denormMin},
        {"5e-324", denormMin},
        {twoToMinus(1074), denormMin},
        {"-" + twoToMinus(1074), -denormMin},
        {"2.4703282292062328e-324", denormMin},
        {"2.4703282292062327e-324", 0.0},
        // Zeros, whatever the exponent.
        {"-0.0", -0.0},
        {"0.0", 0.0},
        {"-0e0", -0.0},
        {"0e400", 0.0},
        {"-0.000e99999999999999999999", -0.0},
        {"1e-99999999999999999999", 0.0},
        {"-1e-400", -0.0},
        // One past the 64-bit integer limits.
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775808.0},
        {"-" + digits.substr(0, 308), std::nullopt},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters, as some texts run to thousands.
        const std::string         label = c.text.substr(0, 60) + "... (" + std::to_string(c.text.size()) + " chars)";
        // The reader refuses a bare number as root, so each text is wrapped in a list.
        const PropertyTree        tree  = parse("[" + c.text + "]");
        const PropertyTreeScalar& value = tree.getList().at(0).getScalar();
        ASSERT_TRUE(value.isDouble()) << label;
        const double reference = std::strtod(c.text.c_str(), nullptr);
        // Guards the table itself: a text that overflows belongs to the test of refused numbers,
        // not here.
        ASSERT_TRUE(std::isfinite(reference)) << label;
        // Compares bits because == takes -0.0 and 0.0 for equal, and the sign of zero has to
        // survive.
        EXPECT_EQ(std::bit_cast<uint64_t>(value.toDouble()), std::bit_cast<uint64_t>(reference))
            << label << ": " << value.toDouble() << " vs " << reference;
        if (c.expected)
            EXPECT_EQ(std::bit_cast<uint64_t>(value.toDouble()), std::bit_cast<uint64_t>(*c.expected)) << label;
    }

    // In an object, in-place, next to strings that the reader decodes in place.
    const PropertyTree t =
        parse(R"({"a\n": ")" + digits + R"(", "b": [)" + halfAboveOne + z1000 + "1, " + digits + R"(e-1320], "c": "\u00e9"})");
    // The escape in the name shrinks when decoded, and a quoted run of 1000 digits must stay a
    // string. The long numbers that follow must not be disturbed by either.
    EXPECT_EQ(t["a\n"].getScalar().toString(), digits);
    EXPECT_EQ(t["b"].getList().at(0), S(afterOne));
    EXPECT_EQ(t["b"].getList().at(1), S(std::strtod((digits + "e-1320").c_str(), nullptr)));
    EXPECT_EQ(t["c"].getScalar().toString(), "\xC3\xA9");
}

// An integer must not take a detour through double: 9007199254740993 is 2^53 + 1, which a double
// would turn into 9007199254740992. "-0" is the integer 0, and only a fraction or an exponent
// makes it a double that keeps its sign.
TEST(JsonRead, IntegersThatFit64BitsStayIntegers)
{
    struct Case {
        const char* text;
        int64_t     expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"7", 7},
        {"-7", -7},
        {"4294967296", 4294967296},
        {"-2147483649", -2147483649},
        {"9007199254740993", 9007199254740993},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        // From 2^63 to 2^64 - 1: the same 64 bits.
        {"9223372036854775808", INT64_MIN},
        {"18446744073709551615", -1},
    };
    for (const auto& c : cases) {
        const PropertyTree tree = parse(std::string("[") + c.text + "]");
        EXPECT_EQ(tree.getList().at(0), S(c.expected)) << c.text;
    }
    // One past the limits, and integers with a fraction or an exponent, are doubles.
    for (const char* text : {"18446744073709551616", "-9223372036854775809", "1.0", "1e0", "-0.0", "9223372036854775807.0"}) {
        const PropertyTree tree = parse(std::string("[") + text + "]");
        EXPECT_TRUE(tree.getList().at(0).getScalar().isDouble()) << text;
    }
}

TEST(JsonRead, NumberOverflowIsRefused)
{
    const std::string digits = manyDigits(1000);
    struct Case {
        std::string text;
        // Text and not a number, since it is pasted into the expected message. It is the place
        // where the number starts, with its minus sign, and not where reading stopped: in the
        // object case below the "-" is at 10.
        const char* offset;
    };
    // The limit applies to the whole value: 1000 digits with e-690 are about 7e309 and too big,
    // and so are 1000 zeros after the point with 1e1310, which make 10^309. The last case shows
    // that a bare number reports its overflow before the wrong kind of root.
    const Case cases[] = {
        {"[1e309]", "1"},
        {"[-1e309]", "1"},
        {"[1.7976931348623159e308]", "1"},
        {"[" + std::string("1") + std::string(309, '0') + "]", "1"},
        {"[" + digits + "e-690]", "1"},
        {"[0." + std::string(1000, '0') + "1e1310]", "1"},
        {"[1e99999999999999999999]", "1"},
        {"[-0.1e99999999999999999999]", "1"},
        // (2^1024 - 2^970) is rounded to even: up, out of range.
        {"[1.79769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207"
         "0963302864166928879109465555478519404026306574886715058206819089020007083836762738548458177115317644"
         "7573027006985557136695962284291481986083493647529271907416844436551070434271155969950809304288017790"
         "4174497792e308]",
            "1"},
        {R"({"x": [0, -1e400]})", "10"},
        {"1e400", "0"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the count of one line below belongs to this text
        // alone.
        LogCapture   capture;
        PropertyTree out = S("keep");
        EXPECT_FALSE(readJsonFromBufferNoexcept(c.text, out)) << c.text.substr(0, 60);
        EXPECT_EQ(out, S("keep"));
        ASSERT_EQ(capture.lines().size(), 1u) << c.text.substr(0, 60);
        EXPECT_EQ(capture.lines()[0].level, 3);
        EXPECT_EQ(capture.lines()[0].text, std::string("Number too big to be stored in double. (") + c.offset + ")");
        // Comes after the log checks, so whatever this second read logs cannot change the count.
        EXPECT_THROW(readJsonFromBuffer(c.text), std::runtime_error);
    }
}

// Unlike an overflow, a syntax error gives the place where reading stopped. In "[1e+]" that is 4,
// where the exponent digit should be. In "[01]" the 0 is already a complete number, so the
// complaint is about the missing comma at 2.
TEST(JsonRead, MalformedNumbersKeepTheirErrors)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[-]", "Invalid value. (2)"},
        {"[--1]", "Invalid value. (2)"},
        {"[+1]", "Invalid value. (1)"},
        {"[.5]", "Invalid value. (1)"},
        {"[-Infinity]", "Invalid value. (2)"},
        {"[1.]", "Miss fraction part in number. (3)"},
        {"[1.e5]", "Miss fraction part in number. (3)"},
        {"[1e]", "Miss exponent in number. (3)"},
        {"[1e+]", "Miss exponent in number. (4)"},
        {"{\"a\": 1E-}", "Miss exponent in number. (9)"},
        {"[01]", "Missing a comma or ']' after an array element. (2)"},
        {"[-01]", "Missing a comma or ']' after an array element. (3)"},
        {"[1.5.2]", "Missing a comma or ']' after an array element. (4)"},
        {"[1e5e5]", "Missing a comma or ']' after an array element. (4)"},
        {"[1", "Missing a comma or ']' after an array element. (2)"},
        {"[-", "Invalid value. (2)"},
        {"-", "Invalid value. (1)"},
        {" 12", "Expect either an object or array at root (1)"},
    };
    for (const auto& c : cases) {
        LogCapture   capture;
        PropertyTree out;
        EXPECT_FALSE(readJsonFromBufferNoexcept(c.text, out)) << c.text;
        ASSERT_EQ(capture.lines().size(), 1u) << c.text;
        EXPECT_EQ(capture.lines()[0].text, c.message);
    }
}

// A later scalar or null replaces the earlier value, and an earlier null gives way to anything.
// Maps are merged name by name. Lists are merged by position and take the later length:
// [{"x":1},2] followed by [{"y":2},3,4] gives [{"x":1,"y":2},3,4], while [1,2,3] followed by [4]
// gives [4].
TEST(JsonRead, RepeatedNamesWorkOnEarlierValue)
{
    struct Case {
        const char* text;
        const char* expectedCompact;
    };
    const Case cases[] = {
        {R"({"a": 1, "a": 2})", R"({"a":2})"},
        {R"({"a": {"x": 1}, "a": {"y": 2}})", R"({"a":{"x":1,"y":2}})"},
        {R"({"a": [1, 2, 3], "a": [4]})", R"({"a":[4]})"},
        {R"({"a": [{"x": 1}, 2], "a": [{"y": 2}, 3, 4]})", R"({"a":[{"x":1,"y":2},3,4]})"},
        {R"({"a": {"x": 1}, "a": 5})", R"({"a":5})"},
        {R"({"a": [1], "a": null})", R"({"a":null})"},
        {R"({"a": null, "a": {"x": 1}})", R"({"a":{"x":1}})"},
        {R"({"a": [], "a": [1, [2]]})", R"({"a":[1,[2]]})"},
        {R"([[{"a": [1, 2], "a": [3]}, [4, [5]]], 6])", R"([[{"a":[3]},[4,[5]]],6])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(parse(c.text)), c.expectedCompact) << c.text;
}

TEST(JsonRead, FailuresLeaveOutputUnchanged)
{
    // The text with a NUL needs its length of 4, or the "x" behind it would be lost and the rest
    // would be valid. The repeated names are the pairs that cannot be merged: a container over a
    // scalar, or a map over a list and the reverse. The 100,000 open brackets have to end at the
    // nesting limit and not by using up the stack.
    const std::string bad[] = {
        "5",
        "\"x\"",
        "null",
        "",
        "   ",
        "{} x",
        "\xEF\xBB\xBF",
        "[1,]",
        "{\"a\":1,}",
        "[NaN]",
        "['x']",
        "[1] // c",
        "[\"a\x01\"]",
        std::string("{}\0x", 4),
        R"({"a": 1, "a": {}})",
        R"({"a": [1], "a": {}})",
        R"({"a": {}, "a": []})",
        R"({"a": "s", "a": [1]})",
        std::string(100000, '['),
        std::string(100000, '{'),
    };
    LogCapture quiet;
    for (const auto& text : bad) {
        PropertyTree out = S("keep");
        EXPECT_FALSE(readJsonFromBufferNoexcept(text, out)) << text.substr(0, 40);
        EXPECT_EQ(out, S("keep"));
        // The inner catch checks the message and throws again, because EXPECT_THROW by itself only
        // sees the type.
        EXPECT_THROW(
            {
                try {
                    readJsonFromBuffer(text);
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "Failed to read JSON");
                    throw;
                }
            },
            std::runtime_error);
    }
}

// Offsets are counted from behind a byte order mark: in the marked " null" the value is at 1, not
// 4. A failed merge points at the start of the later value, here the "{" at 14. With 100,000
// brackets the offset is 1000, the index of the first bracket beyond the limit.
TEST(JsonRead, ParseErrorsAreLoggedOnce)
{
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"5", "Expect either an object or array at root (0)"},
        {" \n\"x\"", "Expect either an object or array at root (2)"},
        {"\xEF\xBB\xBF null", "Expect either an object or array at root (1)"},
        {"", "The document is empty. (0)"},
        {"{} x", "The document root must not be followed by other values. (3)"},
        {"\xEF\xBB\xBF[1,]", "Invalid value. (3)"},
        {R"({"a": 1, "a": {}})", "Object can not be merged into an earlier value of another kind (14)"},
        {std::string(100000, '['), "Nesting is deeper than 1000 levels (1000)"},
    };
    for (const auto& c : cases) {
        LogCapture   capture;
        PropertyTree out;
        EXPECT_FALSE(readJsonFromBufferNoexcept(c.text, out));
        ASSERT_EQ(capture.lines().size(), 1u) << c.message;
        EXPECT_EQ(capture.lines()[0].level, 3);
        EXPECT_EQ(capture.lines()[0].text, c.message);
    }
    // The counterpart of the table: a successful read logs nothing.
    LogCapture   capture;
    PropertyTree out;
    EXPECT_TRUE(readJsonFromBufferNoexcept("{}", out));
    EXPECT_TRUE(capture.lines().empty());
}

// The limit is inclusive: 1000 levels are read, 1001 are refused.
TEST(JsonRead, NestingLimit)
{
    auto         nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    PropertyTree t;
    EXPECT_TRUE(readJsonFromBufferNoexcept(nested(1000), t));
    EXPECT_FALSE(readJsonFromBufferNoexcept(nested(1001), t));
}

TEST(JsonWrite, CompactForm)
{
    PropertyTree t;
    // Indexing a missing name creates it, and appending turns the new value into a list. Names are
    // added as b, a, c and have to come out sorted.
    t["b"].append(S(true));
    t["b"].append(PropertyTree());
    t["a"] = S(2.0);
    t["c"] = S("x\"y");
    EXPECT_EQ(compact(t), R"({"a":2.0,"b":[true,null],"c":"x\"y"})");

    struct Case {
        PropertyTree tree;
        const char*  expected;
    };
    const Case cases[] = {
        {S(5), "5"},
        {S(-7), "-7"},
        {S(INT64_MIN), "-9223372036854775808"},
        {S(0.1), "0.10000000000000001"},
        {S(0.5), "0.5"},
        {S(-0.0), "-0.0"},
        {S(PropertyTreeScalar()), "null"},
        {S(std::string("\b\t\n\f\r\x01\x1f/\\\xC3\xA9\0", 12)), R"("\b\t\n\f\r\u0001\u001F/\\é\u0000")"},
        {PropertyTree(PropertyTreeMap{{"k\"", L({})}, {"e", PropertyTree(PropertyTreeMap{})}}), R"({"e":{},"k\"":[]})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(c.tree), c.expected);

    std::string out = "keep";
    // A root without a value is refused in the compact form, though a null scalar is written as
    // null there and the readable form accepts both this root and its text "null".
    EXPECT_FALSE(writeJsonToBufferNoexcept(out, PropertyTree(), false));
    EXPECT_EQ(out, "keep");
    EXPECT_THROW(writeJsonToBuffer(PropertyTree(), false), std::runtime_error);
    EXPECT_EQ(pretty(PropertyTree()), "null\n");
}

// The compact text is byte for byte what the RapidJSON writer makes of the same tree: every
// byte value in keys and strings, every scalar kind, nested and empty containers.
TEST(JsonWrite, CompactFormMatchesRapidJsonWriter)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    PropertyTree tree;
    // The name holds each byte value once, the NUL and bytes that are not valid UTF-8 included,
    // and the text repeats the first 40, so that control characters also follow high bytes.
    tree[allBytes]          = S(allBytes + allBytes.substr(0, 40));
    tree["ints"]            = L({S(0), S(-1), S(INT64_MIN), S(INT64_MAX), S(uint64_t(1) << 63)});
    tree["flags"]           = L({S(true), S(false), PropertyTree(), S(PropertyTreeScalar())});
    tree["nested"]["empty"] = PropertyTree(PropertyTreeMap{});
    tree["nested"]["list"]  = L({L({}), L({S("a\"b"), S(std::string(17, 'x') + "\n" + std::string(9, 'y'))})});
    for (int i = 0; i < 40; ++i)
        tree["texts"].append(S(std::string(static_cast<size_t>(i), static_cast<char>('a' + i % 26)) + "\t"));

    rapidjson::StringBuffer                    buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // A std::function because the lambda has to call itself by name; it captures itself by
    // reference and so must not outlive this scope.
    std::function<void(const PropertyTree&)>   write = [&](const PropertyTree& node) {
        if (node.isList()) {
            writer.StartArray();
            for (const auto& item : node.getList())
                write(item);
            writer.EndArray();
        } else if (node.isMap()) {
            writer.StartObject();
            for (const auto& [key, value] : node.getMap()) {
                writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
                write(value);
            }
            writer.EndObject();
        } else if (node.isNull() || node.getScalar().isNull()) {
            // A tree without a value and a null scalar both become null. This test has to come
            // before the scalar kinds, since the first of the two has no scalar to ask.
            writer.Null();
        } else if (node.getScalar().isBool()) {
            writer.Bool(node.getScalar().toBool());
        } else if (node.getScalar().isInt()) {
            writer.Int64(node.getScalar().toInt());
        } else {
            // Only strings are left here, because the tree above holds no doubles. A double added
            // to it would need its own branch, and the two writers format doubles differently.
            const std::string& text = node.getScalar().toString();
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
    };
    write(tree);
    EXPECT_EQ(compact(tree), std::string(buffer.GetString(), buffer.GetSize()));
}

// A writer with a sink hands on the same text in parts no longer than its buffer, except where one
// value needs more room (a long string); the buffer is used again.
TEST(JsonWrite, SinkGetsTheSameTextInParts)
{
    PropertyTree tree;
    for (int i = 0; i < 3000; ++i)
        tree["entries"].append(L({S(i), S("name" + std::to_string(i)), S(i % 3 == 0)}));
    tree["long"] = S(std::string(20000, 'q'));

    std::vector<std::string> parts;
    // The lambda captures nothing and reaches the list through the context pointer. It has to copy
    // the bytes at once, as the writer uses its buffer again for the next part.
    JsonTextWriter           out([](void* context, const char* data,
                           size_t size) { static_cast<std::vector<std::string>*>(context)->emplace_back(data, size); },
        &parts, 4096);
    ASSERT_TRUE(out.writeTree(tree));
    // Writing the tree leaves the last part in the buffer, so without this call the joined text
    // would lack its end.
    out.flush();
    out.flush(); // nothing left: no empty part
    std::string joined;
    size_t      longParts = 0;
    for (const std::string& part : parts) {
        EXPECT_FALSE(part.empty());
        // Adds 1 for a part longer than the buffer. Only the text of 20,000 characters may cause
        // one.
        longParts += part.size() > 4096;
        joined += part;
    }
    // The entries come to about 70,000 bytes, some 17 parts of 4096, so a writer that kept all the
    // text until the end would fail here.
    EXPECT_GT(parts.size(), 10u);
    EXPECT_LE(longParts, 1u);
    EXPECT_EQ(joined, compact(tree));
}

TEST(JsonWrite, DoublesStayValidAndExact)
{
    // Exponent forms get no ".0"; every text reads back as the same double.
    struct Case {
        double      value;
        const char* compactText;
        const char* prettyText;
    };
    // The compact column has up to 17 digits. The readable column has six where those read back as
    // the same double, as for 0.1, and more where they would not: 123456.7 cut to six digits would
    // be 123457. A text with neither point nor exponent gets ".0", or it would read back as an
    // integer.
    const Case cases[] = {
        {4.0, "4.0", "4.0"},
        {1.5, "1.5", "1.5"},
        {0.123456789, "0.123456789", "0.123456789"},
        {2.5e10, "25000000000.0", "2.5e+10"},
        {123456.7, "123456.7", "123456.7"},
        {1e6, "1000000.0", "1e+06"},
        {1e20, "1e+20", "1e+20"},
        {1e-7, "9.9999999999999995e-08", "1e-07"},
        {1099511627776.0, "1099511627776.0", "1099511627776.0"},
        {4294967296.5, "4294967296.5", "4294967296.5"},
        {-0.0, "-0.0", "-0.0"},
        {0.1, "0.10000000000000001", "0.1"},
        {5e-324, "4.9406564584124654e-324", "4.94066e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        PropertyTree      list        = L({S(c.value)});
        const std::string compactText = compact(list);
        const std::string prettyText  = pretty(list);
        EXPECT_EQ(compactText, std::string("[") + c.compactText + "]");
        EXPECT_EQ(prettyText, std::string("[") + c.prettyText + "]\n");
        for (const auto& text : {compactText, prettyText}) {
            // Kept in a variable because the scalar below is a reference into it.
            const PropertyTree backTree = parse(text);
            const auto&        back     = backTree.getList().at(0).getScalar();
            ASSERT_TRUE(back.isDouble()) << text;
            EXPECT_EQ(back.toDouble(), c.value) << text;
            // Needed beside the comparison above, which holds for 0.0 and -0.0 alike.
            EXPECT_EQ(std::signbit(back.toDouble()), std::signbit(c.value)) << text;
        }
    }
}

TEST(JsonWrite, NonFiniteDoublesFail)
{
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        PropertyTree t;
        // Sorted before "v", so some text has already been produced when the bad value is met;
        // none of it may reach the output.
        t["ok"] = S(1);
        t["v"].append(S(v));
        for (bool prettyForm : {false, true}) {
            std::string out = "keep";
            EXPECT_FALSE(writeJsonToBufferNoexcept(out, t, prettyForm));
            EXPECT_EQ(out, "keep");
            EXPECT_THROW(
                {
                    try {
                        writeJsonToBuffer(t, prettyForm);
                    } catch (const std::runtime_error& e) {
                        EXPECT_STREQ(e.what(), "Failed to write JSON");
                        throw;
                    }
                },
                std::runtime_error);
        }
    }
}

TEST(JsonWrite, ReadableForm)
{
    const PropertyTree t = parse(R"({"name": "north gate", "note": "a \"b\"\tc\\", "parts": [{"id": "arch", "count": 1}],
        "scale": 4.0, "size": {"w": 3, "h": 2}, "spare": null, "tags": ["wall", "stone"]})");
    EXPECT_EQ(pretty(t),
        "{\n"
        "    \"name\": \"north gate\", \n"
        "    \"note\": \"a \\\"b\\\"\\u0009c\\\\\", \n"
        "    \"parts\": \n"
        "        [\n"
        "            {\"count\": 1, \"id\": \"arch\"}\n"
        "        ], \n"
        "    \"scale\": 4.0, \n"
        "    \"size\": \n"
        "        {\"h\": 2, \"w\": 3}, \n"
        "    \"spare\": null, \n"
        "    \"tags\": \n"
        "        [\"wall\", \"stone\"]\n"
        "}\n");
    // The function that prints to a stream must give the same text, the last newline included.
    std::ostringstream direct;
    PropertyTree::printReadableJson(direct, t);
    EXPECT_EQ(direct.str(), pretty(t));

    EXPECT_EQ(pretty(PropertyTree(PropertyTreeMap{})), "{}\n");
    EXPECT_EQ(pretty(parse("[1, [2]]")), "[\n    1, \n    [2]\n]\n");
    // Control characters get lower-case hex digits in this form, upper-case ones in the compact
    // form; the é goes out as its two UTF-8 bytes.
    EXPECT_EQ(pretty(parse(R"({"k\t\\\"": "\u001f\u00e9"})")), "{\"k\\u0009\\\\\\\"\": \"\\u001f\xC3\xA9\"}\n");

    // Ten list items keep the map on one line; eleven do not.
    EXPECT_EQ(pretty(parse(R"({"l": [1,2,3,4,5,6,7,8,9,10]})")), "{\"l\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}\n");
    EXPECT_EQ(
        pretty(parse(R"({"l": [1,2,3,4,5,6,7,8,9,10,11]})")), "{\n    \"l\": \n        [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n}\n");
}

// This form is for people and cannot be read back: names have no quotes, strings have single ones,
// and doubles have six decimals and an "f". The indent is two spaces instead of four.
TEST(JsonWrite, DebugForm)
{
    const PropertyTree t = parse(R"({"scale": 1.5, "size": {"h": 2, "w": 3}, "tags": ["wall", "stone"], "spare": null})");
    EXPECT_EQ(debugForm(t),
        "{\n"
        "  scale: 1.500000f, \n"
        "  size: \n"
        "    {h: 2, w: 3}, \n"
        "  spare: NULL, \n"
        "  tags: \n"
        "    ['wall', 'stone']\n"
        "}\n");
    EXPECT_EQ(PropertyTreeScalar(1e20).dump(), "100000000000000000000.000000f");
    // A quote inside the text is not escaped.
    EXPECT_EQ(PropertyTreeScalar("a\"b").dump(), "'a\"b'");
    // A null scalar prints in lower case, while a tree without a value prints NULL, as "spare"
    // does above.
    EXPECT_EQ(PropertyTreeScalar().dump(), "null");
    EXPECT_EQ(PropertyTreeScalar(-3).dump(), "-3");
}

TEST(JsonRoundTrip, BothFormsReadBackEqual)
{
    // Mixes the cases that are easily lost on the way: a NUL inside a string, empty containers, a
    // double beside integers, the largest 64-bit integer, and a list of twelve items, which breaks
    // the lines of the readable form.
    const PropertyTree t = parse(R"({"a": [1, -2.5, 1e300, "s\u0000t", {"b": [[], {}], "c": true}], "d": {"e": 0.1},
        "big": 9223372036854775807, "l": [1,2,3,4,5,6,7,8,9,10,11,12], "n": null, "u": "\u00e9\n"})");
    EXPECT_EQ(parse(compact(t)), t);
    EXPECT_EQ(parse(pretty(t)), t);
    // Comparing texts as well shows that writing is stable: a second pass changes no byte.
    EXPECT_EQ(compact(parse(compact(t))), compact(t));
}
