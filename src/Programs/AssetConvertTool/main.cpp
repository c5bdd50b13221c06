// Runs the legacy archive and sprite conversion tasks named on the command line.

#include "ConsoleToolFrame.hpp"
#include "ConversionHandler.hpp"
#include "CoreApplication.hpp"
#include "QtMessageLog.hpp"

#include <QGuiApplication>

#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace Zarovia;

int main(int argc, char** argv)
{
    Console::ToolCommandLine cmd({
        .singleValue  = {"input-dat", "input-folder", "input-def", "input-json", "output-dat", "output-folder", "output-def",
             "output-json", "force", "uncompress", "cleanupFolder", "prettyJson", "mergePng", "transparentKeyColor"},
        .multiValue   = {"tasks"},
        .required     = {"tasks"},
        .usageHeading = "Converter invocation failed, correct usage is:\n",
        .taskNames    = ConversionHandler::taskNames(),
    });
    // parse returns an exit code when the program should end at once, and an empty result when it
    // should go on.
    if (auto code = cmd.parse(argc, argv, std::cout, std::cerr))
        return *code;

    ConversionHandler::Settings settings;
    // Both sides have the same four options, so the prefix picks the option, such as "input-dat",
    // and the pointer picks the half of settings that is filled in place.
    for (auto [prefix, paths] : {std::pair{"input-", &settings.m_inputs}, std::pair{"output-", &settings.m_outputs}}) {
        const std::string side(prefix);
        paths->m_datFile     = cmd.getPath(side + "dat");
        paths->m_defFile     = cmd.getPath(side + "def");
        paths->m_pngJsonFile = cmd.getPath(side + "json");
        paths->m_folder      = cmd.getPath(side + "folder");
    }
    settings.m_force               = cmd.getBool("force");
    settings.m_cleanupFolder       = cmd.getBool("cleanupFolder");
    settings.m_uncompress          = cmd.getBool("uncompress");
    settings.m_prettyJson          = cmd.getBool("prettyJson");
    settings.m_mergePng            = cmd.getBool("mergePng");
    settings.m_transparentKeyColor = cmd.getBool("transparentKeyColor");
    const auto tasks               = cmd.getList("tasks");

    // What the tasks read and write, the images beside a JSON among them, is checked against every
    // input given before anything starts.
    const auto optionOf = [](const std::string& setting) -> std::string {
        // Maps a settings member to the option that fills it, so messages can name what the user
        // typed: "m_inputs.m_datFile" becomes "--input-dat". A member without an entry gives an
        // empty string. New path members need an entry here and a line in the loop above.
        static const std::map<std::string, std::string> s_kinds{
            {"m_datFile", "dat"}, {"m_defFile", "def"}, {"m_pngJsonFile", "json"}, {"m_folder", "folder"}};
        const bool input = setting.starts_with("m_inputs.");
        const auto it    = s_kinds.find(setting.substr(setting.find('.') + 1));
        return it == s_kinds.end() ? std::string() : (input ? "--input-" : "--output-") + it->second;
    };
    // Uses are gathered over the tasks first and compared once afterwards, so a clash caused by a
    // later task is found before an earlier one has written anything.
    std::vector<Console::PathUse> uses;
    for (const std::string& name : Console::leadingKnownNames(tasks, ConversionHandler::taskNames())) {
        const ConversionHandler::Task task = ConversionHandler::stringToTask(name);
        if (Console::refuseMissingSettings(name, ConversionHandler::missingSettings(task, settings), optionOf, {}, std::cerr))
            return 1;
        for (const auto& use : ConversionHandler::pathUses(task, settings))
            uses.push_back({optionOf(use.m_setting), use.m_path, use.m_write, use.m_derived});
    }
    if (Console::refuseOutputsOverInputs(
            Console::namedInputs(cmd, {"input-dat", "input-folder", "input-def", "input-json"}), uses, std::cerr))
        return 1;

    // Declared before the Qt application and the handler, so it is destroyed after both of them.
    auto core = Console::startCoreApplication({.logLevel = 5, .loadAppBinMods = false}, std::cerr);
    if (!core)
        return 1;

    // This and the message log have to come before QGuiApplication, whose constructor loads the
    // platform plugin and may already emit messages.
    Console::useOffscreenPlatformWithoutDisplay();
    Gui::installQtMessageLog();
    QGuiApplication   gui(argc, argv);
    // The settings are moved into the handler, so the checks that read them must stay above this
    // line.
    ConversionHandler handler(std::cerr, std::move(settings));

    // One handler runs the tasks in the order given. The first failure ends the list, so the tasks
    // after it don't start, and the program then returns 1.
    const auto outcome = Console::runTaskList(tasks,
        {
            .names              = ConversionHandler::taskNames(),
            .run                = [&handler](const std::string& name) { handler.run(ConversionHandler::stringToTask(name), 0); },
            .isSilentFailure    = {},
            .stopAtFirstFailure = true,
        },
        std::cerr);
    return outcome.succeeded() ? 0 : 1;
}
