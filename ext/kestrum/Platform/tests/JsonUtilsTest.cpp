#include "JsonUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace Kestrum;
using Zarovia::Testing::LogCapture;

namespace {

PropertyTree S(PropertyTreeScalar s)
{
    return PropertyTree(std::move(s));
}

PropertyTree L(std::initializer_list<PropertyTree> items)
{
    PropertyTree t;
    t.convertToList();
    for (const auto& item : items)
        t.append(item);
    return t;
}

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

std::string debugForm(const PropertyTree& t)
{
    std::ostringstream os;
    os << t;
    return os.str();
}

}

TEST(JsonRead, ValueKinds)
{
    EXPECT_EQ(parse("[]"), L({}));
    EXPECT_EQ(parse(" {}\r\n\t"), PropertyTree(PropertyTreeMap{}));
    EXPECT_EQ(parse("\xEF\xBB\xBF{}"), PropertyTree(PropertyTreeMap{}));

    const PropertyTree nums = parse("[1, 1.0, 1e2, 18446744073709551615, 18446744073709551616, -9223372036854775808, "
                                    "-9223372036854775809, true, false]");
    const auto&        l    = nums.getList();
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], S(1));
    EXPECT_EQ(l[1], S(1.0));
    EXPECT_EQ(l[2], S(100.0));
    EXPECT_EQ(l[3], S(-1));
    EXPECT_TRUE(l[4].getScalar().isDouble());
    EXPECT_EQ(l[5], S(INT64_MIN));
    EXPECT_TRUE(l[6].getScalar().isDouble());
    EXPECT_EQ(l[7], S(true));
    EXPECT_EQ(l[8], S(false));

    const PropertyTree withNull = parse(R"({"a": null})");
    EXPECT_TRUE(withNull["a"].isNull());
    EXPECT_FALSE(withNull["a"].isScalar());

    const PropertyTree strings = parse(R"(["a\"b\\c\/\b\f\n\r\t", "\u0000x", "\ud83d\ude00", "\u00e9", ")" "\xff\xfe" R"("])");
    const auto&        s       = strings.getList();
    EXPECT_EQ(s[0].getScalar().toString(), "a\"b\\c/\b\f\n\r\t");
    EXPECT_EQ(s[1].getScalar().toString(), std::string("\0x", 2));
    EXPECT_EQ(s[2].getScalar().toString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(s[3].getScalar().toString(), "\xC3\xA9");
    EXPECT_EQ(s[4].getScalar().toString(), "\xff\xfe");
}

TEST(JsonRead, RepeatedNamesWorkOnEarlierValue)
{
    struct Case {
        const char* text;
        const char* expectedCompact;
    };
    const Case cases[] = {
        { R"({"a": 1, "a": 2})", R"({"a":2})" },
        { R"({"a": {"x": 1}, "a": {"y": 2}})", R"({"a":{"x":1,"y":2}})" },
        { R"({"a": [1, 2, 3], "a": [4]})", R"({"a":[4]})" },
        { R"({"a": [{"x": 1}, 2], "a": [{"y": 2}, 3, 4]})", R"({"a":[{"x":1,"y":2},3,4]})" },
        { R"({"a": {"x": 1}, "a": 5})", R"({"a":5})" },
        { R"({"a": [1], "a": null})", R"({"a":null})" },
        { R"({"a": null, "a": {"x": 1}})", R"({"a":{"x":1}})" },
        { R"({"a": [], "a": [1, [2]]})", R"({"a":[1,[2]]})" },
        { R"([[{"a": [1, 2], "a": [3]}, [4, [5]]], 6])", R"([[{"a":[3]},[4,[5]]],6])" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(parse(c.text)), c.expectedCompact) << c.text;
}

TEST(JsonRead, FailuresLeaveOutputUnchanged)
{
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

TEST(JsonRead, ParseErrorsAreLoggedOnce)
{
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "5", "Expect either an object or array at root (0)" },
        { " \n\"x\"", "Expect either an object or array at root (2)" },
        { "\xEF\xBB\xBF null", "Expect either an object or array at root (1)" },
        { "", "The document is empty. (0)" },
        { "{} x", "The document root must not be followed by other values. (3)" },
        { "\xEF\xBB\xBF[1,]", "Invalid value. (3)" },
        { R"({"a": 1, "a": {}})", "Object can not be merged into an earlier value of another kind (14)" },
        { std::string(100000, '['), "Nesting is deeper than 1000 levels (1000)" },
    };
    for (const auto& c : cases) {
        LogCapture   capture;
        PropertyTree out;
        EXPECT_FALSE(readJsonFromBufferNoexcept(c.text, out));
        ASSERT_EQ(capture.lines().size(), 1u) << c.message;
        EXPECT_EQ(capture.lines()[0].level, 3);
        EXPECT_EQ(capture.lines()[0].text, c.message);
    }
    LogCapture   capture;
    PropertyTree out;
    EXPECT_TRUE(readJsonFromBufferNoexcept("{}", out));
    EXPECT_TRUE(capture.lines().empty());
}

TEST(JsonRead, NestingLimit)
{
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    PropertyTree t;
    EXPECT_TRUE(readJsonFromBufferNoexcept(nested(1000), t));
    EXPECT_FALSE(readJsonFromBufferNoexcept(nested(1001), t));
}

TEST(JsonWrite, CompactForm)
{
    PropertyTree t;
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
        { S(5), "5" },
        { S(-7), "-7" },
        { S(INT64_MIN), "-9223372036854775808" },
        { S(0.1), "0.10000000000000001" },
        { S(0.5), "0.5" },
        { S(-0.0), "-0.0" },
        { S(PropertyTreeScalar()), "null" },
        { S(std::string("\b\t\n\f\r\x01\x1f/\\\xC3\xA9\0", 12)), R"("\b\t\n\f\r\u0001\u001F/\\é\u0000")" },
        { PropertyTree(PropertyTreeMap{ { "k\"", L({}) }, { "e", PropertyTree(PropertyTreeMap{}) } }),
          R"({"e":{},"k\"":[]})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(c.tree), c.expected);

    std::string out = "keep";
    EXPECT_FALSE(writeJsonToBufferNoexcept(out, PropertyTree(), false));
    EXPECT_EQ(out, "keep");
    EXPECT_THROW(writeJsonToBuffer(PropertyTree(), false), std::runtime_error);
    EXPECT_EQ(pretty(PropertyTree()), "null\n");
}

TEST(JsonWrite, DoublesStayValidAndExact)
{
    // Exponent forms get no ".0"; every text reads back as the same double.
    struct Case {
        double      value;
        const char* compactText;
        const char* prettyText;
    };
    const Case cases[] = {
        { 4.0, "4.0", "4.0" },
        { 1.5, "1.5", "1.5" },
        { 0.123456789, "0.123456789", "0.123456789" },
        { 2.5e10, "25000000000.0", "2.5e+10" },
        { 123456.7, "123456.7", "123456.7" },
        { 1e6, "1000000.0", "1e+06" },
        { 1e20, "1e+20", "1e+20" },
        { 1e-7, "9.9999999999999995e-08", "1e-07" },
        { 1099511627776.0, "1099511627776.0", "1099511627776.0" },
        { 4294967296.5, "4294967296.5", "4294967296.5" },
        { -0.0, "-0.0", "-0.0" },
        { 0.1, "0.10000000000000001", "0.1" },
        { 5e-324, "4.9406564584124654e-324", "4.94066e-324" },
        { std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308" },
    };
    for (const auto& c : cases) {
        PropertyTree list = L({ S(c.value) });
        const std::string compactText = compact(list);
        const std::string prettyText  = pretty(list);
        EXPECT_EQ(compactText, std::string("[") + c.compactText + "]");
        EXPECT_EQ(prettyText, std::string("[") + c.prettyText + "]\n");
        for (const auto& text : { compactText, prettyText }) {
            const PropertyTree  backTree = parse(text);
            const auto&         back     = backTree.getList().at(0).getScalar();
            ASSERT_TRUE(back.isDouble()) << text;
            EXPECT_EQ(back.toDouble(), c.value) << text;
            EXPECT_EQ(std::signbit(back.toDouble()), std::signbit(c.value)) << text;
        }
    }
}

TEST(JsonWrite, NonFiniteDoublesFail)
{
    for (double v : { std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() }) {
        PropertyTree t;
        t["ok"] = S(1);
        t["v"].append(S(v));
        for (bool prettyForm : { false, true }) {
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
    EXPECT_EQ(pretty(t), "{\n"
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
    std::ostringstream direct;
    PropertyTree::printReadableJson(direct, t);
    EXPECT_EQ(direct.str(), pretty(t));

    EXPECT_EQ(pretty(PropertyTree(PropertyTreeMap{})), "{}\n");
    EXPECT_EQ(pretty(parse("[1, [2]]")), "[\n    1, \n    [2]\n]\n");
    EXPECT_EQ(pretty(parse(R"({"k\t\\\"": "\u001f\u00e9"})")), "{\"k\\u0009\\\\\\\"\": \"\\u001f\xC3\xA9\"}\n");

    // Ten list items keep the map on one line; eleven do not.
    EXPECT_EQ(pretty(parse(R"({"l": [1,2,3,4,5,6,7,8,9,10]})")), "{\"l\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}\n");
    EXPECT_EQ(pretty(parse(R"({"l": [1,2,3,4,5,6,7,8,9,10,11]})")),
              "{\n    \"l\": \n        [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n}\n");
}

TEST(JsonWrite, DebugForm)
{
    const PropertyTree t = parse(R"({"scale": 1.5, "size": {"h": 2, "w": 3}, "tags": ["wall", "stone"], "spare": null})");
    EXPECT_EQ(debugForm(t), "{\n"
                            "  scale: 1.500000f, \n"
                            "  size: \n"
                            "    {h: 2, w: 3}, \n"
                            "  spare: NULL, \n"
                            "  tags: \n"
                            "    ['wall', 'stone']\n"
                            "}\n");
    EXPECT_EQ(PropertyTreeScalar(1e20).dump(), "100000000000000000000.000000f");
    EXPECT_EQ(PropertyTreeScalar("a\"b").dump(), "'a\"b'");
    EXPECT_EQ(PropertyTreeScalar().dump(), "null");
    EXPECT_EQ(PropertyTreeScalar(-3).dump(), "-3");
}

TEST(JsonRoundTrip, BothFormsReadBackEqual)
{
    const PropertyTree t = parse(R"({"a": [1, -2.5, 1e300, "s\u0000t", {"b": [[], {}], "c": true}], "d": {"e": 0.1},
        "big": 9223372036854775807, "l": [1,2,3,4,5,6,7,8,9,10,11,12], "n": null, "u": "\u00e9\n"})");
    EXPECT_EQ(parse(compact(t)), t);
    EXPECT_EQ(parse(pretty(t)), t);
    EXPECT_EQ(compact(parse(compact(t))), compact(t));
}
