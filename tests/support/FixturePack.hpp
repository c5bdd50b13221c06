#pragma once

#include <filesystem>

namespace Zarovia::Testing {

// Puts the fixture pack (tests/data/gameResources/fixture.zrmod) into a folder of per-user packs as
// a link: the programs' frame then finds the database "fixture", which is never beside the binaries.
inline void linkFixturePack(const std::filesystem::path& resources)
{
    std::filesystem::create_directories(resources);
    std::filesystem::create_directory_symlink(
        std::filesystem::path(ZR_TEST_DATA_DIR) / "gameResources" / "fixture.zrmod", resources / "fixture.zrmod");
}

}
