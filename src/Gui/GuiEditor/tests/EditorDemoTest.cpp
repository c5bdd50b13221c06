/*
 * Runs the editor demo as a separate process in a temporary home directory, has it press two
 * buttons, and judges the run by its error output alone.
 */
#include "TestUtils.hpp"
#include "ToolProcess.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(EditorDemo, EditsTheFirstHeroOfTheConfiguredDatabaseWithItsDefaultArmy)
{
    Zarovia::Testing::TempDir home;
    std::filesystem::create_directories(home.path() / "data/Zarovia");
    std::ofstream(home.path() / "data/Zarovia/AppConfig.ini") << "[global]\ndatabaseIdList=sod_base\n";
    const auto         result = Zarovia::Testing::runToolUntil(ZR_EDITOR_DEMO,
                {"--press", "pushButtonSelectArtifactsBag", "--press", "pushButtonTSMajor"}, home.path(), "pressed pushButtonTSMajor");
    // Each check below prints the whole output, since the texts it looks for say little about what
    // went wrong without the lines around them.
    const std::string& err    = result.err;
    EXPECT_NE(err.find("EditorDemo: army of sod.hero."), std::string::npos) << err;
    EXPECT_NE(err.find("army of no hero estimated"), std::string::npos) << err;
    EXPECT_EQ(err.find("no button"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_EQ(err.find("Program stopped by an error"), std::string::npos) << err;
}

}
