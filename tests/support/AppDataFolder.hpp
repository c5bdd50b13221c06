#pragma once

// A temporary application-data folder for the programs started inside a test, and the log lines
// they wrote there. Part of the GUI test harness.

#include "FixturePack.hpp"
#include "TestUtils.hpp"

#include "Logger.hpp"
#include "LoggerBackend.hpp"

#include <QtCore/QtGlobal>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Zarovia::Testing {

// Points LOCALAPPDATA at a fresh folder while it lives. A program start in the test installs the
// file logger there and its own Qt message handler; the console logger and Qt's default handler
// come back when the object ends.
class AppDataFolder {
public:
    AppDataFolder()
        : m_override("LOCALAPPDATA", m_root.path().string())
    { }
    ~AppDataFolder()
    {
        qInstallMessageHandler(nullptr);
        Kestrum::Logger::SetLoggerBackend(std::make_unique<Kestrum::LoggerBackendConsole>());
    }
    AppDataFolder(const AppDataFolder&)            = delete;
    AppDataFolder& operator=(const AppDataFolder&) = delete;

    // The organisation's folder, where the settings and the "Logs" folder are.
    std::filesystem::path folder() const { return m_root.path() / "Zarovia"; }

    // Puts the fixture pack (tests/data/gameResources) among the per-user packs, where the GUI
    // application finds the database "fixture"; the programs beside the binaries never see it.
    void addFixturePack() const { linkFixturePack(folder() / "Resources"); }

    // Every message of the log files (level name, elapsed time, message), oldest file first; a
    // message of several lines keeps them.
    std::vector<LogLine> logLines() const { return readLogFolder(folder() / "Logs"); }

    bool logged(int level, const std::string& message) const
    {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), LogLine{level, message}) != lines.end();
    }

    static std::vector<LogLine> readLogFolder(const std::filesystem::path& logs)
    {
        std::vector<std::filesystem::path> files;
        std::error_code                    ec;
        for (const auto& entry : std::filesystem::directory_iterator(logs, ec))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::vector<LogLine> result;
        for (const auto& file : files) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                int level = -1;
                for (int i = 0; i <= 7 && line.size() > 6; ++i)
                    if (line.compare(0, 5, Kestrum::loggerLevelName(i)) == 0 && line[5] == ' ')
                        level = i;
                const size_t close = line.find("] ");
                if (level < 0 || close == std::string::npos) {
                    if (!result.empty())
                        result.back().text += "\n" + line;
                    continue;
                }
                result.push_back({level, line.substr(close + 2)});
            }
        }
        return result;
    }

private:
    TempDir     m_root;
    EnvOverride m_override;
};

}
