#include "ContentDatabase.hpp"
#include "InstallFixtures.hpp"
#include "LegacyMapBytes.hpp"
#include "Legacy/LegacyMapBuilders.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3CCampaignFixtures.hpp"
#include "Legacy/LegacyText.hpp"
#include "GzipMembers.hpp"
#include "ToolProcess.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QImage>

#include <algorithm>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A shipped template of four zones on the shipped sod_base, for two players on a 72 by 72 map.
const std::string g_template = std::string(ZR_TEMPLATES_DIR) + "/2sm2a.json";

std::string writeSettings(const TempDir& tmp)
{
    const auto path = tmp / "settings.json";
    writeText(path,
        R"({"players": {"sod.player.red": {"enabled": true, "team": 0}, "sod.player.blue": {"enabled": true, "team": 1}},)"
        R"( "mapSize": 72})");
    return path.string();
}

ToolResult convertTool(const TempDir& tmp, const std::vector<std::string>& args)
{
    return runTool(ZR_MAP_CONVERT_TOOL, args, tmp / "home");
}

ToolResult generateTool(const TempDir& tmp, const std::vector<std::string>& args)
{
    return runTool(ZR_MAP_GENERATE_TOOL, args, tmp / "home");
}

// The template generated with seed 42 into <dir>/map.json and <dir>/map.h3m.
ToolResult generateMap(const TempDir& tmp, const fs::path& dir, std::vector<std::string> extra = {})
{
    fs::create_directories(dir);
    std::vector<std::string> args{"--input-zrTpl", g_template, "--rng-settings-file", writeSettings(tmp), "--seed", "42",
        "--output-zrMap", (dir / "map.json").string(), "--output-h3m", (dir / "map.h3m").string(), "--tasks",
        "ZRTplToZRMap,SaveH3M"};
    args.insert(args.end(), extra.begin(), extra.end());
    return generateTool(tmp, args);
}

bool hasLine(const ToolResult& result, const std::string& line)
{
    const auto lines = result.errLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The JSON files of a folder whose bytes are not UTF-8.
std::vector<std::string> jsonFilesNotUtf8(const fs::path& folder)
{
    std::vector<std::string> bad;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".json" && !Zarovia::isUtf8Text(readFile(entry.path())))
            bad.push_back(entry.path().string());
    return bad;
}

std::string scalarText(const Kestrum::PropertyTree& node)
{
    return node.getScalar().toString();
}

}

TEST(MapTools, BadCommandLinesEndBeforeTheCoreStarts)
{
    struct {
        const char*              tool;
        std::vector<std::string> args;
        std::string              firstLine;
    } const cases[] = {
        {ZR_MAP_CONVERT_TOOL, {}, "Option 'tasks' is required."},
        {ZR_MAP_GENERATE_TOOL, {}, "Option 'tasks' is required."},
        {ZR_MAP_CONVERT_TOOL, {"--tasks", "LoadH3M", "--input-bogus", "x"}, "Unknown parameter 'input-bogus'"},
        {ZR_MAP_CONVERT_TOOL, {"--tasks"}, "Arguments count should be even. Argument '--tasks' provided without option key."},
        {ZR_MAP_GENERATE_TOOL, {"--tasks", "ZRTplToZRMap", "--tile-filter", "a,b"},
            "Option 'tile-filter' should not have several comma-separated values."},
        {ZR_MAP_CONVERT_TOOL, {"--tasks", "LoadH3M", "--logging-level", "four"},
            "Option 'logging-level' expects an unsigned number, got 'four'."},
        {ZR_MAP_CONVERT_TOOL, {"--tasks", "LoadH3M", "--logging-level", "9"},
            "Option 'logging-level' expects a level from 0 to 7, got '9'."},
        {ZR_MAP_GENERATE_TOOL, {"--tasks", "ZRTplToZRMap", "--seed", "42x"},
            "Option 'seed' expects an unsigned number, got '42x'."},
        {ZR_MAP_GENERATE_TOOL, {"--tasks", "ZRTplToZRMap", "--seed", "18446744073709551616"},
            "Option 'seed' does not fit an unsigned number: '18446744073709551616'."},
        {ZR_MAP_GENERATE_TOOL, {"--tasks", "ZRTplToZRMap", "--heat-stop-after", "hot"},
            "Option 'heat-stop-after' expects a signed number, got 'hot'."},
        {ZR_MAP_GENERATE_TOOL, {"--tasks", "ZRTplToZRMap", "--heat-stop-after", "3000000000"},
            "Option 'heat-stop-after' does not fit a 32-bit signed number: '3000000000'."},
    };
    for (const auto& c : cases) {
        TempDir    tmp;
        const auto result = runTool(c.tool, c.args, tmp / "home");
        SCOPED_TRACE(result.err);
        const auto err = result.errLines();
        EXPECT_EQ(result.exitCode, 1);
        ASSERT_GE(err.size(), 3u);
        EXPECT_EQ(err[0], c.firstLine);
        EXPECT_EQ(err[1], "Map utils invocation failed, correct usage is:");
        // The options, then the tasks.
        EXPECT_THAT(result.err, HasSubstr("--tasks value1[,value2...] (multiple values) (REQUIRED)\nTasks for --tasks:\n"));
        EXPECT_FALSE(ToolResult::listedTasks(result.err).empty());
        EXPECT_EQ(err.back(), "  H3MRoundTripZR");
        EXPECT_FALSE(hasLogFile(tmp / "home"));
    }

    TempDir tmp;
    for (const char* tool : {ZR_MAP_CONVERT_TOOL, ZR_MAP_GENERATE_TOOL}) {
        const auto help = runTool(tool, {"--help"}, tmp / "home");
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_THAT(help.out, HasSubstr("--logging-level value\n"));
        EXPECT_THAT(help.out, HasSubstr("--tasks value1[,value2...] (multiple values) (REQUIRED)\nTasks for --tasks:\n"));
        const auto listed = ToolResult::listedTasks(help.out);
        for (const char* name : {"LoadH3M", "SaveZR", "ZRTplToZRMap", "H3MRoundTripZR"})
            EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
        EXPECT_EQ(std::find(listed.begin(), listed.end(), "Invalid"), listed.end());
    }
    EXPECT_FALSE(hasLogFile(tmp / "home"));

    // As an option's value "--help" is a file name like any other.
    const auto named = runTool(ZR_MAP_CONVERT_TOOL, {"--input-h3m", "--help", "--tasks", "LoadH3M"}, tmp / "home");
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_THAT(named.out, Not(HasSubstr("possible options")));
    EXPECT_THAT(named.err, HasSubstr("Path '--help' is not exist!"));
}

TEST(MapConvertTool, SingleModeReportsEveryTaskAndClassifiesTheRun)
{
    TempDir tmp;
    // A task without its path is refused by the option before the core starts; there is no summary.
    const auto missing = convertTool(tmp, {"--tasks", "LoadH3M", "--logging-level", "6"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "LoadH3M needs --input-h3m\n");
    EXPECT_FALSE(hasLogFile(tmp / "home"));

    // A failing task does not stop the next one; an unknown name ends the tool at once.
    writeText(tmp / "broken.h3m", "not a map");
    const auto both = convertTool(tmp,
        {"--input-h3m", (tmp / "broken.h3m").string(), "--output-zrMap", (tmp / "out.json").string(), "--tasks",
            "LoadH3M,,SaveZR,Nope,SaveZR"});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_THAT(both.err, HasSubstr("Exception thrown during execution of task '"));
    EXPECT_TRUE(hasLine(both, "Unknown task: Nope"));
    EXPECT_EQ(
        ToolResult::listedTasks(both.err), ToolResult::listedTasks(runTool(ZR_MAP_CONVERT_TOOL, {"--help"}, tmp / "home").out));
    const auto err = both.errLines();
    EXPECT_EQ(std::count(err.begin(), err.end(),
                  "Exception thrown during execution of task 'SaveZR': No map is loaded: the last task that loaded one failed"),
        1);
    EXPECT_FALSE(fs::exists(tmp / "out.json"));

    // Round trips need the dumps; "yes" is not "1".
    const auto noDump = convertTool(tmp,
        {"--input-h3m", (tmp / "x.h3m").string(), "--output-h3m", (tmp / "y.h3m").string(), "--dump-uncompressed", "yes",
            "--tasks", "H3MRoundTripJson"});
    EXPECT_EQ(noDump.exitCode, 1);
    EXPECT_TRUE(hasLine(noDump, "H3MRoundTripJson needs --dump-uncompressed 1")) << noDump.err;
}

TEST(MapGenerateTool, GeneratesTheNativeAndLegacyMapsReproducibly)
{
    TempDir    tmp;
    const auto first = generateMap(tmp, tmp / "one");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(fs::is_regular_file(tmp / "one/map.json"));
    ASSERT_TRUE(fs::is_regular_file(tmp / "one/map.h3m"));
    EXPECT_THAT(first.err, HasSubstr("Read: " + (tmp / "settings.json").string()));

    const auto second = generateMap(tmp, tmp / "two");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(readFile(tmp / "one/map.json"), readFile(tmp / "two/map.json"));
    EXPECT_EQ(readFile(tmp / "one/map.h3m"), readFile(tmp / "two/map.h3m"));

    const auto other = generateMap(tmp, tmp / "three", {"--seed", "3"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(readFile(tmp / "one/map.json"), readFile(tmp / "three/map.json"));

    // The generated h3m converts back to a native map.
    const auto load = convertTool(tmp,
        {"--input-h3m", (tmp / "one/map.h3m").string(), "--output-zrMap", (tmp / "back.json").string(), "--tasks", "H3MToZRMap"});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "back.json"));
}

TEST(MapGenerateTool, StagesAndFailuresStopTheTaskChain)
{
    TempDir tmp;
    // A stage name is exact: written in lower case it fails the generation.
    const auto lower = generateMap(tmp, tmp / "lower", {"--stage-stop-after", "heatmap"});
    EXPECT_EQ(lower.exitCode, 1);
    EXPECT_THAT(lower.err, HasSubstr("Invalid stage name provided:heatmap"));
    EXPECT_FALSE(fs::exists(tmp / "lower/map.h3m"));

    const auto partial = generateTool(tmp,
        {"--input-zrTpl", g_template, "--seed", "42", "--stage-stop-after", "HeatMap", "--output-zrMap",
            (tmp / "partial.json").string(), "--tasks", "ZRTplToZRMap"});
    EXPECT_EQ(partial.exitCode, 0) << partial.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "partial.json"));

    // Without the native output path nothing is generated and the legacy map is not written.
    const auto noOutput = generateTool(
        tmp, {"--input-zrTpl", g_template, "--output-h3m", (tmp / "lost.h3m").string(), "--tasks", "ZRTplToZRMap,SaveH3M"});
    EXPECT_EQ(noOutput.exitCode, 1);
    EXPECT_EQ(noOutput.err, "ZRTplToZRMap needs --output-zrMap\n");
    EXPECT_FALSE(fs::exists(tmp / "lost.h3m"));

    // An unknown name ends the chain after the tasks before it.
    const auto unknown = generateTool(tmp,
        {"--input-zrTpl", g_template, "--output-zrMap", (tmp / "kept.json").string(), "--tasks", "ZRTplToZRMap,zrtpltozrmap"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(hasLine(unknown, "Unknown task: zrtpltozrmap"));
    EXPECT_FALSE(ToolResult::listedTasks(unknown.err).empty());
    EXPECT_TRUE(fs::is_regular_file(tmp / "kept.json"));

    const auto noInput = generateTool(tmp, {"--tasks", "LoadZR"});
    EXPECT_EQ(noInput.exitCode, 1);
    EXPECT_EQ(noInput.err, "LoadZR needs the input native map, which this tool has no option for\n");
}

// Asked for more players than the template has zones for, the generator makes the map and names
// the players left out.
TEST(MapGenerateTool, NamesThePlayersTheTemplateLeavesOut)
{
    TempDir     tmp;
    std::string players;
    for (const char* colour : {"red", "blue", "tan", "green", "orange", "purple", "teal", "pink"})
        players += std::string(players.empty() ? "" : ", ") + "\"sod.player." + colour + "\": {\"enabled\": true}";
    writeText(tmp / "eight.json", "{\"players\": {" + players + "}, \"mapSize\": 72}");
    const auto result = generateTool(tmp,
        {"--input-zrTpl", g_template, "--rng-settings-file", (tmp / "eight.json").string(), "--seed", "42", "--output-zrMap",
            (tmp / "map.json").string(), "--tasks", "ZRTplToZRMap"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err,
        HasSubstr("Players left out, the template has no zone for them: sod.player.green, sod.player.orange, "
                  "sod.player.pink, sod.player.purple, sod.player.tan, sod.player.teal\n"));
    EXPECT_THAT(result.err, HasSubstr("add player: sod.player.blue"));

    // The two players the template has: nothing is left out.
    const auto two = generateMap(tmp, tmp / "two");
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_THAT(two.err, Not(HasSubstr("Players left out")));
}

// What a task list reads, writes and takes from the tasks before it is checked before any task
// runs, and named by the options of the tool.
TEST(MapTools, TaskListsAreCheckedBeforeAnyTaskRuns)
{
    TempDir    tmp;
    const auto out = (tmp / "out.h3m").string();
    const struct {
        const char*              tool;
        std::vector<std::string> args;
        std::string              err;
    } cases[] = {
        {ZR_MAP_CONVERT_TOOL, {"--tasks", "ConvertH3CToFolderList"},
            "ConvertH3CToFolderList needs a campaign, and no task before it loads one: run LoadH3C (--input-h3c) or LoadFolder "
            "(--input-folder) before it\n"},
        {ZR_MAP_CONVERT_TOOL, {"--input-h3c", "c.h3c", "--tasks", "LoadH3C,ConvertH3CToFolderList,SaveFolder"},
            "SaveFolder needs --output-folder\n"},
        {ZR_MAP_CONVERT_TOOL, {"--output-folder", "f", "--tasks", "SaveFolder"},
            "SaveFolder needs a folder list, and no task before it loads one: run ConvertH3CToFolderList (with a campaign "
            "loaded) or LoadFolder (--input-folder) before it\n"},
        {ZR_MAP_CONVERT_TOOL, {"--output-h3m", out, "--tasks", "SaveH3M"},
            "SaveH3M needs a map, and no task before it loads one: run LoadZR (--input-zrMap) or LoadH3M (--input-h3m) before "
            "it\n"},
        {ZR_MAP_CONVERT_TOOL, {"--input-h3m", "m.h3m", "--output-h3m", out, "--tasks", "ConvertH3MToJson,H3MToZRMap"},
            "H3MToZRMap needs --output-zrMap\n"},
        {ZR_MAP_GENERATE_TOOL, {"--input-zrTpl", g_template, "--tasks", "ZRTplToZRMap"}, "ZRTplToZRMap needs --output-zrMap\n"},
        {ZR_MAP_GENERATE_TOOL, {"--output-zrMap", (tmp / "m.json").string(), "--tasks", "ZRTplToZRMap"},
            "ZRTplToZRMap needs --input-zrTpl\n"},
        {ZR_MAP_GENERATE_TOOL, {"--output-h3m", out, "--tasks", "SaveH3M"},
            "SaveH3M needs a map, and no task before it loads one: run LoadZRTpl (--input-zrTpl) before it\n"},
    };
    for (const auto& c : cases) {
        const auto result = runTool(c.tool, c.args, tmp / "home");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(hasLogFile(tmp / "home")) << "the core started for " << c.err;
    }
    EXPECT_FALSE(fs::exists(out));
}

// A save after a failed load writes nothing: the file the user had stays byte for byte.
TEST(MapConvertTool, AFailedLoadLeavesTheOutputFileAsItWas)
{
    TempDir tmp;
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "campaigns/sodpack__Elemental_Conflict.h3c", tmp / "existing.h3c");
    writeText(tmp / "existing.json", R"({"format": "SOD", "name": "mine"})");
    writeText(tmp / "unknown.h3m", "not a map of any format");
    const auto before = snapshot(tmp.path());

    const struct {
        std::vector<std::string> args;
        std::string              line;
    } cases[] = {
        {{"--input-h3c", (fs::path(ZR_TEST_DATA_DIR) / "maps/hota__Gold_Rush.h3m").string(), "--output-h3c",
             (tmp / "existing.h3c").string(), "--tasks", "LoadH3C,SaveH3C"},
            "Exception thrown during execution of task 'SaveH3C': No campaign is loaded: the last task that loaded one failed"},
        {{"--input-h3m", (tmp / "unknown.h3m").string(), "--output-zrMap", (tmp / "existing.json").string(), "--tasks",
             "LoadH3M,SaveZR"},
            "Exception thrown during execution of task 'SaveZR': No map is loaded: the last task that loaded one failed"},
    };
    for (const auto& c : cases) {
        const auto result = runTool(ZR_MAP_CONVERT_TOOL, c.args, tmp / "home");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(hasLine(result, c.line)) << result.err;
        auto after = snapshot(tmp.path());
        std::erase_if(after, [](const auto& file) { return file.first.starts_with("home/"); });
        EXPECT_EQ(after, before) << c.line;
    }
}

TEST(MapConvertTool, BatchModeRunsEveryH3mOfTheTree)
{
    TempDir    tmp;
    const auto made = generateMap(tmp, tmp / "made");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto maps = tmp / "maps";
    fs::create_directories(maps / "sub");
    fs::copy_file(tmp / "made/map.h3m", maps / "a.h3m");
    fs::copy_file(tmp / "made/map.h3m", maps / "sub/b.h3m");
    fs::copy_file(tmp / "made/map.h3m", maps / "CAPS.H3M"); // the extension is exact
    writeText(maps / "broken.h3m", "not a map");
    writeText(maps / "notes.txt", "skipped");

    const auto batch = convertTool(
        tmp, {"--input-folder", maps.string(), "--output-zrMap", (tmp / "out.json").string(), "--tasks", "H3MToZRMap"});
    EXPECT_EQ(batch.exitCode, 1);
    const std::string summary = "Successful runs:\n\"" + (maps / "a.h3m").string() + "\"\n\"" + (maps / "sub/b.h3m").string()
        + "\"\n\nFailed round-trip runs:\n\nFatal error runs:\n\"" + (maps / "broken.h3m").string() + "\"\n";
    ASSERT_GE(batch.err.size(), summary.size()) << batch.err;
    EXPECT_EQ(batch.err.substr(batch.err.size() - summary.size()), summary) << batch.err;
    EXPECT_THAT(batch.err, HasSubstr("Exception thrown during execution of task '"));
    EXPECT_THAT(batch.err, Not(HasSubstr("CAPS")));

    // A folder without maps runs nothing, not even a lookup of the task name.
    fs::create_directories(tmp / "empty");
    const auto none = convertTool(tmp, {"--input-folder", (tmp / "empty").string(), "--tasks", "NotATask"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_THAT(none.err, HasSubstr("Successful runs:\n\nFailed round-trip runs:\n\nFatal error runs:\n"));

    // Two tasks is single mode: the folder only fills the folder path.
    const auto two = convertTool(tmp, {"--input-folder", maps.string(), "--tasks", "LoadH3M,LoadH3M"});
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_THAT(two.err, Not(HasSubstr("Successful runs:")));

    const auto missing = convertTool(tmp, {"--input-folder", (tmp / "nowhere").string(), "--tasks", "LoadH3M"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(hasLine(missing, "Input folder '" + (tmp / "nowhere").string() + "' is not a readable folder")) << missing.err;
}

// A campaign of three generated maps keeps each map through a load and a save, and through its
// folder form and back.
TEST(MapConvertTool, CampaignKeepsEveryScenarioMap)
{
    TempDir                  tmp;
    std::string              head = campaignHead(6);
    std::string              file;
    std::vector<std::string> expected;
    const char*              seeds[] = {"42", "3", "4"};
    for (size_t i = 0; i < std::size(seeds); ++i) {
        const auto dir  = tmp / ("map" + std::to_string(i));
        const auto made = generateMap(tmp, dir, {"--seed", seeds[i]});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string map = readFile(dir / "map.h3m"); // one gzip member
        file += map;
        expected.push_back(gunzip(map));
        ScenarioBytes scenario;
        scenario.filename      = "scenario" + std::to_string(i) + ".h3m";
        scenario.packedMapSize = static_cast<uint32_t>(map.size());
        scenario.preconditions = std::string(1, char(i == 0 ? 0 : 1));
        scenario.cutscenes     = cutscene(1, 2, 3, "Prolog") + cutscene(0);
        scenario.trailing      = trailingBlock(6, std::string("\x02\x01xy", 4));
        head += scenarioBytes(scenario);
    }
    expected.insert(expected.begin(), head);
    writeText(tmp / "camp.h3c", gzip(head) + file);

    const auto saved = convertTool(tmp,
        {"--input-h3c", (tmp / "camp.h3c").string(), "--output-h3c", (tmp / "out.h3c").string(), "--tasks", "LoadH3C,SaveH3C"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(gzipMembers(readFile(tmp / "out.h3c")), expected);

    const auto folder = tmp / "folder";
    const auto out    = convertTool(tmp,
           {"--input-h3c", (tmp / "camp.h3c").string(), "--output-folder", folder.string(), "--tasks",
               "LoadH3C,ConvertH3CToFolderList,SaveFolder"});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(readFile(folder / "scenario1.h3m"), expected[2]);
    const auto back = convertTool(
        tmp, {"--input-folder", folder.string(), "--output-h3c", (tmp / "back.h3c").string(), "--tasks", "LoadFolder,SaveH3C"});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(gzipMembers(readFile(tmp / "back.h3c")), expected);

    // A scenario map of the folder is a plain h3m file.
    const auto load = convertTool(tmp,
        {"--input-h3m", (folder / "scenario2.h3m").string(), "--output-zrMap", (tmp / "s2.json").string(), "--tasks",
            "H3MToZRMap"});
    EXPECT_EQ(load.exitCode, 0) << load.err;
}

// Campaigns made with the legacy editors, an empty slot and a version-10 header among them, load and
// save with every member's bytes.
TEST(MapConvertTool, RealCampaignsKeepEveryMember)
{
    TempDir tmp;
    for (const char* name : {"sodpack__Elemental_Conflict.h3c", "hotapack__H2Terror.h3c"}) {
        SCOPED_TRACE(name);
        const fs::path input  = fs::path(ZR_TEST_DATA_DIR) / "campaigns" / name;
        const fs::path output = tmp / name;
        const auto     saved =
            convertTool(tmp, {"--input-h3c", input.string(), "--output-h3c", output.string(), "--tasks", "LoadH3C,SaveH3C"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_EQ(gzipMembers(readFile(output)), gzipMembers(readFile(input)));
    }
}

// The real maps and campaigns packed again as the ordinary tools pack them, each member's header
// carrying a file name: they read as well, and each round trip gives back what it read.
TEST(MapConvertTool, RealFilesWhoseMembersCarryNamesRoundTrip)
{
    TempDir tmp;
    for (const char* name : {"hota__Beware_of_Demons.h3m", "hota__Gold_Rush.h3m", "dydzio__HotA_Untitled.h3m"}) {
        SCOPED_TRACE(name);
        const std::string plain = gunzip(readFile(fs::path(ZR_TEST_DATA_DIR) / "maps" / name));
        const fs::path    map   = tmp / name;
        writeText(map, gzipMember(plain, GzipName, name));
        const auto result = convertTool(tmp,
            {"--input-h3m", map.string(), "--output-h3m", (tmp / "back.h3m").string(), "--dump-uncompressed", "1", "--tasks",
                "H3MRoundTripJson"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The version-0 map differs only where players nobody plays keep noise.
        EXPECT_THAT(result.out + result.err,
            HasSubstr(std::string("Round-trip binary result: ")
                + (std::string(name).starts_with("dydzio") ? "CONDITIONALLY PASSED" : "PASSED")));
    }
    for (const char* name : {"sodpack__Elemental_Conflict.h3c", "hotapack__H2Terror.h3c"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> members = gzipMembers(readFile(fs::path(ZR_TEST_DATA_DIR) / "campaigns" / name));
        std::string                    file;
        for (size_t i = 0; i < members.size(); ++i)
            file += gzipMember(members[i], GzipName, "part" + std::to_string(i));
        const fs::path input = tmp / name, output = tmp / ("out-" + std::string(name));
        writeText(input, file);
        const auto saved =
            convertTool(tmp, {"--input-h3c", input.string(), "--output-h3c", output.string(), "--tasks", "LoadH3C,SaveH3C"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_EQ(gzipMembers(readFile(output)), members);
    }
}

// Every real map and every scenario of the real campaigns comes back from both round trips: through
// the h3m JSON and through the native map.
TEST(MapConvertTool, RealMapsAndScenariosPassBothRoundTrips)
{
    TempDir               tmp;
    std::vector<fs::path> maps;
    for (const auto& entry : fs::directory_iterator(fs::path(ZR_TEST_DATA_DIR) / "maps"))
        if (entry.path().extension() == ".h3m")
            maps.push_back(entry.path());
    for (const char* name : {"sodpack__Elemental_Conflict.h3c", "hotapack__H2Terror.h3c"}) {
        const fs::path folder = tmp / name;
        const auto     split  = convertTool(tmp,
                 {"--input-h3c", (fs::path(ZR_TEST_DATA_DIR) / "campaigns" / name).string(), "--output-folder", folder.string(),
                     "--tasks", "LoadH3C,ConvertH3CToFolderList,SaveFolder"});
        ASSERT_EQ(split.exitCode, 0) << split.err;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".h3m")
                maps.push_back(entry.path());
    }
    std::sort(maps.begin(), maps.end());
    const auto passed = ::testing::ContainsRegex("Round-trip binary result: (CONDITIONALLY )?PASSED");
    for (size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(maps[i].string());
        // The tool writes its dumps beside the input: each map in a folder of its own.
        const fs::path dir = tmp / ("trip" + std::to_string(i));
        fs::create_directories(dir);
        fs::copy_file(maps[i], dir / "in.h3m");
        const std::string in   = (dir / "in.h3m").string();
        const auto        json = convertTool(tmp,
                   {"--input-h3m", in, "--output-h3m", (dir / "json.h3m").string(), "--dump-uncompressed", "1", "--tasks",
                       "H3MRoundTripJson"});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        EXPECT_THAT(json.out + json.err, passed);
        // The code page of every real map is a clear choice.
        EXPECT_THAT(json.err, Not(HasSubstr("--code-page names another")));
        const auto native = convertTool(tmp,
            {"--input-h3m", in, "--output-h3m", (dir / "zr.h3m").string(), "--output-zrMap", (dir / "zr.json").string(),
                "--dump-uncompressed", "1", "--dump-json", "1", "--tasks", "H3MRoundTripZR"});
        EXPECT_EQ(native.exitCode, 0) << native.err;
        EXPECT_THAT(native.out + native.err, passed);
        // Every JSON form written, the dumps of both trips and the native map, is UTF-8.
        EXPECT_EQ(jsonFilesNotUtf8(dir), std::vector<std::string>{});
    }
}

// Maps in the legacy editions' code pages reach the native map with their texts as they read and
// the code page they were read with; the user's code page holds over the one found.
TEST(MapConvertTool, LegacyTextsReachTheNativeMapAsTheyRead)
{
    TempDir tmp;
    const struct {
        const char* file;
        const char* name;
        const char* descrStart;
        const char* codePage;
        const char* text = nullptr; // a text of the map, wherever it is
    } maps[] = {
        {"dydzio__AB_Conquests_cp1251.h3m", "Завоевательные Войны", "", "Windows-1251"},
        {"dydzio__SoD_b_srednie_cp1250.h3m", "Arena (Średnia)", "", "Windows-1250"},
        {"dydzio__SoD_Lord_gb18030.h3m", "魔戒", "哈比族人弗罗多继承了一个戒指", "GB18030"},
        {"dydzio__SoD_Hanger_cp1251.h3m", "Hanger", "", "Windows-1251", "Этот перочинный ножичек замочит кого угодно."},
        {"dydzio__SoD_Empire_of_the_World_II_cp1252.h3m", "The Empire Of The World II", "", "Windows-1252",
            "\"hihihiii från här är det inte så långt kvar."},
        {"dydzio__RoE_The_land_of_Ambushir_cp1252.h3m", "WAR-1: The land of Ambushir", "", "Windows-1252", "Proprietà privata"},
    };
    for (const auto& map : maps) {
        SCOPED_TRACE(map.file);
        const fs::path out    = tmp / (std::string(map.file) + ".json");
        const auto     result = convertTool(tmp,
                {"--input-h3m", (fs::path(ZR_TEST_DATA_DIR) / "maps" / map.file).string(), "--output-zrMap", out.string(), "--tasks",
                    "H3MToZRMap"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_TRUE(Zarovia::isUtf8Text(readFile(out)));
        const Kestrum::PropertyTree doc = Kestrum::readJsonFromBuffer(readFile(out));
        EXPECT_EQ(scalarText(doc["name"]), map.name);
        EXPECT_TRUE(scalarText(doc["descr"]).starts_with(map.descrStart)) << scalarText(doc["descr"]);
        EXPECT_EQ(scalarText(doc["codePage"]), map.codePage);
        if (map.text) {
            const auto quoted = Kestrum::writeJsonToBuffer(Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(map.text)), false);
            EXPECT_THAT(readFile(out), HasSubstr(quoted));
        }
        EXPECT_THAT(result.err, Not(HasSubstr("--code-page names another")));
    }

    const fs::path russian = fs::path(ZR_TEST_DATA_DIR) / "maps/dydzio__AB_Conquests_cp1251.h3m";
    const auto     chosen  = convertTool(tmp,
             {"--input-h3m", russian.string(), "--output-zrMap", (tmp / "chosen.json").string(), "--code-page", "Windows-1252",
                 "--tasks", "H3MToZRMap"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    const Kestrum::PropertyTree doc = Kestrum::readJsonFromBuffer(readFile(tmp / "chosen.json"));
    EXPECT_EQ(scalarText(doc["name"]), "Çàâîåâàòåëüíûå Âîéíû");
    EXPECT_EQ(scalarText(doc["codePage"]), "Windows-1252");

    const auto bad = convertTool(tmp, {"--input-h3m", russian.string(), "--code-page", "KOI8-R", "--tasks", "LoadH3M"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_THAT(bad.err, HasSubstr("Option 'code-page' expects auto, Windows-1250, Windows-1251, Windows-1252 or GB18030"));
    const auto help = convertTool(tmp, {"--help"});
    EXPECT_THAT(help.out, HasSubstr("--code-page value"));
    EXPECT_THAT(help.out, HasSubstr("Values for --code-page"));
}

// A campaign of Russian texts with the Russian map as its scenario: its folder form holds its
// document in UTF-8 and the map under its name as it reads, and goes back to the same bytes. A name
// too long for the file system in UTF-8 is shortened, keeping its extension; meta.json keeps it whole.
TEST(MapConvertTool, CampaignOfLegacyTextsKeepsItsNamesAndBytes)
{
    TempDir           tmp;
    const std::string map   = readFile(fs::path(ZR_TEST_DATA_DIR) / "maps/dydzio__AB_Conquests_cp1251.h3m");
    const auto        times = [](const std::string& text, int count) {
        std::string all;
        for (int i = 0; i < count; ++i)
            all += text;
        return all;
    };
    const struct {
        std::string stored; // Windows-1251
        std::string name;   // UTF-8, whole
        std::string inFolder;
    } names[] = {
        {"\xc7\xe0\xe2\xee\xe5\xe2\xe0\xed\xe8\xe5.h3m", "Завоевание.h3m", "Завоевание.h3m"},
        // 150 letters: 154 bytes in the code page, 304 in UTF-8.
        {std::string(150, '\xc4') + ".h3m", times("Д", 150) + ".h3m", times("Д", 125) + ".h3m"},
    };
    for (const auto& entry : names) {
        SCOPED_TRACE(entry.inFolder);
        const TempDir dir;
        std::string head = campaignHead(6, "\xc2\xee\xe9\xed\xe0", "\xca\xe0\xec\xef\xe0\xed\xe8\xff"); // Война, Кампания
        ScenarioBytes scenario;
        scenario.filename      = entry.stored;
        scenario.packedMapSize = static_cast<uint32_t>(map.size());
        scenario.preconditions = std::string(1, '\0');
        scenario.regionText    = "\xd0\xe5\xe3\xe8\xee\xed";                                  // Регион
        scenario.cutscenes     = cutscene(1, 2, 3, "\xcf\xf0\xee\xeb\xee\xe3") + cutscene(0); // Пролог
        scenario.trailing      = trailingBlock(6, std::string("\x02\x01xy", 4));
        head += scenarioBytes(scenario);
        writeText(dir / "camp.h3c", gzip(head) + map);

        const fs::path folder = dir / "folder";
        const auto     split  = convertTool(dir,
                 {"--input-h3c", (dir / "camp.h3c").string(), "--output-folder", folder.string(), "--tasks",
                     "LoadH3C,ConvertH3CToFolderList,SaveFolder"});
        ASSERT_EQ(split.exitCode, 0) << split.err;
        EXPECT_EQ(jsonFilesNotUtf8(folder), std::vector<std::string>{});
        EXPECT_LE(entry.inFolder.size(), 255u);
        EXPECT_EQ(readFile(folder / fs::path(reinterpret_cast<const char8_t*>(entry.inFolder.c_str()))), gunzip(map));
        const Kestrum::PropertyTree meta = Kestrum::readJsonFromBuffer(readFile(folder / "meta.json"));
        EXPECT_EQ(scalarText(meta["name"]), "Война");
        EXPECT_EQ(scalarText(meta["codePage"]), "Windows-1251");
        EXPECT_EQ(scalarText(meta["scenarios"].getList().at(0)["filename"]), entry.name);
        EXPECT_EQ(scalarText(meta["scenarios"].getList().at(0)["prolog"]["text"]), "Пролог");

        const auto back = convertTool(dir,
            {"--input-folder", folder.string(), "--output-h3c", (dir / "back.h3c").string(), "--tasks", "LoadFolder,SaveH3C"});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_EQ(gzipMembers(readFile(dir / "back.h3c")), (std::vector<std::string>{head, gunzip(map)}));
    }
}

namespace {

// A small map of the test data, named `name`, written by the tool from its JSON as <tmp>/<file>.
ToolResult mapNamed(const TempDir& tmp, const std::string& name, const std::string& file)
{
    fs::create_directories(tmp / "named");
    const fs::path plain = tmp / "named" / "plain.h3m";
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "maps/dydzio__HotA_Untitled.h3m", plain);
    const ToolResult json =
        convertTool(tmp, {"--input-h3m", plain.string(), "--output-h3m", plain.string(), "--tasks", "ConvertH3MToJson"});
    if (json.exitCode != 0)
        return json;
    Kestrum::PropertyTree doc = Kestrum::readJsonFromBuffer(readFile(plain.string() + ".json"));
    doc["mapName"]            = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(name));
    writeText(tmp / "named" / "named.h3m.json", Kestrum::writeJsonToBuffer(doc, false));
    return convertTool(tmp,
        {"--input-h3m", (tmp / "named" / "named.h3m").string(), "--output-h3m", (tmp / file).string(), "--tasks",
            "ConvertJsonToH3M"});
}

}

// A Western map whose only non-ASCII texts are signs goes to the native map and back to the same
// bytes, as a user runs the two steps: the native map records its code page, and its UTF-8 texts
// are not read again as raw bytes of another code page. So does a native map that records none, as
// the last release wrote them; one whose name the code page cannot hold is refused.
TEST(MapConvertTool, SignsOfAWesternMapComeBackThroughTheNativeMap)
{
    TempDir          tmp;
    const ToolResult made = mapNamed(tmp, "Here´s a small loan", "loan.h3m");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string name = "Here\xb4s a small loan";
    ASSERT_THAT(gunzip(readFile(tmp / "loan.h3m")), HasSubstr(name));

    const auto native = convertTool(tmp,
        {"--input-h3m", (tmp / "loan.h3m").string(), "--output-zrMap", (tmp / "loan.json").string(), "--code-page",
            "Windows-1252", "--tasks", "H3MToZRMap"});
    ASSERT_EQ(native.exitCode, 0) << native.err;
    Kestrum::PropertyTree nativeDoc = Kestrum::readJsonFromBuffer(readFile(tmp / "loan.json"));
    EXPECT_EQ(scalarText(nativeDoc["codePage"]), "Windows-1252");
    EXPECT_EQ(scalarText(nativeDoc["name"]), "Here´s a small loan");
    nativeDoc.getMap().erase("codePage");
    writeText(tmp / "unrecorded.json", Kestrum::writeJsonToBuffer(nativeDoc, false));

    for (const char* map : {"loan", "unrecorded"}) {
        SCOPED_TRACE(map);
        const fs::path back  = tmp / (std::string(map) + ".back.h3m");
        const auto     saved = convertTool(tmp,
                {"--input-zrMap", (tmp / (std::string(map) + ".json")).string(), "--output-h3m", back.string(), "--tasks",
                    "LoadZR,SaveH3M"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_EQ(gunzip(readFile(back)), gunzip(readFile(tmp / "loan.h3m")));
    }
    const auto roundTrip = convertTool(tmp,
        {"--input-h3m", (tmp / "loan.h3m").string(), "--output-h3m", (tmp / "trip.h3m").string(), "--output-zrMap",
            (tmp / "trip.json").string(), "--dump-json", "1", "--dump-uncompressed", "1", "--tasks", "H3MRoundTripZR"});
    EXPECT_EQ(roundTrip.exitCode, 0) << roundTrip.err;

    // A name the code page cannot hold is refused by the native map's own key, and nothing is written.
    nativeDoc["name"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar("Ти з нами?"));
    writeText(tmp / "cyrillic.json", Kestrum::writeJsonToBuffer(nativeDoc, false));
    const auto refused = convertTool(tmp,
        {"--input-zrMap", (tmp / "cyrillic.json").string(), "--output-h3m", (tmp / "cyrillic.h3m").string(), "--tasks",
            "LoadZR,SaveH3M"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("Key 'name': The text \"Ти з нами?\" holds the character U+0422"));
    EXPECT_FALSE(fs::exists(tmp / "cyrillic.h3m"));
}

// Where two code pages read a map's texts about as well, the tool says in one line which it took
// and that --code-page names another; a named code page is not a guess.
TEST(MapConvertTool, SaysWhenTheCodePageIsACloseCall)
{
    TempDir tmp;
    // A letter alone, "=Þ", reads as well as "=Ю" in Windows-1251.
    const ToolResult made = mapNamed(tmp, "=Þ", "made.h3m");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "maps/dydzio__HotA_Untitled.h3m", tmp / "plain.h3m");

    const std::string note =
        "The texts read about as well in Windows-1251 as in Windows-1252: Windows-1252 was taken; --code-page names another";
    const auto guessed = convertTool(tmp, {"--input-h3m", (tmp / "made.h3m").string(), "--tasks", "LoadH3M"});
    EXPECT_EQ(guessed.exitCode, 0) << guessed.err;
    EXPECT_THAT(guessed.err, HasSubstr(note));
    const auto named =
        convertTool(tmp, {"--input-h3m", (tmp / "made.h3m").string(), "--code-page", "Windows-1252", "--tasks", "LoadH3M"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_THAT(named.err, Not(HasSubstr("--code-page names another")));
    const auto plain = convertTool(tmp, {"--input-h3m", (tmp / "plain.h3m").string(), "--tasks", "LoadH3M"});
    EXPECT_THAT(plain.err, Not(HasSubstr("--code-page names another")));
}

namespace {

// One generated map (map.h3m, map.json) for the tests that convert it.
class MapConvertToolMap : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tmp  = new TempDir;
        s_made = new ToolResult(generateMap(*s_tmp, s_tmp->path()));
    }
    static void TearDownTestSuite()
    {
        delete s_made;
        delete s_tmp;
    }
    void SetUp() override { ASSERT_EQ(s_made->exitCode, 0) << s_made->err; }

    // A copy of the generated h3m in the test's own folder.
    static fs::path copyMap(const TempDir& tmp)
    {
        fs::copy_file(*s_tmp / "map.h3m", tmp / "map.h3m");
        return tmp / "map.h3m";
    }

    static TempDir*    s_tmp;
    static ToolResult* s_made;
};

TempDir*    MapConvertToolMap::s_tmp  = nullptr;
ToolResult* MapConvertToolMap::s_made = nullptr;

}

// Each round trip runs with the options its help documents and reads back the file it wrote; one
// that lacks an option names it and runs nothing.
TEST_F(MapConvertToolMap, RoundTripsWorkWithTheDocumentedOptionsOrSayWhatTheyNeed)
{
    TempDir                        tmp;
    const std::string              map = copyMap(tmp).string();
    const std::string              out = (tmp / "out.h3m").string();
    const std::string              zr  = (tmp / "out.zr.json").string();
    const std::vector<std::string> dumps{"--dump-uncompressed", "1", "--dump-json", "1"};
    auto                           with = [&](std::vector<std::string> args) {
        args.insert(args.end(), dumps.begin(), dumps.end());
        return convertTool(tmp, args);
    };

    const auto native = with({"--input-h3m", map, "--output-h3m", out, "--output-zrMap", zr, "--tasks", "H3MRoundTripZR"});
    EXPECT_EQ(native.exitCode, 0) << native.err;
    EXPECT_TRUE(hasLine(native, "Round-trip JSON result: PASSED")) << native.err;
    EXPECT_TRUE(hasLine(native, "Round-trip binary result: PASSED")) << native.err;
    // A native map path given is where the written map is read back from.
    const auto copied = with({"--input-h3m", map, "--output-h3m", out, "--output-zrMap", zr, "--input-zrMap",
        (tmp / "in.zr.json").string(), "--tasks", "H3MRoundTripZR"});
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(readFile(tmp / "in.zr.json"), readFile(zr));

    const auto legacy = with({"--input-h3m", map, "--output-h3m", out, "--tasks", "H3MRoundTripJson"});
    EXPECT_EQ(legacy.exitCode, 0) << legacy.err;
    EXPECT_TRUE(hasLine(legacy, "Round-trip binary result: PASSED")) << legacy.err;

    struct Case {
        std::vector<std::string> args;
        std::string              line;
    };
    const Case cases[] = {
        {{"--input-h3m", map, "--output-h3m", out, "--tasks", "H3MRoundTripZR"}, "H3MRoundTripZR needs --output-zrMap"},
        {{"--input-h3m", map, "--output-zrMap", zr, "--tasks", "H3MRoundTripZR"}, "H3MRoundTripZR needs --output-h3m"},
        {{"--output-h3m", out, "--output-zrMap", zr, "--tasks", "LoadH3M,H3MRoundTripZR"}, "LoadH3M needs --input-h3m"},
        {{"--output-h3m", out, "--output-zrMap", zr, "--tasks", "H3MRoundTripZR"}, "H3MRoundTripZR needs --input-h3m"},
        {{"--input-h3m", map, "--tasks", "H3MRoundTripJson"}, "H3MRoundTripJson needs --output-h3m"},
        {{"--input-h3svg", map, "--tasks", "H3SVGRoundTripJson"}, "H3SVGRoundTripJson needs --output-h3svg"},
        {{"--output-h3svg", out, "--tasks", "H3SVGRoundTripJson"}, "H3SVGRoundTripJson needs --input-h3svg"},
    };
    // The files of the folder, the tools' home with their logs aside.
    auto files = [&tmp] {
        auto all = snapshot(tmp.path());
        std::erase_if(all, [](const auto& file) { return file.first.starts_with("home/"); });
        return all;
    };
    for (const Case& c : cases) {
        const auto before = files();
        const auto result = with(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(hasLine(result, c.line)) << result.err;
        EXPECT_THAT(result.err, Not(HasSubstr("start "))) << "a task ran";
        EXPECT_EQ(files(), before) << c.line;
    }
    const auto noDumps =
        convertTool(tmp, {"--input-h3m", map, "--output-h3m", out, "--output-zrMap", zr, "--tasks", "H3MRoundTripZR"});
    EXPECT_TRUE(hasLine(noDumps, "H3MRoundTripZR needs --dump-uncompressed 1, --dump-json 1")) << noDumps.err;
}

// A unit the database has no record for stops the conversion: the message names the object and
// says which database lacks it, and no native map is written.
TEST_F(MapConvertToolMap, ContentTheDatabaseLacksIsNamed)
{
    TempDir           tmp;
    const std::string map = copyMap(tmp).string();
    ASSERT_EQ(convertTool(tmp, {"--input-h3m", map, "--output-h3m", map, "--tasks", "ConvertH3MToJson"}).exitCode, 0);

    // Every monster of the first monster def becomes unit 170, which the bundled databases lack.
    Kestrum::PropertyTree doc  = Kestrum::readJsonFromBuffer(readFile(map + ".json"));
    size_t                def  = 0;
    auto&                 defs = doc["objectDefs"].getList();
    while (def < defs.size() && defs[def]["id"].getScalar().toInt() != 54)
        ++def;
    ASSERT_LT(def, defs.size());
    defs[def]["subid"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(170));
    size_t first       = 0;
    auto&  objects     = doc["objects"].getList();
    while (first < objects.size() && objects[first]["defnum"].getScalar().toInt() != static_cast<int64_t>(def))
        ++first;
    ASSERT_LT(first, objects.size());
    const auto& pos = objects[first]["pos"];
    writeText(tmp / "edited.h3m.json", Kestrum::writeJsonToBuffer(doc, false));
    const std::string wog = (tmp / "wog.h3m").string();
    ASSERT_EQ(convertTool(tmp, {"--input-h3m", (tmp / "edited.h3m").string(), "--output-h3m", wog, "--tasks", "ConvertJsonToH3M"})
                  .exitCode,
        0);

    const auto result =
        convertTool(tmp, {"--input-h3m", wog, "--output-zrMap", (tmp / "wog.json").string(), "--tasks", "H3MToZRMap"});
    EXPECT_EQ(result.exitCode, 1);
    auto              coord = [&pos](const char* key) { return std::to_string(pos.value(key, 0).toInt()); };
    const std::string where =
        "Object " + std::to_string(first) + " (monster) at (" + coord("x") + ", " + coord("y") + ", " + coord("z") + "): ";
    EXPECT_TRUE(hasLine(result,
        "Exception thrown during execution of task 'convertH3MtoZR': " + where
            + "Unit legacy id 170 is not in the database (it has 150 legacy ids). The map needs content that the bundled game "
              "database 'sod_base', used for the map format 'SOD', does not have"))
        << result.err;
    EXPECT_FALSE(fs::exists(tmp / "wog.json"));
}

// A loaded native map saved again is the same file, for a generated map and for one converted from
// a real h3m: its roads and rivers are stored once.
TEST(MapConvertTool, NativeSaveIsIdempotent)
{
    TempDir tmp;
    ASSERT_EQ(generateMap(tmp, tmp / "made").exitCode, 0);
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "maps/hota__Gold_Rush.h3m", tmp / "real.h3m");
    const auto converted = convertTool(tmp,
        {"--input-h3m", (tmp / "real.h3m").string(), "--output-zrMap", (tmp / "real.json").string(), "--tasks", "H3MToZRMap"});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    for (const char* name : {"made/map.json", "real.json"}) {
        SCOPED_TRACE(name);
        const std::string first = readFile(tmp / name);
        std::string       input = (tmp / name).string();
        for (const char* again : {"again.json", "third.json"}) {
            const auto output = (tmp / again).string();
            const auto saved  = convertTool(tmp, {"--input-zrMap", input, "--output-zrMap", output, "--tasks", "LoadZR,SaveZR"});
            ASSERT_EQ(saved.exitCode, 0) << saved.err;
            EXPECT_EQ(readFile(output), first) << again;
            input = output;
        }
    }
}

// The legacy map to its JSON and back reads no database, so the content is not loaded; a task
// that needs the database loads it on the way.
TEST(MapConvertTool, ContentIsLoadedOnlyForTasksThatNeedIt)
{
    TempDir tmp;
    ASSERT_EQ(generateMap(tmp, tmp / "made").exitCode, 0);
    const std::string map   = (tmp / "made/map.h3m").string();
    const std::string start = "CoreApplication::load - start";

    const auto toJson =
        convertTool(tmp, {"--input-h3m", map, "--output-h3m", map, "--tasks", "ConvertH3MToJson", "--logging-level", "6"});
    EXPECT_EQ(toJson.exitCode, 0) << toJson.err;
    EXPECT_TRUE(fs::is_regular_file(map + ".json"));
    EXPECT_THAT(toJson.err, Not(HasSubstr(start)));

    const auto back = convertTool(tmp,
        {"--input-h3m", map, "--output-h3m", (tmp / "back.h3m").string(), "--tasks", "ConvertJsonToH3M", "--logging-level", "6"});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_THAT(back.err, Not(HasSubstr(start)));

    const auto native = convertTool(tmp,
        {"--input-h3m", map, "--output-zrMap", (tmp / "native.json").string(), "--tasks", "H3MToZRMap", "--logging-level", "6"});
    EXPECT_EQ(native.exitCode, 0) << native.err;
    EXPECT_THAT(native.err, HasSubstr(start));
    EXPECT_TRUE(fs::is_regular_file(tmp / "native.json"));
}

namespace {

ToolResult renderTool(const TempDir& tmp, const std::vector<std::string>& args)
{
    return runTool(ZR_MAP_RENDER_TOOL, args, tmp / "home");
}

QSize imageSize(const fs::path& path)
{
    return QImage(QString::fromStdString(path.string())).size();
}

int pngFiles(const TempDir& tmp)
{
    const auto files = snapshot(tmp.path());
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const auto& file) { return file.first.ends_with(".png"); }));
}

}

TEST(MapRenderTool, BadCommandLinesEndBeforeTheApplicationStarts)
{
    TempDir    tmp;
    const auto none = renderTool(tmp, {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "Either --input or --input-batch-test is required\n");
    // Empty values count as absent.
    const auto empty = renderTool(tmp, {"--input", "", "--input-batch-test", ""});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "Either --input or --input-batch-test is required\n");
    // One map is rendered to be saved: without an image to write it is not loaded.
    const auto noOutput = renderTool(tmp, {"--input", "m.h3m", "--logging-level", "5"});
    EXPECT_EQ(noOutput.exitCode, 1);
    EXPECT_EQ(noOutput.err,
        "--input needs at least one of --output-png-surface, --output-png-underground, --output-png-mini-surface or "
        "--output-png-mini-underground\n");

    const struct {
        std::vector<std::string> args;
        std::string              firstLine;
    } cases[] = {
        {{"--input", "m.h3m", "--output-png", "x.png"}, "Unknown parameter 'output-png'"},
        {{"--input"}, "Arguments count should be even. Argument '--input' provided without option key."},
        {{"--input", "m.h3m", "--max-size", "0"}, "Option 'max-size' expects a width of at least 1, got '0'."},
        {{"--input", "m.h3m", "--max-size", "-5"}, "Option 'max-size' expects an unsigned number, got '-5'."},
        {{"--input", "m.h3m", "--minimap-size", "big"}, "Option 'minimap-size' expects an unsigned number, got 'big'."},
        {{"--input", "m.h3m", "--minimap-size", "4294967296"},
            "Option 'minimap-size' does not fit a 32-bit signed number: '4294967296'."},
        {{"--input", "m.h3m", "--logging-level", "8"}, "Option 'logging-level' expects a level from 0 to 7, got '8'."},
        {{"--input", "m.h3m", "--output-png-mini-underground", "m.png", "--minimap-size", "0"},
            "Option 'minimap-size' expects a size of at least 1 for the minimap images, got '0'."},
    };
    for (const auto& c : cases) {
        const auto result = renderTool(tmp, c.args);
        SCOPED_TRACE(result.err);
        const auto err = result.errLines();
        EXPECT_EQ(result.exitCode, 1);
        ASSERT_GE(err.size(), 3u);
        EXPECT_EQ(err[0], c.firstLine);
        EXPECT_EQ(err[1], "Map utils invocation failed, correct usage is:");
        EXPECT_THAT(result.err, HasSubstr("--output-png-mini-underground value\n"));
    }
    EXPECT_FALSE(hasLogFile(tmp / "home"));
}

// Generated maps (one level) in both forms, rendered as a user does.
class MapRenderToolMap : public ::testing::Test {
protected:
    // The template generated with seed 42 (map.json, map.h3m) and with seed 3 (other/map.h3m).
    static void SetUpTestSuite()
    {
        s_tmp  = new TempDir;
        s_made = new ToolResult(generateMap(*s_tmp, s_tmp->path()));
        if (s_made->exitCode == 0)
            *s_made = generateMap(*s_tmp, *s_tmp / "other", {"--seed", "3"});
    }
    static void TearDownTestSuite()
    {
        delete s_made;
        delete s_tmp;
    }
    void SetUp() override { ASSERT_EQ(s_made->exitCode, 0) << s_made->err; }

    static fs::path map(const char* name) { return *s_tmp / name; }

    static TempDir*    s_tmp;
    static ToolResult* s_made;
};

TempDir*    MapRenderToolMap::s_tmp  = nullptr;
ToolResult* MapRenderToolMap::s_made = nullptr;

TEST_F(MapRenderToolMap, WritesTheSurfaceImagesAndHalvesWideOnes)
{
    for (const char* input : {"map.json", "map.h3m"}) {
        TempDir    tmp;
        const auto out    = tmp / "out";
        const auto result = renderTool(tmp,
            {"--input", map(input).string(), "--output-png-surface", (out / "s.png").string(), "--output-png-underground",
                (out / "u.png").string(), "--output-png-mini-surface", (out / "ms.png").string(), "--output-png-mini-underground",
                (out / "mu.png").string(), "--minimap-size", "50", "--logging-level", "5"});
        fs::create_directories(out);
        SCOPED_TRACE(input);
        ASSERT_EQ(result.exitCode, 1) << "the output folder was missing";
        EXPECT_THAT(result.err, HasSubstr("Failed to save the map image to: " + (out / "s.png").string()));
        EXPECT_THAT(result.err, HasSubstr("Failed to render: " + map(input).string()));

        const auto saved = renderTool(tmp,
            {"--input", map(input).string(), "--output-png-surface", (out / "s.png").string(), "--output-png-underground",
                (out / "u.png").string(), "--output-png-mini-surface", (out / "ms.png").string(), "--output-png-mini-underground",
                (out / "mu.png").string(), "--minimap-size", "50", "--logging-level", "5"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_THAT(saved.err, HasSubstr("Loading " + map(input).string()));
        EXPECT_THAT(saved.err, HasSubstr("Saving map to: " + (out / "s.png").string()));
        EXPECT_THAT(saved.err, HasSubstr("Saving minimap to: " + (out / "ms.png").string()));
        // Before an import every sprite is missing: one line says how many, not one line each.
        size_t missingLines = 0;
        for (size_t at = saved.err.find("createSprite() failed"); at != std::string::npos;
             at        = saved.err.find("createSprite() failed", at + 1))
            ++missingLines;
        EXPECT_EQ(missingLines, 1u) << saved.err;
        EXPECT_THAT(saved.err, ::testing::ContainsRegex("createSprite\\(\\) failed for [0-9]+ sprites, their ids do not exist"));
        EXPECT_EQ(imageSize(out / "s.png"), QSize(72 * 32, 72 * 32));
        EXPECT_EQ(imageSize(out / "ms.png"), QSize(50, 50));
        // The map has no underground: its paths stay unwritten.
        EXPECT_FALSE(fs::exists(out / "u.png"));
        EXPECT_FALSE(fs::exists(out / "mu.png"));

        // Wider images are halved until they fit.
        const auto halved = renderTool(
            tmp, {"--input", map(input).string(), "--output-png-surface", (out / "h.png").string(), "--max-size", "100"});
        ASSERT_EQ(halved.exitCode, 0) << halved.err;
        EXPECT_LE(imageSize(out / "h.png").width(), 100);
        EXPECT_GT(imageSize(out / "h.png").width(), 50);
    }
}

// A minimap size of 0 fails nothing while no minimap image is asked for.
TEST_F(MapRenderToolMap, MinimapSizeZeroWithoutMinimaps)
{
    TempDir    tmp;
    const auto surface = renderTool(
        tmp, {"--input", map("map.h3m").string(), "--output-png-surface", (tmp / "s.png").string(), "--minimap-size", "0"});
    EXPECT_EQ(surface.exitCode, 0) << surface.err;
    EXPECT_EQ(imageSize(tmp / "s.png"), QSize(72 * 32, 72 * 32));

    fs::create_directories(tmp / "maps");
    fs::copy_file(map("map.h3m"), tmp / "maps/a.h3m");
    const auto batch = renderTool(tmp,
        {"--input-batch-test", (tmp / "maps").string(), "--output-png-mini-surface", (tmp / "m.png").string(), "--minimap-size",
            "0"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_FALSE(fs::exists(tmp / "m.png"));
}

// The shipped packs hold no pictures: every tile shows its terrain's colour (the minimap's), the
// objects their footprints, the same bytes on every run.
TEST_F(MapRenderToolMap, WithoutPicturesTilesShowTheirTerrainColoursAndObjectsTheirFootprints)
{
    TempDir    tmp;
    const auto render = [&](const std::string& name) {
        return renderTool(tmp,
            {"--input", map("map.json").string(), "--output-png-surface", (tmp / (name + ".png")).string(),
                "--output-png-mini-surface", (tmp / (name + "-mini.png")).string(), "--minimap-size", "72"});
    };
    const auto first = render("a");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const QImage surface(QString::fromStdString((tmp / "a.png").string()));
    const QImage minimap(QString::fromStdString((tmp / "a-mini.png").string()));
    ASSERT_EQ(surface.size(), QSize(72 * 32, 72 * 32));
    ASSERT_EQ(minimap.size(), QSize(72, 72));
    int            asMinimap = 0;
    std::set<QRgb> others;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 72; ++x) {
            const QColor centre = surface.pixelColor(x * 32 + 16, y * 32 + 16);
            ASSERT_EQ(centre.alpha(), 255) << x << ", " << y;
            if (centre.rgb() == minimap.pixel(x, y))
                ++asMinimap;
            else
                others.insert(centre.rgb());
        }
    EXPECT_GT(asMinimap, 72 * 72 / 2);
    EXPECT_GE(others.size(), 5u) << "footprints of several kinds";

    ASSERT_EQ(render("b").exitCode, 0);
    EXPECT_EQ(readFile(tmp / "a.png"), readFile(tmp / "b.png"));
}

TEST_F(MapRenderToolMap, LoadFailuresAndStrictModeFailTheRun)
{
    TempDir    tmp;
    const auto image = (tmp / "image.png").string();
    // The shipped packs hold no sprites: a strict load fails, any other value than "1" is not strict.
    const auto strict = renderTool(tmp, {"--input", map("map.json").string(), "--strict", "1", "--output-png-surface", image});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_THAT(strict.err, HasSubstr("Failed to render: " + map("map.json").string()));
    EXPECT_EQ(pngFiles(tmp), 0);
    const auto word = renderTool(tmp, {"--input", map("map.json").string(), "--strict", "true", "--output-png-surface", image});
    EXPECT_EQ(word.exitCode, 0) << word.err;
    EXPECT_EQ(pngFiles(tmp), 1);

    writeText(tmp / "broken.h3m", "not a map");
    for (const auto& input : {tmp / "broken.h3m", tmp / "missing.json"}) {
        const auto failed = renderTool(tmp, {"--input", input.string(), "--output-png-surface", (tmp / "s.png").string()});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_THAT(failed.err, HasSubstr("Failed to render: " + input.string()));
        EXPECT_FALSE(fs::exists(tmp / "s.png"));
    }
}

TEST_F(MapRenderToolMap, BatchRendersEveryH3mBelowTheFolderAndGoesOnAfterFailures)
{
    TempDir    tmp;
    const auto maps = tmp / "maps";
    fs::create_directories(maps / "sub/deeper");
    fs::copy_file(map("map.h3m"), maps / "a.h3m");
    fs::copy_file(map("other/map.h3m"), maps / "sub/deeper/b.h3m");
    writeText(maps / "CAPS.H3M", "not a map"); // the extension is exact: no task
    writeText(maps / "mixed.H3m", "not a map");
    writeText(maps / "notes.txt", "skipped");
    const auto out = tmp / "out.png";

    const auto batch = renderTool(tmp,
        {"--input-batch-test", maps.string(), "--input", map("map.json").string(), "--output-png-surface", out.string(),
            "--logging-level", "5"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_THAT(batch.err, HasSubstr("Loading " + (maps / "a.h3m").string()));
    EXPECT_THAT(batch.err, HasSubstr("Loading " + (maps / "sub/deeper/b.h3m").string()));
    EXPECT_THAT(batch.err, Not(HasSubstr("Loading " + map("map.json").string())));
    EXPECT_THAT(batch.err, Not(HasSubstr("CAPS")));
    EXPECT_FALSE(fs::exists(out)); // test renders save nothing

    // A broken map and an unreadable folder fail the run; every other map is still rendered.
    writeText(maps / "broken.h3m", "not a map");
    fs::create_directories(maps / "locked");
    fs::permissions(maps / "locked", fs::perms::none);
    const bool canLock = ::access((maps / "locked").c_str(), R_OK) != 0; // not as root
    const auto failing = renderTool(tmp, {"--input-batch-test", maps.string(), "--logging-level", "5"});
    fs::permissions(maps / "locked", fs::perms::owner_all);
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_THAT(failing.err, HasSubstr("Failed to render: " + (maps / "broken.h3m").string()));
    EXPECT_THAT(failing.err, HasSubstr("Loading " + (maps / "sub/deeper/b.h3m").string()));
    if (canLock) {
        EXPECT_THAT(failing.err, HasSubstr("Can not read the folder '" + (maps / "locked").string() + "': "));
    }

    fs::create_directories(tmp / "empty");
    EXPECT_EQ(renderTool(tmp, {"--input-batch-test", (tmp / "empty").string()}).exitCode, 0);
    const auto missing = renderTool(tmp, {"--input-batch-test", (tmp / "nowhere").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, HasSubstr("Can not read the folder '" + (tmp / "nowhere").string() + "': "));
}

namespace {

// Real HotA maps made with the HotA editor, the last one of HotA version 0 (tests/data/maps).
const char* const s_hotaMaps[] = {"hota__Beware_of_Demons.h3m", "hota__Gold_Rush.h3m", "dydzio__HotA_Untitled.h3m"};

fs::path realMap(const char* name)
{
    return fs::path(ZR_TEST_DATA_DIR) / "maps" / name;
}

}

TEST(MapConvertTool, RealHotaMapsComeBackThroughTheNativeMap)
{
    for (const char* name : s_hotaMaps) {
        SCOPED_TRACE(name);
        TempDir tmp;
        fs::copy_file(realMap(name), tmp / "map.h3m");
        const auto result = convertTool(tmp,
            {"--tasks", "H3MRoundTripZR", "--input-h3m", (tmp / "map.h3m").string(), "--input-zrMap", (tmp / "map.json").string(),
                "--output-zrMap", (tmp / "map.json").string(), "--output-h3m", (tmp / "back.h3m").string(), "--dump-uncompressed",
                "1", "--dump-json", "1"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string all = result.out + result.err;
        EXPECT_THAT(all, HasSubstr("Round-trip JSON result: PASSED"));
        // The version-0 map differs only where players nobody plays keep noise.
        EXPECT_THAT(all,
            HasSubstr(std::string("Round-trip binary result: ")
                + (std::string(name).starts_with("dydzio") ? "CONDITIONALLY PASSED" : "PASSED")));
    }
}

// What a legacy generator's maps hold beyond the plain layout, put on a real map: witch huts with
// the flags past the skills set, a trailer of 8 bytes that are not zero, a team count its teams do
// not give, a stored count of 0 where the format gives another, and bytes after the gzip member
// that begin like one. Both round trips give back what the file holds. A HotA version after the
// ones read is named.
TEST(MapConvertTool, WhatAGeneratorsMapHoldsComesBack)
{
    TempDir           tmp;
    const std::string plain = gunzip(readFile(realMap("hota__Gold_Rush.h3m")));
    Zarovia::H3MMap   map;
    readLegacyMapBytes(map, std::vector<uint8_t>(plain.begin(), plain.end()));
    size_t huts = 0;
    for (const auto& object : map.m_objects) {
        if (auto* hut = dynamic_cast<Zarovia::MapWitchHut*>(object.m_impl.get())) {
            hut->m_unusedSkillBits = 0xE0;
            ++huts;
        }
    }
    ASSERT_GT(huts, 0u);
    map.m_teamCount = 7;
    for (size_t i = 0; i < map.m_players.size(); ++i)
        map.m_players[i].m_team = static_cast<uint8_t>(i);
    map.m_allowedArtifacts.clear();
    map.m_missingTrailerBytes         = 116;
    map.m_trailer                     = {0x4f, 0x28, 0x01, 0x00, 0x7a, 0x50, 0x02, 0x00};
    const std::vector<uint8_t> record = legacyMapBytes(map);
    const std::string          junk   = std::string("\x1F\x8B\x08\x08", 4) + "not a member";
    writeText(tmp / "map.h3m", gzip(std::string(record.begin(), record.end())) + junk);

    const auto json = convertTool(tmp,
        {"--tasks", "H3MRoundTripJson", "--input-h3m", (tmp / "map.h3m").string(), "--output-h3m", (tmp / "json.h3m").string(),
            "--dump-uncompressed", "1"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_TRUE(hasLine(json, "Round-trip binary result: PASSED")) << json.err;
    const auto native = convertTool(tmp,
        {"--tasks", "H3MRoundTripZR", "--input-h3m", (tmp / "map.h3m").string(), "--output-zrMap", (tmp / "map.json").string(),
            "--output-h3m", (tmp / "native.h3m").string(), "--dump-uncompressed", "1", "--dump-json", "1"});
    EXPECT_EQ(native.exitCode, 0) << native.err;
    EXPECT_TRUE(hasLine(native, "Round-trip JSON result: PASSED")) << native.err;
    EXPECT_TRUE(hasLine(native, "Round-trip binary result: PASSED")) << native.err;
    EXPECT_EQ(gunzip(readFile(tmp / "native.h3m")), std::string(record.begin(), record.end()));

    std::string version8 = plain;
    version8[4]          = 8;
    writeText(tmp / "v8.h3m", gzip(version8));
    const auto refused = convertTool(tmp, {"--tasks", "LoadH3M", "--input-h3m", (tmp / "v8.h3m").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.out + refused.err, HasSubstr("Unsupported HotA map version:8, the supported versions are 0 to 7"));
}

// What real maps held that the native trip lost, in maps of the same bytes: RoE heroes of a
// negative experience, a WoG gold mine on its own def with the owner byte 28 and a class 220 mine
// on the cartographer's def. The tool gives the file back through the native map, which keeps the
// experience and the byte.
TEST(MapConvertTool, WhatRealMapsHoldComesBackThroughTheNativeMap)
{
    const Zarovia::Core::IGameDatabase& content = *contentDatabase("sod_base");
    const struct {
        const char*              name;
        Zarovia::H3MMap          map;
        std::vector<const char*> kept;
    } cases[] = {{"roe", roeHeroesMap(content), {"\"experience\":-2401", "\"experience\":-12720"}},
        {"wog", wogMinesMap(content), {"\"legacyOwner\":28"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir                    tmp;
        const std::vector<uint8_t> record = legacyMapBytes(c.map);
        writeText(tmp / "map.h3m", gzip(std::string(record.begin(), record.end())));
        const auto native = convertTool(tmp,
            {"--tasks", "H3MRoundTripZR", "--input-h3m", (tmp / "map.h3m").string(), "--output-zrMap",
                (tmp / "map.json").string(), "--output-h3m", (tmp / "native.h3m").string(), "--dump-uncompressed", "1",
                "--dump-json", "1"});
        EXPECT_EQ(native.exitCode, 0) << native.err;
        EXPECT_TRUE(hasLine(native, "Round-trip JSON result: PASSED")) << native.err;
        EXPECT_TRUE(hasLine(native, "Round-trip binary result: PASSED")) << native.err;
        EXPECT_EQ(gunzip(readFile(tmp / "native.h3m")), std::string(record.begin(), record.end()));
        const std::string document = readFile(tmp / "map.json");
        for (const char* text : c.kept)
            EXPECT_NE(document.find(text), std::string::npos) << text;
    }
}

TEST(MapRenderTool, RealHotaMapsRender)
{
    for (const char* name : s_hotaMaps) {
        SCOPED_TRACE(name);
        TempDir    tmp;
        const auto result =
            renderTool(tmp, {"--input", realMap(name).string(), "--output-png-surface", (tmp / "s.png").string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_FALSE(imageSize(tmp / "s.png").isEmpty());
    }
}

// An object of a def that no database has is drawn as a placeholder, told once; strict refuses it.
TEST_F(MapRenderToolMap, DefsNoDatabaseHasArePlaceholders)
{
    TempDir               tmp;
    Kestrum::PropertyTree json = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(map("map.json")));
    Kestrum::PropertyTree object;
    object["defId"]    = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(std::string("zzznodef")));
    object["pos"]["x"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(3)));
    object["pos"]["y"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(4)));
    object["pos"]["z"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(0)));
    // Alone on the map: the footprints of the generated objects would cover the boxes.
    json["objects"]             = Kestrum::PropertyTree();
    Kestrum::PropertyTree& list = json["objects"]["unknownObjects"];
    if (!list.isList())
        list.convertToList();
    list.getList().push_back(object);
    list.getList().push_back(object);
    list.getList().back()["pos"]["x"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(5)));
    writeText(tmp / "map.json", Kestrum::writeJsonToBuffer(json, false));

    const auto result =
        renderTool(tmp, {"--input", (tmp / "map.json").string(), "--output-png-surface", (tmp / "s.png").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = result.errLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) {
                      return line.find("The database has no object def 'zzznodef'; its objects are drawn as placeholders")
                          != std::string::npos;
                  }),
        1)
        << result.err;
    const QImage image(QString::fromStdString((tmp / "s.png").string()));
    for (int x : {3, 5}) {
        // Magenta over the terrain's colour.
        const QColor pixel = image.pixelColor(x * 32 + 8, 4 * 32 + 16);
        EXPECT_GT(pixel.red(), 140) << x;
        EXPECT_LT(pixel.green(), 60) << x;
        EXPECT_GT(pixel.blue(), 140) << x;
    }

    const auto strict = renderTool(
        tmp, {"--input", (tmp / "map.json").string(), "--strict", "1", "--output-png-surface", (tmp / "strict.png").string()});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_THAT(strict.err, HasSubstr("The database has no object defs for: zzznodef"));
}
