// Generates a map from a random-map template and runs the map converter tasks named on the command
// line on it; the first failing task ends the tool.

#include "ConsoleToolFrame.hpp"
#include "MapConverterTasks.hpp"
#include "CoreApplication.hpp"
#include "MemoryUtils.hpp"

#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <string>

using namespace Zarovia;

int main(int argc, char** argv)
{
    // The generator allocates and frees blocks of up to a hundred MB again and again (tile sets,
    // distance fields); kept by the heap, they are reused instead of mapped and faulted in anew.
    Kestrum::growHeapInLargeSteps(size_t(128) << 20, false);

    Console::ToolCommandLine cmd({
        .singleValue  = {"input-zrTpl", "output-zrMap", "output-zrTpl", "output-h3m", "logging-level", "logs-extra", "seed",
             "rng-settings-file", "stage-stop-after", "stage-show-debug", "heat-stop-after", "tile-filter"},
        .multiValue   = {"tasks"},
        .required     = {"tasks"},
        .usageHeading = "Map utils invocation failed, correct usage is:\n",
        .taskNames    = MapConverter::taskNames(),
    });
    if (auto code = cmd.parse(argc, argv, std::cout, std::cerr))
        return *code;

    MapConverter::TemplateSettings templateSettings;
    int                            logLevel = 4;
    try {
        templateSettings.m_seed         = cmd.getUnsigned("seed", 0);
        templateSettings.m_extraLogging = cmd.getBool("logs-extra");
        const int64_t heat              = cmd.getSigned("heat-stop-after", 1000);
        if (heat < std::numeric_limits<int32_t>::min() || heat > std::numeric_limits<int32_t>::max())
            throw Console::UsageError(
                "Option 'heat-stop-after' does not fit a 32-bit signed number: '" + cmd.getText("heat-stop-after") + "'.");
        templateSettings.m_stopAfterHeat    = static_cast<int32_t>(heat);
        templateSettings.m_stopAfterStage   = cmd.getText("stage-stop-after");
        templateSettings.m_showDebugStage   = cmd.getText("stage-show-debug");
        templateSettings.m_tileFilter       = cmd.getText("tile-filter");
        templateSettings.m_userSettingsPath = cmd.getPath("rng-settings-file");
        logLevel                            = Console::readLogLevel(cmd);
    } catch (const Console::UsageError& e) {
        return cmd.reportUsageError(std::cerr, e.what());
    }
    const auto tasks = cmd.getList("tasks");

    MapConverter::Settings settings;
    settings.m_inputs.m_zrTemplate    = cmd.getPath("input-zrTpl");
    settings.m_outputs.m_zrMap        = cmd.getPath("output-zrMap");
    settings.m_outputs.m_zrTemplate   = cmd.getPath("output-zrTpl");
    settings.m_outputs.m_h3m.m_binary = cmd.getPath("output-h3m");
    // What the tasks read and write is checked before the content loads and the generation runs.
    const auto optionOf = [](const std::string& setting) -> std::string {
        static const std::map<std::string, std::string> s_options{{"m_inputs.m_zrTemplate", "--input-zrTpl"},
            {"m_outputs.m_zrMap", "--output-zrMap"}, {"m_outputs.m_zrTemplate", "--output-zrTpl"},
            {"m_outputs.m_h3m.m_binary", "--output-h3m"}};
        const auto                                      it = s_options.find(setting);
        return it == s_options.end() ? std::string() : it->second;
    };
    if (Console::refuseUnrunnableTasks(tasks, settings, optionOf, std::cerr))
        return 1;
    // The generation reads the user settings file first.
    if (Console::refuseOutputsOverInputs(Console::namedInputs(cmd, {"rng-settings-file", "input-zrTpl"}),
            Console::mapConverterPathUses(tasks, settings, optionOf), std::cerr))
        return 1;

    auto core = Console::startCoreApplication({.logLevel = logLevel, .loadAppBinMods = true}, std::cerr);
    if (!core)
        return 1;

    MapConverter converter(std::cerr, core->getDatabaseContainer(), core->getRandomGeneratorFactory(), settings);
    converter.setTemplateSettings(templateSettings);

    const auto outcome = Console::runTaskList(tasks, Console::mapConverterTasks(converter, true), std::cerr);
    // Every output is written: the database, the map and their trees go back to the system with the
    // process instead of being freed block by block (exit still runs the static destructors).
    std::cout.flush();
    std::exit(outcome.succeeded() ? 0 : 1);
}
