/*
 * Copies music files one by one into a pack folder under normalized names. Each copy is renamed
 * into place only when complete, so an interrupted one never leaves a partial file under a target
 * name.
 */
#include "GameExtract.hpp"
#include "PathUtils.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace Zarovia {

void GameExtract::copyMusic(const std::filesystem::path& musicFolder, const std::filesystem::path& packFolder)
{
    std::filesystem::create_directories(packFolder);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(musicFolder)) {
        std::error_code ec;
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting settles clashes: of "Theme.mp3" and "theme.wav",
    // both meant for "theme.mp3", the capital sorts first and wins.
    std::sort(files.begin(), files.end());

    unsigned counter = 0;
    for (const auto& file : files) {
        // Programs ask for a track by its lower-case stem, and music is known by ".mp3".
        const auto      target = packFolder / std::filesystem::path(toLowerBytes(file.stem().string()) + ".mp3");
        std::error_code ec;
        if (std::filesystem::exists(target, ec) || ec)
            continue;
        auto tmp = target;
        // Process id and counter keep the temporary names of parallel processes and of successive
        // files apart.
        tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (std::filesystem::copy_file(file, tmp, ec) && !ec)
            std::filesystem::rename(tmp, target, ec);
        if (ec)
            std::filesystem::remove(tmp, ec);
    }
}

}
