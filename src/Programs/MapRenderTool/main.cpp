// Renders maps to PNG images through a hidden map view: one map with its level and minimap images,
// or every ".h3m" map below a folder as a test render that saves nothing.

#include "ConsoleToolFrame.hpp"
#include "MapEditorWidget.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"
#include "FileIOUtils.hpp"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace Zarovia;
using Task = MapEditorWidget::ScreenshotTask;

namespace {

int readSize(const Console::ToolCommandLine& cmd, const std::string& name, int defaultValue)
{
    const uint64_t value = cmd.getUnsigned(name, static_cast<uint64_t>(defaultValue));
    if (value > static_cast<uint64_t>(INT_MAX))
        throw Console::UsageError("Option '" + name + "' does not fit a 32-bit signed number: '" + cmd.getText(name) + "'.");
    return static_cast<int>(value);
}

// Appends a task for every regular file with the exact extension ".h3m" below the folder, each
// folder's entries in name order, subfolders entered where they are met (symbolic links to
// folders are not). A folder or entry that can not be read is reported and skipped; false then.
bool collectMaps(const fs::path& folder, const Task& base, std::vector<Task>& tasks)
{
    std::error_code        ec;
    std::vector<fs::path>  entries;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        std::cerr << "Can not read the folder '" << Kestrum::pathToUtf8(folder) << "': " << ec.message() << "\n";
        return false;
    }
    std::sort(entries.begin(), entries.end());

    bool complete = true;
    for (const fs::path& entry : entries) {
        const fs::file_status link = fs::symlink_status(entry, ec);
        if (!ec && fs::is_directory(link)) {
            complete = collectMaps(entry, base, tasks) && complete;
            continue;
        }
        const bool regular = !ec && fs::is_regular_file(entry, ec);
        if (ec) {
            std::cerr << "Can not examine '" << Kestrum::pathToUtf8(entry) << "': " << ec.message() << "\n";
            complete = false;
            continue;
        }
        if (regular && entry.extension() == ".h3m") {
            Task task        = base;
            task.m_inputPath = Kestrum::pathToUtf8(entry);
            tasks.push_back(std::move(task));
        }
    }
    return complete;
}

}

int main(int argc, char** argv)
{
    Console::ToolCommandLine cmd({
        .singleValue  = {"input", "input-batch-test", "output-png-surface", "output-png-underground", "output-png-mini-surface",
             "output-png-mini-underground", "logging-level", "minimap-size", "max-size", "strict"},
        .multiValue   = {},
        .required     = {},
        .usageHeading = "Map utils invocation failed, correct usage is:\n",
        .taskNames    = {},
    });
    if (auto code = cmd.parse(argc, argv, std::cout, std::cerr))
        return *code;

    Task              task;
    const std::string batchFolder = cmd.getText("input-batch-test");
    task.m_inputPath              = cmd.getText("input");
    task.m_outputSurface          = cmd.getText("output-png-surface");
    task.m_outputUnderground      = cmd.getText("output-png-underground");
    task.m_outputMiniSurface      = cmd.getText("output-png-mini-surface");
    task.m_outputMiniUnderground  = cmd.getText("output-png-mini-underground");
    task.m_strict                 = cmd.getBool("strict");
    if (batchFolder.empty() && task.m_inputPath.empty()) {
        std::cerr << "Either --input or --input-batch-test is required\n";
        return 1;
    }

    int logLevel = 4;
    try {
        logLevel           = Console::readLogLevel(cmd);
        task.m_minimapSize = readSize(cmd, "minimap-size", 144);
        task.m_maxSize     = readSize(cmd, "max-size", 32000);
        if (task.m_maxSize < 1)
            throw Console::UsageError("Option 'max-size' expects a width of at least 1, got '" + cmd.getText("max-size") + "'.");
        // A size of 0 is fine while no minimap image is asked for.
        const bool minimapAsked = !task.m_outputMiniSurface.empty() || !task.m_outputMiniUnderground.empty();
        if (task.m_minimapSize < 1 && minimapAsked && batchFolder.empty())
            throw Console::UsageError("Option 'minimap-size' expects a size of at least 1 for the minimap images, got '"
                + cmd.getText("minimap-size") + "'.");
    } catch (const Console::UsageError& e) {
        return cmd.reportUsageError(std::cerr, e.what());
    }
    // One map is rendered for its images; the batch test saves none.
    if (batchFolder.empty() && task.m_outputSurface.empty() && task.m_outputUnderground.empty()
        && task.m_outputMiniSurface.empty() && task.m_outputMiniUnderground.empty()) {
        std::cerr << "--input needs at least one of --output-png-surface, --output-png-underground, "
                     "--output-png-mini-surface or --output-png-mini-underground\n";
        return 1;
    }

    // One map's images never go over the map; the batch test writes none.
    if (batchFolder.empty()) {
        std::vector<Console::PathUse> uses;
        for (const char* image :
            {"output-png-surface", "output-png-underground", "output-png-mini-surface", "output-png-mini-underground"})
            uses.push_back({std::string("--") + image, cmd.getPath(image), true, {}});
        if (Console::refuseOutputsOverInputs(Console::namedInputs(cmd, {"input"}), uses, std::cerr))
            return 1;
    }

    // The tool shows no window: without a display it renders offscreen.
    Console::useOffscreenPlatformWithoutDisplay();

    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("");
        core.setLoadUserMods(true);
        Gui::Application app(&core, "");
        QApplication     qtApp(argc, argv);
        // Without the game content the view has no services to render with.
        Gui::loadContentOrThrow(app, logLevel);

        MapEditorWidget editor(core.getDatabaseContainer(), core.getRandomGeneratorFactory(), app.getGraphicsLibrary(),
            app.getModelsProvider(), app.getAppSettings(), nullptr);

        int failures = 0;
        {
            std::vector<Task> tasks;
            if (!batchFolder.empty()) {
                task.m_testOnly = true;
                if (!collectMaps(fs::path(std::u8string(batchFolder.begin(), batchFolder.end())), task, tasks))
                    ++failures;
            } else {
                tasks.push_back(task);
            }
            std::vector<Task> failed;
            for (const Task& each : tasks)
                if (!editor.saveScreenshots(each))
                    failed.push_back(each);
            for (const Task& each : failed)
                std::cerr << "Failed to render: " << each.m_inputPath << "\n";
            failures += static_cast<int>(failed.size());
        }
        return failures == 0 ? 0 : 1;
    });
}
