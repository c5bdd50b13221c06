// Runs a fuzz entry point over every file of the folders (or files) given on the command line,
// in name order. Fails when nothing was found to run, and when a message reached the logger that
// the library installs: a fuzz run prints those, so every target installs the silent one.

#include "Logger.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

size_t      g_printedMessages = 0;
std::string g_firstMessage;

// Stands in for the console logger: counts what it would print.
class PrintCounter : public Kestrum::ILoggerBackend {
public:
    bool IsLogLevelEnabled(int level) const override { return level <= Kestrum::LogLevel::Notice; }
    void FlushMessage(const std::string& message, int) const override
    {
        if (g_printedMessages++ == 0)
            g_firstMessage = message;
    }
};

}

int main(int argc, char** argv)
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<PrintCounter>());
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    if (g_printedMessages > 0) {
        std::fprintf(stderr, "%zu log messages would be printed, the first: %s\n", g_printedMessages, g_firstMessage.c_str());
        return 1;
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
