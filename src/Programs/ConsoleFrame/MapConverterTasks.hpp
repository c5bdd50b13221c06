#pragma once

// The task list of the two map tools; they link the map library, the frame itself does not.

#include "ConsoleToolFrame.hpp"
#include "Converter/MapConverter.hpp"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Zarovia::Console {

// Converter tasks by their exact names; a failed round trip counts without a message.
inline TaskList mapConverterTasks(MapConverter& converter, bool stopAtFirstFailure)
{
    return {
        .names = MapConverter::taskNames(),
        .run   = [&converter](const std::string& name) { converter.run(MapConverter::stringToTask(name), 0); },
        .isSilentFailure =
            [](const std::exception& e) { return dynamic_cast<const MapConverter::RoundTripException*>(&e) != nullptr; },
        .stopAtFirstFailure = stopAtFirstFailure,
    };
}

// The tool's option that gives a converter setting ("--output-zrMap" for "m_outputs.m_zrMap",
// "--dump-json 1" for "m_dumpJson"); "" when the tool has none for it.
using SettingOption = std::function<std::string(const std::string& setting)>;

// A path setting by its parts: "m_outputs.m_h3m.m_json" is an output of the kind "h3m", part "m_json".
struct PathSetting {
    bool        input = false;
    std::string kind;
    std::string part; // empty for a single path
};

inline PathSetting pathSetting(const std::string& setting)
{
    PathSetting parts;
    parts.input            = setting.starts_with("m_inputs.m_");
    const std::string path = setting.substr(std::string(parts.input ? "m_inputs.m_" : "m_outputs.m_").size());
    const size_t      dot  = path.find('.');
    parts.kind             = path.substr(0, dot);
    parts.part             = dot == std::string::npos ? "" : path.substr(dot + 1);
    return parts;
}

// A setting the tool has no option for, in words: "the input native map".
inline std::string describeSetting(const std::string& setting)
{
    if (setting == "m_dumpUncompressedBuffers")
        return "the dumps of the unpacked bytes";
    if (setting == "m_dumpJson")
        return "the JSON dumps";
    const PathSetting                                             parts = pathSetting(setting);
    static const std::vector<std::pair<std::string, std::string>> s_kinds{{"zrTemplate", "template"}, {"zrMap", "native map"},
        {"h3m", "h3m map"}, {"h3c", "h3c campaign"}, {"h3svg", "saved game"}, {"jsonDiff", "JSON difference"},
        {"folder", "folder"}};
    std::string                                                   words = parts.kind;
    for (const auto& [name, text] : s_kinds) {
        if (name == parts.kind)
            words = text;
    }
    if (parts.part == "m_uncompressedBinary")
        words += " (unpacked dump)";
    else if (parts.part == "m_json")
        words += " (JSON dump)";
    return std::string(parts.input ? "the input " : "the output ") + words;
}

// Refuses, before any task runs, a list whose task lacks a setting or needs a map, campaign or
// folder list that no task before it loads; the names up to the first that is no task count,
// that one is reported when the tasks run. Writes the reason with the options to give
// ("ZRTplToZRMap needs --output-zrMap") and returns true when refused.
inline bool refuseUnrunnableTasks(const std::vector<std::string>& names, const MapConverter::Settings& settings,
    const SettingOption& optionOf, std::ostream& err)
{
    const std::vector<std::string>  known = MapConverter::taskNames();
    std::vector<MapConverter::Task> tasks;
    for (const std::string& name : names) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            break;
        tasks.push_back(MapConverter::stringToTask(name));
    }
    const auto problem = MapConverter::firstUnrunnable(tasks, settings);
    if (!problem)
        return false;
    const std::string name = MapConverter::taskToString(problem->m_task);

    std::vector<std::string> options;
    for (const std::string& setting : problem->m_missingSettings) {
        const std::string option = optionOf(setting);
        if (option.empty()) {
            err << name << " needs " << describeSetting(setting) << ", which this tool has no option for\n";
            return true;
        }
        if (std::find(options.begin(), options.end(), option) == options.end())
            options.push_back(option);
    }
    if (!options.empty()) {
        err << name << " needs";
        for (size_t i = 0; i < options.size(); ++i)
            err << (i == 0 ? " " : ", ") << options[i];
        err << "\n";
        return true;
    }

    // The tasks that load the record from the inputs alone, with the options they read, or from
    // another record.
    const MapConverter::Record record = problem->m_missingRecord;
    std::vector<std::string>   loaders;
    for (const std::string& loader : known) {
        const MapConverter::Task task = MapConverter::stringToTask(loader);
        if (!MapConverter::loadsRecord(task, record))
            continue;
        std::string reads;
        bool        usable = true;
        for (const std::string& setting : MapConverter::missingSettings(task, {})) {
            const std::string option = optionOf(setting);
            usable                   = usable && setting.starts_with("m_inputs.") && !option.empty();
            reads += (reads.empty() ? "" : ", ") + option;
        }
        const MapConverter::Record before = MapConverter::recordNeededBy(task);
        if (before != MapConverter::Record::None)
            reads = std::string("with a ") + MapConverter::recordName(before) + " loaded";
        if (usable)
            loaders.push_back(loader + " (" + reads + ")");
    }
    err << name << " needs a " << MapConverter::recordName(record) << ", and no task before it loads one";
    for (size_t i = 0; i < loaders.size(); ++i)
        err << (i == 0 ? ": run " : i + 1 == loaders.size() ? " or " : ", ") << loaders[i];
    err << (loaders.empty() ? "" : " before it") << "\n";
    return true;
}

}
