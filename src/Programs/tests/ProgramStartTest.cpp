// Every program that works with the game content, started as a user starts it from a folder
// without "gameResources": it says so and ends with 1, never by a signal or with a window on
// nothing. Launcher and Setup are plain windows that need no content.

#include "TestUtils.hpp"
#include "ToolProcess.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;

TEST(ProgramStart, WithoutContentEveryProgramSaysSoAndEndsWithOne)
{
    const char* const programs[] = {ZR_SKIRMISH_BENCH, ZR_SCENARIO_STUDIO, ZR_SOUND_CHECK, ZR_MAP_RENDER_TOOL, ZR_STYLE_DEMO,
        ZR_WIDGETS_DEMO, ZR_BATTLE_FIELD_DEMO, ZR_MAP_VIEW_DEMO, ZR_EDITOR_DEMO};
    for (const char* built : programs) {
        // The packs are found beside the binary: a copy in a folder of its own has none.
        TempDir        tmp;
        const fs::path program = tmp / "bin" / fs::path(built).filename();
        fs::create_directories(program.parent_path());
        fs::copy_file(built, program);
        std::vector<std::string> args;
        if (program.filename() == "MapRenderTool")
            args = {"--input", (tmp / "map.json").string(), "--output-png-surface", (tmp / "map.png").string()};

        const ToolResult result = runTool(program.string(), args, tmp / "home");
        SCOPED_TRACE(program.filename().string() + ": " + result.err);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("The game content did not load; the log tells why"));
    }
}

// Before any import every program that shows game pictures or plays its sounds says once where they
// come from.
TEST(ProgramStart, WithNothingImportedEveryProgramSaysSoOnce)
{
    const char* const programs[] = {ZR_SKIRMISH_BENCH, ZR_SCENARIO_STUDIO, ZR_SOUND_CHECK, ZR_WIDGETS_DEMO, ZR_BATTLE_FIELD_DEMO,
        ZR_MAP_VIEW_DEMO, ZR_EDITOR_DEMO};
    const std::string notice     = "The legacy game's pictures and sounds are not imported: the windows show drawn placeholders.";
    for (const char* program : programs) {
        TempDir          home;
        const ToolResult result = runToolUntil(program, {}, home.path(), notice);
        SCOPED_TRACE(fs::path(program).filename().string() + ": " + result.err);
        const size_t first = result.err.find(notice);
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(result.err.find(notice, first + 1), std::string::npos);
        EXPECT_THAT(result.err, HasSubstr("Launcher's \"Resource converter\""));
    }
}
