// Adventure replay file: any file either loads, possibly only up to a structure error, or is
// refused; a replay that loads saves a file that loads again and saves to the same bytes.

#include "Battle/AdventureReplayData.hpp"

#include "FileIOUtils.hpp"
#include "FixtureDatabase.hpp"
#include "FuzzSupport.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// A file of this process in the temporary folder, removed when the process ends.
struct ScratchFile {
    std::filesystem::path path;

    explicit ScratchFile(const char* name)
        : path(std::filesystem::temp_directory_path() / ("ReplayDataFuzz-" + std::to_string(::getpid()) + "-" + name + ".json"))
    { }
    ~ScratchFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Zarovia::Core::IGameDatabase* database = [] {
        ZrFuzz::silenceLogging();
        return Zarovia::Testing::fixtureDatabase();
    }();
    static const ScratchFile     inputFile("input");
    static const ScratchFile     firstFile("first");
    const std::filesystem::path& input = inputFile.path;
    const std::filesystem::path& first = firstFile.path;

    Kestrum::writeFileFromBuffer(input, std::string(reinterpret_cast<const char*>(data), size));
    Zarovia::Core::AdventureReplayData replay;
    try {
        if (!replay.load(input, database))
            return 0;
    } catch (const std::exception&) {
        return 0;
    }

    ZrFuzz::check(replay.save(first), "a loaded replay saves");
    Zarovia::Core::AdventureReplayData again;
    try {
        ZrFuzz::check(again.load(first, database), "a saved replay loads");
    } catch (const std::exception&) {
        ZrFuzz::check(false, "a saved replay loads without a structure error");
    }
    const std::string firstText = Kestrum::readFileIntoBuffer(first);
    ZrFuzz::check(again.save(first), "a reloaded replay saves");
    ZrFuzz::check(Kestrum::readFileIntoBuffer(first) == firstText, "a reloaded replay saves to the same bytes");
    return 0;
}
