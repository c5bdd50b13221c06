#pragma once

// The task list of the two map tools; they link the map library, the frame itself does not.

#include "ConsoleToolFrame.hpp"
#include "Converter/MapConverter.hpp"

#include <algorithm>
#include <filesystem>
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

// What a legacy record's path setting names beside its binary: "JSON dump" for
// "m_outputs.m_h3m.m_json", "unpacked dump"; empty for the binary and every other setting.
inline std::string dumpName(const PathSetting& parts)
{
    if (parts.part == "m_uncompressedBinary")
        return "unpacked dump";
    return parts.part == "m_json" ? "JSON dump" : "";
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
    if (const std::string dump = dumpName(parts); !dump.empty())
        words += " (" + dump + ")";
    return std::string(parts.input ? "the input " : "the output ") + words;
}

// The tasks of the names up to the first that is no task.
inline std::vector<MapConverter::Task> knownMapConverterTasks(const std::vector<std::string>& names)
{
    std::vector<MapConverter::Task> tasks;
    for (const std::string& name : leadingKnownNames(names, MapConverter::taskNames()))
        tasks.push_back(MapConverter::stringToTask(name));
    return tasks;
}

// The path a setting names ("m_outputs.m_h3m.m_json"); empty for a setting that is no path.
inline std::filesystem::path settingPath(const MapConverter::Settings& settings, const std::string& setting)
{
    if (!setting.starts_with("m_inputs.m_") && !setting.starts_with("m_outputs.m_"))
        return {};
    const PathSetting             parts = pathSetting(setting);
    const MapConverter::PathsSet& set   = parts.input ? settings.m_inputs : settings.m_outputs;
    const std::vector<std::pair<std::string, const std::filesystem::path*>> single{
        {"zrTemplate", &set.m_zrTemplate}, {"zrMap", &set.m_zrMap}, {"jsonDiff", &set.m_jsonDiff}, {"folder", &set.m_folder}};
    for (const auto& [kind, path] : single) {
        if (kind == parts.kind)
            return *path;
    }
    const std::vector<std::pair<std::string, const MapConverter::BinaryFilePaths*>> legacy{
        {"h3m", &set.m_h3m}, {"h3c", &set.m_h3c}, {"h3svg", &set.m_h3svg}};
    for (const auto& [kind, paths] : legacy) {
        if (kind != parts.kind)
            continue;
        if (parts.part == "m_uncompressedBinary")
            return paths->m_uncompressedBinary;
        return parts.part == "m_json" ? paths->m_json : paths->m_binary;
    }
    return {};
}

// The files the tasks read from the user and write, in the order they run, for the check that no
// output names an input. A task reads its input side's paths before it writes: its output side's,
// the dumps of what it read that the flags ask for beside its inputs, and for a round trip every
// input-side path but the stored binary, which it writes and reads back (H3MRoundTripZR copies the
// native map it wrote to the input native map path). The JSON differences are written, never read.
// A dump is named as derived from its option ("JSON dump" of --output-h3m).
inline std::vector<PathUse> mapConverterPathUses(
    const std::vector<std::string>& names, const MapConverter::Settings& settings, const SettingOption& optionOf)
{
    MapConverter::Settings flags;
    flags.m_dumpUncompressedBuffers = settings.m_dumpUncompressedBuffers;
    flags.m_dumpJson                = settings.m_dumpJson;
    std::vector<PathUse> uses;
    auto                 use = [&](const std::string& setting, bool write) {
        const std::string dump = setting.starts_with("m_inputs.m_") || setting.starts_with("m_outputs.m_")
                            ? dumpName(pathSetting(setting))
                            : std::string();
        uses.push_back({optionOf(setting), settingPath(settings, setting), write, dump});
    };
    for (const MapConverter::Task task : knownMapConverterTasks(names)) {
        const bool               roundTrip = MapConverter::isRoundTrip(task);
        const auto               always    = MapConverter::missingSettings(task, {});
        std::vector<std::string> writes;
        for (const std::string& setting : always) {
            if (!setting.starts_with("m_inputs."))
                continue;
            if (!roundTrip || pathSetting(setting).part == "m_binary")
                use(setting, false);
            else
                writes.push_back(setting);
        }
        for (const std::string& setting : MapConverter::missingSettings(task, flags)) {
            const bool dump =
                setting.starts_with("m_inputs.") && std::find(always.begin(), always.end(), setting) == always.end();
            if (setting.starts_with("m_outputs.") || dump)
                writes.push_back(setting);
        }
        if (task == MapConverter::Task::H3MRoundTripZR)
            writes.push_back("m_inputs.m_zrMap");
        for (const std::string& setting : writes)
            use(setting, true);
    }
    use("m_inputs.m_jsonDiff", true);
    use("m_outputs.m_jsonDiff", true);
    return uses;
}

// Refuses, before any task runs, a list whose task lacks a setting or needs a map, campaign or
// folder list that no task before it loads; the names up to the first that is no task count,
// that one is reported when the tasks run. Writes the reason with the options to give
// ("ZRTplToZRMap needs --output-zrMap") and returns true when refused.
inline bool refuseUnrunnableTasks(const std::vector<std::string>& names, const MapConverter::Settings& settings,
    const SettingOption& optionOf, std::ostream& err)
{
    const std::vector<std::string>        known   = MapConverter::taskNames();
    const std::vector<MapConverter::Task> tasks   = knownMapConverterTasks(names);
    const auto                            problem = MapConverter::firstUnrunnable(tasks, settings);
    if (!problem)
        return false;
    const std::string name = MapConverter::taskToString(problem->m_task);

    if (refuseMissingSettings(name, problem->m_missingSettings, optionOf, describeSetting, err))
        return true;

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
