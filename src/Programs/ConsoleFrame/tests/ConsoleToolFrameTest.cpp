/*
 * Pins down how the console tools read a command line, run a list of tasks and refuse outputs that
 * would overwrite inputs. The parsing tests build a ToolCommandLine from sampleOptions, send
 * arguments through the parse helper and check the exit code and both captured streams; an empty
 * exit code means the tool goes on. The task list test drives runTaskList with a callback that
 * records the names it is called with. The last two tests feed tables of path uses to
 * refuseOutputsOverInputs and compare its messages word for word, so a changed wording fails here
 * too.
 */
#include "ConsoleToolFrame.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Zarovia::Console;

namespace {

// "tasks" is listed twice on purpose: as an option that takes several values and as one that must
// be given. The task names only feed the printed list; parsing does not check against them, which
// is why other tests can pass "--tasks A".
ToolOptions sampleOptions()
{
    return {.singleValue = {"input", "logging-level", "seed", "verbose"},
        .multiValue      = {"tasks"},
        .required        = {"tasks"},
        .usageHeading    = "Map utils invocation failed, correct usage is:\n",
        .taskNames       = {"LoadZR", "SaveZR"}};
}

// Has to follow taskNames in sampleOptions, in the same order. It closes the help text on either
// stream.
const std::string g_sampleTasks = "Tasks for --tasks:\n  LoadZR\n  SaveZR\n";

// An empty exit means the command line was accepted; a value is the code the tool should end with.
struct Parsed {
    std::optional<int> exit;
    std::string        out;
    std::string        err;
};

Parsed parse(ToolCommandLine& line, std::vector<std::string> args)
{
    // Fresh streams for each call keep the text of one parse out of the checks of the next.
    std::ostringstream out, err;
    Parsed             result;
    result.exit = line.parse(args, out, err);
    result.out  = out.str();
    result.err  = err.str();
    return result;
}

}

TEST(ConsoleToolFrame, FailedParseWritesParserLineHeadingAndHelp)
{
    ToolCommandLine line(sampleOptions());
    const auto      r = parse(line, {});
    ASSERT_EQ(r.exit, 1);
    // rfind with position 0 can match only at the very start, so a result of 0 means the error
    // text begins with these two lines, the parser's own line before the heading.
    EXPECT_EQ(r.err.rfind("Option 'tasks' is required.\nMap utils invocation failed, correct usage is:\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("possible options"), std::string::npos);
    EXPECT_TRUE(r.err.ends_with("(REQUIRED)\n" + g_sampleTasks)) << r.err;

    // In turn: an option without its value, a word without dashes, an unknown option beside a
    // valid one, and two values ("a,b") for an option that takes one.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--tasks"}, {"tasks", "LoadZR"}, {"--tasks", "LoadZR", "--nope", "1"}, {"--tasks", "A", "--input", "a,b"}}) {
        ToolCommandLine again(sampleOptions());
        EXPECT_EQ(parse(again, bad).exit, 1) << bad.size();
    }
}

TEST(ConsoleToolFrame, HelpPrintsOptionsAndEndsWithZero)
{
    // The first and third command lines lack the required "--tasks", and the third also has a
    // stray "x". Help still wins over both errors and ends with 0, on the output stream.
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>>{{"--help"}, {"--tasks", "LoadZR", "--help"}, {"--input", "a", "--help", "x"}}) {
        ToolCommandLine line(sampleOptions());
        const auto      r = parse(line, args);
        EXPECT_EQ(r.exit, 0) << args.size();
        EXPECT_TRUE(r.out.ends_with("--tasks value1[,value2...] (multiple values) (REQUIRED)\n" + g_sampleTasks)) << r.out;
        EXPECT_TRUE(r.err.empty());
    }

    // A tool without tasks lists none.
    ToolCommandLine plain(
        {.singleValue = {"input"}, .multiValue = {}, .required = {}, .usageHeading = "Usage:\n", .taskNames = {}});
    // The text stops right after the last option, so not even an empty task heading may follow.
    EXPECT_TRUE(parse(plain, {"--help"}).out.ends_with("--input value\n"));

    // As an option's value "--help" is that value, and the tool goes on.
    ToolCommandLine line(sampleOptions());
    const auto      r = parse(line, {"--input", "--help", "--tasks", "LoadZR"});
    EXPECT_EQ(r.exit, std::nullopt);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(line.getText("input"), "--help");
}

TEST(ConsoleToolFrame, ValueReaders)
{
    ToolCommandLine line(sampleOptions());
    // ASSERT_FALSE on the optional checks that there is no exit code at all; an exit code of 0
    // would fail it as well.
    ASSERT_FALSE(parse(line, {"--tasks", " A,, B ,A", "--verbose", "true", "--seed", "-12", "--input", "dir/a.h3m,"}).exit);
    // " A,, B ,A" is cut at the commas, each piece is trimmed and the empty one is dropped. Order
    // and the repeated "A" stay, because a task named twice runs twice.
    EXPECT_EQ(line.getList("tasks"), (std::vector<std::string>{"A", "B", "A"}));
    // The word "true" reads as false, so passing it does not switch an option on.
    EXPECT_FALSE(line.getBool("verbose"));
    // The fallback of 0 differs from the given value, so -12 can only come from the command line.
    EXPECT_EQ(line.getSigned("seed", 0), -12);
    EXPECT_EQ(line.getUnsigned("logging-level", 4), 4u); // absent: the tool's default
    // The trailing comma stays part of the path, although "a,b" for the same option fails the
    // parse in the first test.
    EXPECT_EQ(line.getPath("input"), std::filesystem::path("dir/a.h3m,"));
    // A name that is not among the options gives an empty text instead of an exception.
    EXPECT_EQ(line.getText("missing"), "");

    struct Case {
        std::string text;
        bool        ok;
        uint64_t    value;
    };
    // The largest accepted number is 2^64 - 1; one more must be refused and not wrap round to 0.
    // Likewise "-1" must not turn into the largest value, nor "12abc" be read as 12. A leading
    // space or plus sign is allowed.
    for (const auto& c : std::vector<Case>{{"7", true, 7}, {" 18446744073709551615", true, UINT64_MAX}, {"+3", true, 3},
             {"18446744073709551616", false, 0}, {"abc", false, 0}, {"12abc", false, 0}, {"-1", false, 0}}) {
        ToolCommandLine numbers(sampleOptions());
        // The parse accepts "abc" too: a number is checked only when a reader such as getUnsigned
        // asks for it.
        ASSERT_FALSE(parse(numbers, {"--tasks", "A", "--logging-level", c.text}).exit);
        if (c.ok) {
            EXPECT_EQ(numbers.getUnsigned("logging-level", 4), c.value) << c.text;
        } else {
            try {
                numbers.getUnsigned("logging-level", 4);
                // Reached only when the bad text was read without an exception.
                ADD_FAILURE() << c.text;
            } catch (const UsageError& e) {
                EXPECT_NE(std::string(e.what()).find("'logging-level'"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(ConsoleToolFrame, TaskListPolicies)
{
    // Stands for a failure that is counted but not printed. It derives from std::runtime_error
    // like the ordinary failure, so only isSilentFailure can tell them apart; the pointer form of
    // dynamic_cast gives null for other types instead of throwing.
    struct Silent : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    std::vector<std::string> ran;
    TaskList                 list{
                        .names = {"A", "Trip", "Fail"},
                        .run =
            [&](const std::string& n) {
                // Recorded before the throw, so the list also shows the tasks that failed.
                ran.push_back(n);
                if (n == "Fail")
                    throw std::runtime_error("task failed");
                if (n == "Trip")
                    throw Silent("round trip");
            },
                        .isSilentFailure    = [](const std::exception& e) { return dynamic_cast<const Silent*>(&e) != nullptr; },
                        .stopAtFirstFailure = false,
    };

    std::ostringstream err;
    // Without stopAtFirstFailure the run goes on past both failures and reaches the second "A".
    // Only the message of "Fail" is printed, while "Trip" just raises its counter.
    auto               outcome = runTaskList({"A", "Trip", "Fail", "A"}, list, err);
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "Trip", "Fail", "A"}));
    EXPECT_EQ(err.str(), "task failed\n");
    EXPECT_EQ(outcome.silentFailures, 1);
    EXPECT_EQ(outcome.reportedFailures, 1);
    EXPECT_FALSE(outcome.succeeded());

    ran.clear();
    // The next check compares the whole text, so the earlier message has to go first.
    err.str("");
    list.stopAtFirstFailure = true;
    // An unknown name is noticed only at its turn: the first "A" has already run, the last one no
    // longer does.
    outcome                 = runTaskList({"A", "lower", "A"}, list, err);
    EXPECT_TRUE(outcome.unknownTask);
    EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
    EXPECT_EQ(err.str(), "Unknown task: lower\nTasks for --tasks:\n  A\n  Trip\n  Fail\n");

    ran.clear();
    outcome = runTaskList({"Fail", "A"}, list, err);
    EXPECT_EQ(ran, (std::vector<std::string>{"Fail"}));
}

// An output is refused when it is an input by any spelling or link; a path the run wrote before it
// reads it back is its own, and unset paths take no part.
TEST(ConsoleToolFrame, OutputsOverInputsAreRefused)
{
    namespace fs = std::filesystem;
    Zarovia::Testing::TempDir tmp;
    const fs::path            dir = tmp.path();
    // "sub" has to exist so that "sub/../map.h3m" can be followed on disk.
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "folder");
    for (const char* name : {"map.h3m", "other.h3m"})
        std::ofstream(dir / name) << name;
    fs::create_symlink(dir / "map.h3m", dir / "link.h3m");
    // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
    // would miss it; the files themselves must be compared.
    fs::create_hard_link(dir / "map.h3m", dir / "hard.h3m");

    const fs::path map = dir / "map.h3m";
    // The uses stand in the order of the run, and the flag is true for a write. The message adds
    // "is" and the input's path only when the two spellings differ, so the first case has none. A
    // folder inside an input folder ("folder/sub" under "folder") is accepted, because only the
    // same place counts, not containment.
    struct {
        std::vector<PathUse> uses;
        std::string          err; // empty: not refused
    } const cases[] = {
        {{{"--input-h3m", map, false}, {"--output-zrMap", map, true}},
            "Output '--output-zrMap' names the same file as input '--input-h3m': " + map.string() + "\n"},
        // A file the run wrote before it reads it is its own.
        {{{"--output-zrMap", map, true}, {"--output-h3m", dir / "other.h3m", true}, {"--input-h3m", dir / "other.h3m", false}},
            ""},
        {{{"--input", dir / "sub/../map.h3m", false}, {"--output-png-surface", dir / "./map.h3m", true}},
            "Output '--output-png-surface' names the same file as input '--input': " + (dir / "./map.h3m").string() + " is "
                + (dir / "sub/../map.h3m").string() + "\n"},
        {{{"--input", map, false}, {"--output-png-surface", dir / "link.h3m", true}},
            "Output '--output-png-surface' names the same file as input '--input': " + (dir / "link.h3m").string() + " is "
                + map.string() + "\n"},
        {{{"--input", map, false}, {"--output", dir / "hard.h3m", true}},
            "Output '--output' names the same file as input '--input': " + (dir / "hard.h3m").string() + " is " + map.string()
                + "\n"},
        // A folder not yet made, spelled with a trailing separator.
        {{{"--input-folder", dir / "new", false}, {"--output-folder", dir / "new/", true}},
            "Output '--output-folder' names the same file as input '--input-folder': " + (dir / "new/").string() + " is "
                + (dir / "new").string() + "\n"},
        {{{"--heroesRoot", dir / "folder", false}, {"--archiveExtractRoot", dir / "folder/sub", true}}, ""},
        {{{"--input", map, false}, {"--output", dir / "other.h3m", true}, {"--output-two", fs::path(), true}}, ""},
        {{{"--input", fs::path(), false}, {"--output", fs::path(), true}}, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        // The empty first argument means no inputs named on the command line, so here the order of
        // the uses alone decides. The returned flag and the message must agree.
        EXPECT_EQ(refuseOutputsOverInputs({}, c.uses, err), !c.err.empty()) << c.uses.back().option;
        EXPECT_EQ(err.str(), c.err);
    }
}

// An input the command line names counts whether or not the tasks read it, also when they read it
// only after a write; a named input the tasks write to under its own option is the run's place. A
// derived file is named as what it is and the option it comes from.
TEST(ConsoleToolFrame, NamedInputsAreNeverWrittenOver)
{
    namespace fs = std::filesystem;
    Zarovia::Testing::TempDir tmp;
    const fs::path            dir  = tmp.path();
    const fs::path            json = dir / "a.json", map = dir / "a.h3m";
    // Handed to every case as an input named on the command line, whether or not the uses of that
    // case mention it.
    const PathUse             named{"--input-zrMap", json, false, {}};
    // Nothing is created in the folder, so "sub/../a.json" has to match "a.json" by its path
    // alone. The second case writes before it reads, which the test above accepts; it is refused
    // here because the input is named. The last case passes since "a.h3m.json" is not "a.json".
    struct {
        std::vector<PathUse> uses;
        std::string          err; // empty: not refused
    } const cases[] = {
        {{{"--input-h3m", map, false, {}}, {"--output-h3m", json, true, "JSON dump"}},
            "The JSON dump of '--output-h3m' names the same file as input '--input-zrMap': " + json.string() + "\n"},
        {{{"--output-zrMap", dir / "sub/../a.json", true, {}}, {"--input-zrMap", json, false, {}}},
            "Output '--output-zrMap' names the same file as input '--input-zrMap': " + (dir / "sub/../a.json").string() + " is "
                + json.string() + "\n"},
        // H3MRoundTripZR copies the native map it wrote to the input native map path.
        {{{"--input-h3m", map, false, {}}, {"--input-zrMap", json, true, {}}, {"--input-zrMap", json, false, {}}}, ""},
        {{{"--input-h3m", map, false, {}}, {"--output-h3m", dir / "a.h3m.json", true, "JSON dump"}}, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(refuseOutputsOverInputs({named}, c.uses, err), !c.err.empty()) << c.uses.back().option;
        EXPECT_EQ(err.str(), c.err);
    }
}
