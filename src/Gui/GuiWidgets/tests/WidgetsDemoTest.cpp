#include "TestUtils.hpp"
#include "ToolProcess.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(WidgetsDemo, ShowsTheFirstHeroOfTheConfiguredDatabase)
{
    Zarovia::Testing::TempDir home;
    std::filesystem::create_directories(home.path() / "data/Zarovia");
    std::ofstream(home.path() / "data/Zarovia/AppConfig.ini") << "[global]\ndatabaseIdList=sod_base\n";

    const auto         result = Zarovia::Testing::runToolUntil(ZR_WIDGETS_DEMO, {}, home.path(), " estimated");
    const std::string& err    = result.err;
    EXPECT_NE(err.find("WidgetsDemo: hero sod.hero."), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_EQ(err.find("Program stopped by an error"), std::string::npos) << err;
}

}
