/*
 * Checks list splitting and the command-line parser. Most parser cases are table rows that run
 * through a parser with two single-value options and one multi-value option, comparing the return
 * value, the exact error text and the stored values. The rows pin two kinds of failure: a
 * malformed key stops parsing before anything is stored, while errors about option values and
 * unknown names are gathered and reported together. The remaining tests cover the argv form,
 * doubly declared options, the help text and the search for a help request.
 */
#include "AbstractCommandLine.hpp"
#include "StringUtils.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace Kestrum;

namespace {

// Builds the parser shared by several tests: input and logging-level take one value, tasks takes a
// list. By default nothing is required.
AbstractCommandLine makeToolLine(std::set<std::string> required = {})
{
    AbstractCommandLine line({"input", "logging-level"}, {"tasks"});
    line.markRequired(std::move(required));
    return line;
}

}

TEST(SplitLine, CutsTrimsAndDropsEmpties)
{
    struct Case {
        std::string              text;
        bool                     skipEmpty;
        std::vector<std::string> parts;
    };
    // Trimming comes before the check for empty parts, so " , " gives two empty parts or none,
    // depending on skipEmpty.
    const std::vector<Case> cases{
        {"a, b,,c ", true, {"a", "b", "c"}},
        {"a, b,,c ", false, {"a", "b", "", "c"}},
        {"", false, {}},
        {" , ", true, {}},
        {" , ", false, {"", ""}},
        {"a,", false, {"a"}},
        {",a", false, {"", "a"}},
        {"\t\n\v\f\r x \r", true, {"x"}},
        // bytes of 0x80 and above are text, never blanks
        {"\xC2\xA0"
         "a\xC2\xA0",
            true,
            {"\xC2\xA0"
             "a\xC2\xA0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLine(c.text, ',', c.skipEmpty), c.parts) << "text: '" << c.text << "'";
}

TEST(AbstractCommandLine, ParsesCases)
{
    struct Case {
        const char*                        name;
        std::vector<std::string>           args;
        std::set<std::string>              required;
        bool                               ok;
        std::string                        errors;
        std::map<std::string, std::string> singles;
        std::vector<std::string>           tasks;
    };
    // Errors are compared as whole text, so wording, order and line ends all count. A required
    // option given as " , " yields two messages: one for the empty value and one because it still
    // counts as missing. The row with x before -z expects only the message about x, and no
    // complaint about the missing tasks.
    const std::vector<Case> cases{
        {"single and multi", {"--input", "a.json", "--tasks", "load,save"}, {}, true, "", {{"input", "a.json"}},
            {"load", "save"}},
        {"odd count", {"--input"}, {}, false, "Arguments count should be even. Argument '--input' provided without option key.\n",
            {}, {}},
        {"odd count stores nothing", {"--input", "a", "--tasks"}, {}, false,
            "Arguments count should be even. Argument '--tasks' provided without option key.\n", {}, {}},
        {"no dash", {"input", "a.json"}, {}, false, "Argument 'input' provided without option key.\n", {}, {}},
        {"empty key", {"", "a.json"}, {}, false, "Argument '' provided without option key.\n", {}, {}},
        {"one dash", {"-input", "a.json"}, {}, false, "Argument '-input' must start with '--'.\n", {}, {}},
        {"lone dash", {"-", "a.json"}, {}, false, "Argument '-' must start with '--'.\n", {}, {}},
        {"key error stops at once", {"--input", "a", "x", "y", "-z", "w"}, {"tasks"}, false,
            "Argument 'x' provided without option key.\n", {}, {}},
        {"several values", {"--input", "a,b"}, {}, false, "Option 'input' should not have several comma-separated values.\n", {},
            {}},
        {"one part stored unchanged", {"--input", "a, "}, {}, true, "", {{"input", "a, "}}, {}},
        {"value may begin with dashes", {"--input", "--tasks"}, {}, true, "", {{"input", "--tasks"}}, {}},
        {"last value wins", {"--input", "a", "--input", "b"}, {}, true, "", {{"input", "b"}}, {}},
        {"blank comma blank, required", {"--tasks", " , "}, {"tasks"}, false,
            "Option 'tasks' is required and must not be empty.\nOption 'tasks' is required.\n", {}, {}},
        {"blank comma blank, optional", {"--tasks", " , "}, {}, true, "", {}, {}},
        {"empty required single", {"--input", ""}, {"input"}, false,
            "Option 'input' is required and must not be empty.\nOption 'input' is required.\n", {}, {}},
        {"blank required single is kept", {"--input", " "}, {"input"}, true, "", {{"input", " "}}, {}},
        {"unknown still stores the rest", {"--bogus", "1", "--input", "a.json"}, {}, false, "Unknown parameter 'bogus'\n",
            {{"input", "a.json"}}, {}},
        {"map errors all reported in name order", {"--zz", "1", "--input", "a,b", "--aa", "2"}, {"tasks"}, false,
            "Unknown parameter 'aa'\nOption 'input' should not have several comma-separated values.\nUnknown parameter "
            "'zz'\nOption 'tasks' is required.\n",
            {}, {}},
        {"missing required in name order", {}, {"tasks", "input"}, false,
            "Option 'input' is required.\nOption 'tasks' is required.\n", {}, {}},
        {"nothing given, nothing required", {}, {}, true, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parser for each row keeps stored values and required names from leaking into the
        // next.
        auto               line = makeToolLine(c.required);
        std::ostringstream errors;
        EXPECT_EQ(line.parseArgs(errors, c.args), c.ok);
        EXPECT_EQ(errors.str(), c.errors);
        // Options absent from the row's expected singles must return the fallback, so a value
        // stored by mistake also fails the row.
        for (const char* name : {"input", "logging-level"}) {
            auto it = c.singles.find(name);
            EXPECT_EQ(line.getArg(name, "<none>"), it == c.singles.end() ? "<none>" : it->second) << name;
        }
        EXPECT_EQ(line.getMultiArg("tasks"), c.tasks);
    }
}

TEST(AbstractCommandLine, ArgvSkipsProgramAndDefaultsApply)
{
    auto               line = makeToolLine({"input"});
    // The strings are named, non-const variables because argv needs writable char pointers that
    // stay valid during the call.
    std::string        prog = "tool", k1 = "--input", v1 = "a.json", k2 = "--tasks", v2 = "load,save";
    char*              argv[] = {prog.data(), k1.data(), v1.data(), k2.data(), v2.data()};
    std::ostringstream errors;
    ASSERT_TRUE(line.parseArgs(errors, 5, argv));
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(line.getArg("input", "x"), "a.json");
    // Undeclared names are no error for the getters: the single form gives back the default and
    // the list form is empty.
    EXPECT_EQ(line.getArg("output", "x"), "x");
    EXPECT_EQ(line.getMultiArg("tasks"), (std::vector<std::string>{"load", "save"}));
    EXPECT_TRUE(line.getMultiArg("other").empty());
}

TEST(AbstractCommandLine, OptionDeclaredTwiceIsReported)
{
    // The name both stands in each list on purpose. The parse must fail and store nothing for it,
    // yet the unrelated input is still kept.
    AbstractCommandLine line({"both", "input"}, {"both"});
    std::ostringstream  errors;
    // This overload takes pairs that are already matched up, so the keys come without dashes.
    EXPECT_FALSE(line.parseArgs(errors, std::map<std::string, std::string>{{"both", "1"}, {"input", "x"}}));
    EXPECT_EQ(errors.str(), "Command line option declared both as single-val and multi-val: 'both'\n");
    EXPECT_EQ(line.getArg("both", "none"), "none");
    EXPECT_TRUE(line.getMultiArg("both").empty());
    EXPECT_EQ(line.getArg("input", ""), "x");
}

TEST(AbstractCommandLine, HelpText)
{
    auto line = makeToolLine({"input", "tasks"});
    // The expected text marks input and tasks, the two names passed as required, and leaves
    // logging-level unmarked.
    EXPECT_EQ(line.getHelp(),
        " --option1 value1 [--option2 value2 ] ... , possible options:\n"
        "--input value (REQUIRED)\n"
        "--logging-level value\n"
        "--tasks value1[,value2...] (multiple values) (REQUIRED)\n");

    // With no options declared, only the usage line remains.
    EXPECT_EQ(AbstractCommandLine({}, {}).getHelp(), " --option1 value1 [--option2 value2 ] ... , possible options:\n");
}

// "--help" asks for help only where a key stands; as an option's value it is that value.
TEST(AbstractCommandLine, HelpOnlyInAKeyPlace)
{
    // Keys stand at even positions counted from zero: in "--input a --help" the request is at
    // index 2 and counts, while in "--input --help" it is at index 1 and is a value. An odd number
    // of arguments does not hide the request.
    const struct {
        std::vector<std::string> args;
        bool                     help;
    } cases[] = {
        {{"--help"}, true},
        {{"--help", "--input", "a"}, true},
        {{"--input", "a", "--help"}, true},
        {{"--input", "a", "--help", "x"}, true},
        {{"--input", "--help"}, false},
        {{"--input", "--help", "--tasks", "load"}, false},
        {{"--tasks", "load", "--input", "--help"}, false},
        {{"--input", "a", "--tasks", "--help"}, false},
        {{"-help"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // Joins the arguments so that a failed row shows its command line.
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        EXPECT_EQ(AbstractCommandLine::asksForHelp(c.args), c.help) << line;
    }

    // The value is stored as given.
    auto               line = makeToolLine();
    std::ostringstream errors;
    ASSERT_TRUE(line.parseArgs(errors, std::vector<std::string>{"--input", "--help"}));
    EXPECT_EQ(line.getArg("input", ""), "--help");
}
