#include "InstallFixtures.hpp"
#include "ToolProcess.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;

namespace {

// The files below the folder, the tools' home with their logs aside.
std::vector<std::pair<std::string, std::string>> userFiles(const TempDir& tmp)
{
    auto files = snapshot(tmp.path());
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("home/"); });
    return files;
}

}

// Every console tool refuses, before it starts anything, an output that is one of the run's inputs
// by any spelling or link, naming both options; the input keeps its bytes.
TEST(ConsoleTools, RefuseAnOutputThatIsAnInput)
{
    TempDir    tmp;
    const auto at = [&tmp](const std::string& name) { return (tmp / name).string(); };
    writeText(tmp / "g.json", R"({"a native map": true})");
    writeText(tmp / "t.json", R"({"a template": true})");
    writeText(tmp / "s.json", R"({"mapSize": 72})");
    writeBytes(tmp / "g.h3m", makeDefBytes(7)); // what is refused is never read
    writeBytes(tmp / "a.def", makeDefBytes(3));
    writeText(tmp / "maps/a.h3m", "a map of the folder");
    writeText(tmp / "archive/archive_index.zr.json", R"({"format": "LOD", "records": []})");
    writeText(tmp / "game/Data/notes.txt", "the installation");
    fs::create_directories(tmp / "sub");
    fs::create_symlink(tmp / "g.h3m", tmp / "link.h3m");
    fs::create_hard_link(tmp / "s.json", tmp / "hard.json");

    struct {
        const char*              tool;
        std::vector<std::string> args;
        std::string              output, input;
    } const cases[] = {
        {ZR_MAP_RENDER_TOOL, {"--input", at("g.json"), "--output-png-surface", at("g.json")}, "--output-png-surface", "--input"},
        {ZR_MAP_RENDER_TOOL, {"--input", at("g.json"), "--output-png-mini-surface", at("sub/../g.json")},
            "--output-png-mini-surface", "--input"},
        {ZR_MAP_GENERATE_TOOL,
            {"--input-zrTpl", at("t.json"), "--output-h3m", at("out.h3m"), "--output-zrMap", at("t.json"), "--tasks",
                "ZRTplToZRMap,SaveH3M"},
            "--output-zrMap", "--input-zrTpl"},
        {ZR_MAP_GENERATE_TOOL,
            {"--input-zrTpl", at("t.json"), "--rng-settings-file", at("s.json"), "--output-zrMap", at("hard.json"), "--tasks",
                "ZRTplToZRMap"},
            "--output-zrMap", "--rng-settings-file"},
        {ZR_MAP_CONVERT_TOOL, {"--input-h3m", at("g.h3m"), "--output-zrMap", at("g.h3m"), "--tasks", "LoadH3M,SaveZR"},
            "--output-zrMap", "--input-h3m"},
        {ZR_MAP_CONVERT_TOOL, {"--input-h3m", at("g.h3m"), "--output-h3m", at("link.h3m"), "--tasks", "LoadH3M,SaveH3M"},
            "--output-h3m", "--input-h3m"},
        // The round trip copies the native map it wrote to the input native map path.
        {ZR_MAP_CONVERT_TOOL,
            {"--input-h3m", at("g.h3m"), "--input-zrMap", at("g.h3m"), "--output-zrMap", at("rt.json"), "--output-h3m",
                at("rt.h3m"), "--dump-uncompressed", "1", "--dump-json", "1", "--tasks", "H3MRoundTripZR"},
            "--input-zrMap", "--input-h3m"},
        // In batch mode every map of the folder is an input.
        {ZR_MAP_CONVERT_TOOL,
            {"--input-folder", at("maps"), "--output-h3m", at("maps/a.h3m"), "--dump-uncompressed", "1", "--tasks",
                "H3MRoundTripJson"},
            "--output-h3m", "--input-folder"},
        {ZR_MAP_CONVERT_TOOL,
            {"--input-folder", at("archive"), "--output-folder", at("./archive"), "--tasks", "LoadFolder,SaveFolder"},
            "--output-folder", "--input-folder"},
        {ZR_ASSET_CONVERT_TOOL,
            {"--input-def", at("a.def"), "--output-def", at("a.def"), "--tasks", "SpriteLoadDef,SpriteSaveDef"}, "--output-def",
            "--input-def"},
        // The clean-up would have emptied the folder it reads.
        {ZR_ASSET_CONVERT_TOOL,
            {"--input-folder", at("archive"), "--output-folder", at("archive/"), "--cleanupFolder", "1", "--tasks",
                "ArchiveLoadFolder,ArchiveSaveFolder"},
            "--output-folder", "--input-folder"},
        // The round trip copies the JSON it wrote over its input JSON path.
        {ZR_ASSET_CONVERT_TOOL,
            {"--input-def", at("a.def"), "--input-json", at("a.def"), "--output-json", at("rt.json"), "--output-def",
                at("rt.def"), "--tasks", "SpriteRoundTripFlat"},
            "--input-json", "--input-def"},
        {ZR_CLASSIC_IMPORTER,
            {"--heroesRoot", at("game"), "--archiveExtractRoot", at("packs/../game"), "--mainExtractRoot", at("packs")},
            "--archiveExtractRoot", "--heroesRoot"},
    };
    const auto before = userFiles(tmp);
    for (const auto& c : cases) {
        const auto result = runTool(c.tool, c.args, tmp / "home");
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("Output '" + c.output + "' names the same file as input '" + c.input + "': "));
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(hasLogFile(tmp / "home"));
        EXPECT_EQ(userFiles(tmp), before);
    }
}

// What reads back a file it wrote itself still runs: the documented batch check with its scratch
// map outside the folder, and a sprite round trip whose input JSON is the JSON it writes.
TEST(ConsoleTools, RunsThatReadBackWhatTheyWroteStillRun)
{
    TempDir    tmp;
    const auto at = [&tmp](const std::string& name) { return (tmp / name).string(); };
    fs::create_directories(tmp / "maps");
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "maps/hota__Gold_Rush.h3m", tmp / "maps/map.h3m");
    writeBytes(tmp / "in.def", makeDefBytes(3, 16, 2));

    struct {
        const char*              tool;
        std::vector<std::string> args;
        std::string              written;
    } const cases[] = {
        {ZR_MAP_CONVERT_TOOL,
            {"--input-folder", at("maps"), "--output-h3m", at("scratch.h3m"), "--dump-uncompressed", "1", "--tasks",
                "H3MRoundTripJson"},
            "scratch.h3m"},
        {ZR_ASSET_CONVERT_TOOL,
            {"--input-def", at("in.def"), "--input-json", at("rt.json"), "--output-json", at("rt.json"), "--output-def",
                at("rt.def"), "--tasks", "SpriteRoundTripFlat"},
            "rt.def"},
    };
    for (const auto& c : cases) {
        const std::string map    = readFile(tmp / "maps/map.h3m");
        const auto        result = runTool(c.tool, c.args, tmp / "home");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(tmp / c.written)) << c.written;
        EXPECT_EQ(readFile(tmp / "maps/map.h3m"), map);
    }
}

// The files a run derives from an output's path, the dumps beside a map and the images beside a
// sprite's JSON, are checked too, against every input the command line names, read by the tasks or
// not; the refusal names the derived file, the option it comes from and the input's option.
TEST(ConsoleTools, RefuseADerivedFileOverANamedInput)
{
    TempDir    tmp;
    const auto at = [&tmp](const std::string& name) { return (tmp / name).string(); };
    // A map the tasks can read, so that a missed check shows as a run that writes.
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "maps/hota__Gold_Rush.h3m", tmp / "a.h3m");
    writeText(tmp / "a.json", R"({"the user's native map": true})");
    writeText(tmp / "a.h3m.uncompressed", "the user's saved game");
    writeText(tmp / "out.h3m.json", "the user's campaign");
    fs::copy_file(fs::path(ZR_TEST_DATA_DIR) / "maps/hota__Gold_Rush.h3m", tmp / "b.h3m");
    ASSERT_EQ(runTool(ZR_MAP_CONVERT_TOOL,
                  {"--input-h3m", at("b.h3m"), "--output-h3m", at("b.h3m"), "--tasks", "ConvertH3MToJson"}, tmp / "home")
                  .exitCode,
        0);
    fs::remove_all(tmp / "home");
    writeBytes(tmp / "s.def", makeDefBytes(3));
    writeText(tmp / "s.png", "the user's sprite JSON");

    struct {
        const char*              tool;
        std::vector<std::string> args;
        std::string              message; // the start of the line, before the path
        std::string              path;
    } const cases[] = {
        {ZR_MAP_CONVERT_TOOL,
            {"--input-zrMap", at("a.json"), "--input-h3m", at("a.h3m"), "--output-h3m", at("a"), "--tasks",
                "LoadH3M,ConvertH3MToJson"},
            "The JSON dump of '--output-h3m' names the same file as input '--input-zrMap'", "a.json"},
        {ZR_MAP_CONVERT_TOOL,
            {"--input-zrMap", at("a.json"), "--input-h3m", at("a.h3m"), "--output-zrMap", at("a.json"), "--tasks",
                "LoadH3M,SaveZR"},
            "Output '--output-zrMap' names the same file as input '--input-zrMap'", "a.json"},
        // The task reads only the JSON beside the map the command line names; the map is still an input.
        {ZR_MAP_CONVERT_TOOL, {"--input-h3m", at("b.h3m"), "--output-h3m", at("b.h3m"), "--tasks", "ConvertJsonToH3M"},
            "Output '--output-h3m' names the same file as input '--input-h3m'", "b.h3m"},
        {ZR_MAP_CONVERT_TOOL,
            {"--input-h3m", at("a.h3m"), "--input-h3svg", at("a.h3m.uncompressed"), "--dump-uncompressed", "1", "--tasks",
                "LoadH3M"},
            "The unpacked dump of '--input-h3m' names the same file as input '--input-h3svg'", "a.h3m.uncompressed"},
        {ZR_MAP_CONVERT_TOOL,
            {"--input-h3m", at("a.h3m"), "--input-h3c", at("out.h3m.json"), "--output-h3m", at("out.h3m"), "--dump-json", "1",
                "--tasks", "LoadH3M,SaveH3M"},
            "The JSON dump of '--output-h3m' names the same file as input '--input-h3c'", "out.h3m.json"},
        {ZR_ASSET_CONVERT_TOOL,
            {"--input-def", at("s.def"), "--input-json", at("s.png"), "--output-json", at("s.json"), "--tasks",
                "SpriteLoadDef,SpriteSaveUI"},
            "The PNG sheet of '--output-json' names the same file as input '--input-json'", "s.png"},
        {ZR_ASSET_CONVERT_TOOL,
            {"--input-def", at("s.def"), "--input-dat", at("s.png"), "--output-json", at("s.sprite.json"), "--mergePng", "1",
                "--tasks", "SpriteLoadDef,SpriteSavePng"},
            "The PNG image of '--output-json' names the same file as input '--input-dat'", "s.png"},
    };
    const auto before = userFiles(tmp);
    for (const auto& c : cases) {
        const auto result = runTool(c.tool, c.args, tmp / "home");
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.message + ": " + at(c.path) + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(hasLogFile(tmp / "home"));
        EXPECT_EQ(userFiles(tmp), before);
    }
}
