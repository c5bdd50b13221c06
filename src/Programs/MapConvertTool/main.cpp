// Runs map converter tasks on the maps named on the command line; with one task and an input folder,
// on every h3m file of the folder tree, with a summary of the runs.

#include "ConsoleToolFrame.hpp"
#include "MapConverterTasks.hpp"
#include "CoreApplication.hpp"
#include "MemoryUtils.hpp"
#include "RandomGeneratorFactory.hpp"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

using namespace Zarovia;
namespace fs = std::filesystem;

namespace {

// The binary path and the ".uncompressed" and ".json" paths beside it; all empty for an empty path.
MapConverter::BinaryFilePaths derivedPaths(const fs::path& binary)
{
    if (binary.empty())
        return {};
    return {binary, fs::path(binary.native() + ".uncompressed"), fs::path(binary.native() + ".json")};
}

MapConverter::PathsSet readPathsSet(const Console::ToolCommandLine& cmd, const std::string& prefix)
{
    MapConverter::PathsSet set;
    set.m_zrMap    = cmd.getPath(prefix + "zrMap");
    set.m_h3m      = derivedPaths(cmd.getPath(prefix + "h3m"));
    set.m_h3c      = derivedPaths(cmd.getPath(prefix + "h3c"));
    set.m_h3svg    = derivedPaths(cmd.getPath(prefix + "h3svg"));
    set.m_jsonDiff = cmd.getPath(prefix + "diff-json");
    set.m_folder   = cmd.getPath(prefix + "folder");
    return set;
}

// Every regular file ending exactly in ".h3m" below the folder, folder links not followed, in path
// order so every machine runs them alike.
std::vector<fs::path> findMaps(const fs::path& folder)
{
    std::vector<fs::path> maps;
    std::error_code       ec;
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error("Input folder '" + folder.string() + "' is not a readable folder");
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->is_regular_file(statusError) && it->path().extension() == ".h3m")
            maps.push_back(it->path());
    }
    if (ec)
        throw std::runtime_error("Input folder '" + folder.string() + "' cannot be read: " + ec.message());
    std::sort(maps.begin(), maps.end());
    return maps;
}

// The option that gives a converter setting ("m_outputs.m_h3m.m_json" comes from --output-h3m); none
// gives the template.
std::string optionOf(const std::string& setting)
{
    if (setting == "m_dumpUncompressedBuffers")
        return "--dump-uncompressed 1";
    if (setting == "m_dumpJson")
        return "--dump-json 1";
    const Console::PathSetting parts = Console::pathSetting(setting);
    if (parts.kind == "zrTemplate")
        return {};
    return std::string(parts.input ? "--input-" : "--output-") + (parts.kind == "jsonDiff" ? "diff-json" : parts.kind);
}

void writeRunList(std::ostream& out, const char* heading, const std::vector<MapConverter::Settings>& runs)
{
    out << heading;
    for (const auto& run : runs)
        out << std::quoted(run.m_inputs.m_h3m.m_binary.string()) << "\n";
}

}

int main(int argc, char** argv)
{
    // A conversion builds a few MB of fresh memory; grown in large steps, it costs far fewer faults.
    Kestrum::growHeapInLargeSteps();

    Console::ToolCommandLine cmd({
        .singleValue = {"input-zrMap", "input-h3m", "input-h3c", "input-h3svg", "input-diff-json", "input-folder", "output-zrMap",
            "output-h3m", "output-h3c", "output-h3svg", "output-diff-json", "output-folder", "dump-uncompressed", "dump-json",
            "logging-level", "code-page"},
        .multiValue  = {"tasks"},
        .required    = {"tasks"},
        .usageHeading = "Map utils invocation failed, correct usage is:\n",
        .taskNames    = MapConverter::taskNames(),
    });
    if (auto code = cmd.parse(argc, argv, std::cout, std::cerr)) {
        // 0: the help was asked for.
        if (*code == 0)
            std::cout << "Values for --code-page, the code page of the texts of the legacy maps, campaigns and saved games "
                         "read:\n  auto (the default: found for each file), Windows-1250, Windows-1251, Windows-1252, GB18030\n";
        return *code;
    }

    MapConverter::Settings baseSettings;
    int                    logLevel = 4;
    try {
        baseSettings.m_inputs                  = readPathsSet(cmd, "input-");
        baseSettings.m_outputs                 = readPathsSet(cmd, "output-");
        baseSettings.m_dumpUncompressedBuffers = cmd.getBool("dump-uncompressed");
        baseSettings.m_dumpJson                = cmd.getBool("dump-json");
        logLevel                               = Console::readLogLevel(cmd);
        if (const std::string codePage = cmd.getText("code-page"); !codePage.empty() && codePage != "auto") {
            baseSettings.m_codePage = codePageFromName(codePage);
            if (!baseSettings.m_codePage)
                throw Console::UsageError(
                    "Option 'code-page' expects auto, Windows-1250, Windows-1251, Windows-1252 or GB18030, got '" + codePage
                    + "'.");
        }
    } catch (const Console::UsageError& e) {
        return cmd.reportUsageError(std::cerr, e.what());
    }
    const auto tasks = cmd.getList("tasks");

    const bool batchMode =
        tasks.size() == 1 && !baseSettings.m_inputs.m_folder.empty() && baseSettings.m_inputs.m_h3m.m_binary.empty();
    std::vector<MapConverter::Settings> entries;
    if (batchMode) {
        try {
            for (const auto& map : findMaps(baseSettings.m_inputs.m_folder)) {
                auto entry           = baseSettings;
                entry.m_inputs.m_h3m = derivedPaths(map);
                entries.push_back(std::move(entry));
            }
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    } else {
        entries.push_back(baseSettings);
    }

    // Every entry has the same options but the input map.
    if (!entries.empty() && Console::refuseUnrunnableTasks(tasks, entries.front(), optionOf, std::cerr))
        return 1;
    // No entry writes, dumps included, over a file it reads or any input the command line names; in
    // batch mode the maps come from the input folder. "input-diff-json" names a file written.
    const Console::SettingOption entryOptionOf = [batchMode](const std::string& setting) {
        return batchMode && setting.starts_with("m_inputs.m_h3m.") ? std::string("--input-folder") : optionOf(setting);
    };
    const auto named = Console::namedInputs(cmd, {"input-zrMap", "input-h3m", "input-h3c", "input-h3svg", "input-folder"});
    for (const auto& entry : entries) {
        if (Console::refuseOutputsOverInputs(named, Console::mapConverterPathUses(tasks, entry, entryOptionOf), std::cerr))
            return 1;
    }

    // Converting between the legacy formats and their JSON reads no database: the content is
    // loaded only when a task asks for one.
    auto core = Console::startCoreApplication({.logLevel = logLevel, .loadAppBinMods = true, .loadContent = false}, std::cerr);
    if (!core)
        return 1;
    const Console::DeferredDatabaseContainer databases(*core);
    const Core::RandomGeneratorFactory       rngFactory;

    MapConverter converter(std::cerr, &databases, &rngFactory, baseSettings);

    std::vector<MapConverter::Settings> successful, failedRoundTrip, fatal;
    for (const auto& entry : entries) {
        converter.setSettings(entry);
        const auto outcome = Console::runTaskList(tasks, Console::mapConverterTasks(converter, false), std::cerr);
        if (outcome.unknownTask)
            return 1;
        if (outcome.reportedFailures > 0)
            fatal.push_back(entry);
        else if (outcome.silentFailures > 0)
            failedRoundTrip.push_back(entry);
        else
            successful.push_back(entry);
    }

    if (batchMode) {
        writeRunList(std::cerr, "Successful runs:\n", successful);
        writeRunList(std::cerr, "\nFailed round-trip runs:\n", failedRoundTrip);
        writeRunList(std::cerr, "\nFatal error runs:\n", fatal);
    }
    return failedRoundTrip.empty() && fatal.empty() ? 0 : 1;
}
