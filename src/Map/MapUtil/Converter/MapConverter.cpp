/*
 * Runs named tasks that convert maps, saved games and campaigns between binary, JSON and folder
 * forms. A task is a fixed chain of steps without arguments: they hand data on through members
 * such as the buffer and the loaded records, and paths through m_inputFilename and
 * m_outputFilename, which must be set before the step that uses them. Composite tasks call run
 * again one level deeper. Loads are bracketed by beginLoad and endLoad, so a save after a failed
 * load is refused. Round trips convert there and back and then compare two files that the same run
 * wrote. The static-style queries answer beforehand what a task list lacks.
 */
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"

#include "Database/IGameDatabaseContainer.hpp"
#include "Reflection/EnumNames.hpp"

#include "FileIOUtils.hpp"
#include "TaskScopeLogger.hpp"

#include <algorithm>
#include <system_error>

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::MapConverter::Task> {
    using E                       = Zarovia::MapConverter::Task;
    // A new Task needs a row here. The names serve stringToTask, log lines and error texts, and
    // taskNames stops at the first value without one.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"CheckBinaryInputOutputEquality", E::CheckBinaryInputOutputEquality},
            {"CheckJsonInputOutputEquality", E::CheckJsonInputOutputEquality},
            {"ConvertH3MToJson", E::ConvertH3MToJson},
            {"ConvertJsonToH3M", E::ConvertJsonToH3M},
            {"ConvertH3SVGToJson", E::ConvertH3SVGToJson},
            {"ConvertJsonToH3SVG", E::ConvertJsonToH3SVG},
            {"ConvertH3CToFolderList", E::ConvertH3CToFolderList},
            {"LoadZRTpl", E::LoadZRTpl},
            {"LoadZR", E::LoadZR},
            {"SaveZR", E::SaveZR},
            {"LoadH3M", E::LoadH3M},
            {"SaveH3M", E::SaveH3M},
            {"LoadH3C", E::LoadH3C},
            {"SaveH3C", E::SaveH3C},
            {"LoadFolder", E::LoadFolder},
            {"SaveFolder", E::SaveFolder},
            {"ZRMapToH3M", E::ZRMapToH3M},
            {"H3MToZRMap", E::H3MToZRMap},
            {"ZRTplToZRMap", E::ZRTplToZRMap},
            {"H3MRoundTripJson", E::H3MRoundTripJson},
            {"H3SVGRoundTripJson", E::H3SVGRoundTripJson},
            {"H3MRoundTripZR", E::H3MRoundTripZR},
        });
};

namespace Zarovia {

// The stream is kept by reference and must outlive the converter. The database container may be
// null; that becomes an error once selectDatabase is called.
MapConverter::MapConverter(std::ostream& logOutput, const Core::IGameDatabaseContainer* databaseContainer,
    const Core::IRandomGeneratorFactory* rngFactory, Settings settings)
    : m_logOutput(logOutput)
    , m_databaseContainer(databaseContainer)
    , m_rngFactory(rngFactory)
    , m_settings(std::move(settings))
{ }

// Swaps the settings as a whole. Loaded records and the marks of failed loads stay as they are.
void MapConverter::setSettings(Settings settings)
{
    m_settings = std::move(settings);
}

void MapConverter::setTemplateSettings(TemplateSettings settings)
{
    m_templateSettings = std::move(settings);
}

MapConverter::Task MapConverter::stringToTask(std::string_view name)
{
    return Kestrum::Reflection::enumFromName<Task>(name);
}

std::string MapConverter::taskToString(Task task)
{
    return std::string(Kestrum::Reflection::enumToName(task));
}

// Relies on enumToName giving an empty string for a value that is not in the table, as this is the
// loop's one way out.
std::vector<std::string> MapConverter::taskNames()
{
    // The values run from 1 without a hole; the first without a name ends them.
    std::vector<std::string> names;
    for (int value = 1;; ++value) {
        std::string name = taskToString(static_cast<Task>(value));
        if (name.empty())
            return names;
        names.push_back(std::move(name));
    }
}

int MapConverter::databaseKind(MapFormat format, int64_t hotaVer1)
{
    // Must come before the next test, which also matches HOTA3. HOTA3 with hotaVer1 of 5 gives 3
    // and with 4 gives 2, while HOTA1 gives 2 whatever the version says.
    if (format == MapFormat::HOTA3 && hotaVer1 >= 5)
        return 3;
    if (format == MapFormat::HOTA1 || format == MapFormat::HOTA2 || format == MapFormat::HOTA3)
        return 2;
    return 1;
}

const char* MapConverter::databaseName(int kind)
{
    // The empty first entry lets the kind serve directly as the index; a kind outside 1 to 3 gives
    // an empty name.
    static const char* const names[] = {"", "sod_base", "hota_base", "hota_factory"};
    return kind >= 1 && kind <= 3 ? names[kind] : "";
}

// The result is not null: a missing container and a container without this database end in the
// same exception, which names both the database and the format.
const Core::IGameDatabase* MapConverter::selectDatabase(MapFormat format, int64_t hotaVer1) const
{
    const int                  kind     = databaseKind(format, hotaVer1);
    const Core::IGameDatabase* database = m_databaseContainer ? m_databaseContainer->getDatabase(kind) : nullptr;
    if (!database)
        throw std::runtime_error("Game database '" + std::string(databaseName(kind)) + "' for map format '"
            + std::string(Kestrum::Reflection::enumToName(format)) + "' is not available");
    return database;
}

void MapConverter::safeCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    Kestrum::safeCopy(from, to);
}

void MapConverter::setInputFilename(const std::filesystem::path& file, std::string_view name)
{
    if (file.empty())
        throw std::runtime_error("Path '" + std::string(name) + "' is empty");
    // The error code keeps two cases apart. A path that is simply absent leaves ec clear and gets
    // the message below, while a lookup that fails, for example for lack of permission, is thrown
    // with the system's reason.
    std::error_code ec;
    const bool      exists = std::filesystem::exists(file, ec);
    if (ec)
        throw std::filesystem::filesystem_error("exists", file, ec);
    if (!exists)
        throw std::runtime_error("Path '" + pathToUtf8(file) + "' is not exist!");
    // Stored after the checks, so a refused path leaves the former input in place. A folder passes
    // as well, which LoadFolder depends on.
    m_inputFilename = file;
}

// Existence is not checked, since the file is usually about to be created. The name is used just
// for the message about an empty path.
void MapConverter::setOutputFilename(const std::filesystem::path& file, std::string_view name)
{
    if (file.empty())
        throw std::runtime_error("Path '" + std::string(name) + "' is empty");
    m_outputFilename = file;
}

// Runs one step under its own log scope. Level 1 gives an indent of (1 + 1) * 2 = 4 spaces.
void MapConverter::run(Step step, const char* name, int level)
{
    m_indent      = std::string(static_cast<size_t>(level + 1) * 2, ' ');
    // Stays set after the step returns, so an error text names the step that failed. Code that
    // continues after a nested run has to set it again if it may throw.
    m_currentTask = name;
    Kestrum::TaskScopeLogger scope(name, level, &m_logOutput);
    (this->*step)();
}

void MapConverter::run(Task task, int level)
{
    m_currentTask = taskToString(task);
    // Nested tasks arrive with a higher level and must not clear these, or an outer task would
    // lose what its earlier parts recorded.
    if (level == 0) {
        m_writtenFiles.clear();
        m_damagedTrailer.clear();
    }
    try {
        Kestrum::TaskScopeLogger scope(m_currentTask, level, &m_logOutput);
        runTask(task, level);
    } catch (const RoundTripException&) {
        throw;
    } catch (const ConverterExpection&) {
        throw;
    } catch (const std::exception& e) {
        throw ConverterExpection("Exception thrown during execution of task '" + m_currentTask + "': " + e.what());
    }
}

namespace {

// An entry pairs a setting's name, as shown to the user, with a pointer into the Settings it came
// from, so it must not outlive that object.
struct SettingNeed {
    std::string                  name;
    const std::filesystem::path* path;
};

// The paths a task that is no round trip reads and writes, in the order it uses them.
void addPathNeeds(MapConverter::Task task, const MapConverter::Settings& settings, std::vector<SettingNeed>& paths)
{
    using Task                          = MapConverter::Task;
    // These lists mirror the ZR_IN and ZR_OUT calls in runTask. A path or condition changed there
    // must change here too, or missingSettings reports the wrong names.
    const MapConverter::PathsSet& in    = settings.m_inputs;
    const MapConverter::PathsSet& out   = settings.m_outputs;
    const bool                    dumpU = settings.m_dumpUncompressedBuffers;
    const bool                    dumpJ = settings.m_dumpJson;
    // Stores the address of the path, so callers must pass a member of settings and not a
    // temporary.
    auto                          need  = [&paths](std::string name, const std::filesystem::path& path, bool when = true) {
        if (when)
            paths.push_back({std::move(name), &path});
    };
    // The legacy record's binary to its JSON form and back.
    auto toJson = [&](const std::string& kind, const MapConverter::BinaryFilePaths& from,
                      const MapConverter::BinaryFilePaths& to) {
        need("m_inputs." + kind + ".m_binary", from.m_binary);
        // Although it belongs to m_inputs, this path is written: it receives the unpacked bytes of
        // the input when the dump flag is set.
        need("m_inputs." + kind + ".m_uncompressedBinary", from.m_uncompressedBinary, dumpU);
        need("m_outputs." + kind + ".m_json", to.m_json);
    };
    auto fromJson = [&](const std::string& kind, const MapConverter::BinaryFilePaths& from,
                        const MapConverter::BinaryFilePaths& to) {
        need("m_inputs." + kind + ".m_json", from.m_json);
        need("m_outputs." + kind + ".m_uncompressedBinary", to.m_uncompressedBinary, dumpU);
        need("m_outputs." + kind + ".m_binary", to.m_binary);
    };
    // A legacy record written with the dumps the flags ask for.
    auto save = [&](const std::string& kind, const MapConverter::BinaryFilePaths& to) {
        // Both dumps are optional here, while the packed binary is needed in every case.
        need("m_outputs." + kind + ".m_json", to.m_json, dumpJ);
        need("m_outputs." + kind + ".m_uncompressedBinary", to.m_uncompressedBinary, dumpU);
        need("m_outputs." + kind + ".m_binary", to.m_binary);
    };
    switch (task) {
        case Task::ConvertH3MToJson: toJson("m_h3m", in.m_h3m, out.m_h3m); break;
        case Task::ConvertJsonToH3M: fromJson("m_h3m", in.m_h3m, out.m_h3m); break;
        case Task::ConvertH3SVGToJson: toJson("m_h3svg", in.m_h3svg, out.m_h3svg); break;
        case Task::ConvertJsonToH3SVG: fromJson("m_h3svg", in.m_h3svg, out.m_h3svg); break;
        case Task::LoadZRTpl: need("m_inputs.m_zrTemplate", in.m_zrTemplate); break;
        case Task::LoadZR: need("m_inputs.m_zrMap", in.m_zrMap); break;
        case Task::SaveZR: need("m_outputs.m_zrMap", out.m_zrMap); break;
        case Task::LoadH3M:
            // The binary is read; the other two are dumps that the load writes beside it.
            need("m_inputs.m_h3m.m_binary", in.m_h3m.m_binary);
            need("m_inputs.m_h3m.m_uncompressedBinary", in.m_h3m.m_uncompressedBinary, dumpU);
            need("m_inputs.m_h3m.m_json", in.m_h3m.m_json, dumpJ);
            break;
        case Task::SaveH3M: save("m_h3m", out.m_h3m); break;
        case Task::LoadH3C:
            // There is no entry for an uncompressed dump, because LoadH3C writes none even when
            // that flag is set.
            need("m_inputs.m_h3c.m_binary", in.m_h3c.m_binary);
            need("m_inputs.m_h3c.m_json", in.m_h3c.m_json, dumpJ);
            break;
        case Task::SaveH3C: save("m_h3c", out.m_h3c); break;
        case Task::LoadFolder: need("m_inputs.m_folder", in.m_folder); break;
        case Task::SaveFolder: need("m_outputs.m_folder", out.m_folder); break;
        // Composite tasks collect the needs of their parts in running order. The file is not
        // handed from one part to the next here; the record in memory is.
        case Task::ZRMapToH3M:
            addPathNeeds(Task::LoadZR, settings, paths);
            addPathNeeds(Task::SaveH3M, settings, paths);
            break;
        case Task::H3MToZRMap:
            addPathNeeds(Task::LoadH3M, settings, paths);
            addPathNeeds(Task::SaveZR, settings, paths);
            break;
        case Task::ZRTplToZRMap:
            addPathNeeds(Task::LoadZRTpl, settings, paths);
            addPathNeeds(Task::SaveZR, settings, paths);
            break;
        // The tasks left over name no paths. The two equality checks work on the file names set
        // beforehand, and ConvertH3CToFolderList works in memory.
        default: break;
    }
}

}

// Returns the names of flags and paths that the task needs and that are unset, flags first; an
// empty list means nothing is lacking. It looks just at the settings and does not test whether
// files exist.
std::vector<std::string> MapConverter::missingSettings(Task task, const Settings& settings)
{
    const PathsSet&          in  = settings.m_inputs;
    const PathsSet&          out = settings.m_outputs;
    std::vector<SettingNeed> paths;
    // The legacy triples: the binary read with its dump, the JSON written, the binary written with its dump.
    auto legacy = [&paths](const std::string& kind, const BinaryFilePaths& from, const BinaryFilePaths& to) {
        // Unlike in addPathNeeds, the dumps are listed without a condition: a round trip compares
        // the uncompressed files, so it can't do without them.
        paths.push_back({"m_inputs." + kind + ".m_binary", &from.m_binary});
        paths.push_back({"m_inputs." + kind + ".m_uncompressedBinary", &from.m_uncompressedBinary});
        paths.push_back({"m_outputs." + kind + ".m_json", &to.m_json});
        paths.push_back({"m_outputs." + kind + ".m_binary", &to.m_binary});
        paths.push_back({"m_outputs." + kind + ".m_uncompressedBinary", &to.m_uncompressedBinary});
    };
    const bool roundTrip = isRoundTrip(task);
    switch (task) {
        // The input path for the handed-over JSON is not demanded, because HandOver fills it from
        // the output path when it is empty. The same goes for m_inputs.m_zrMap in H3MRoundTripZR.
        case Task::H3MRoundTripJson: legacy("m_h3m", in.m_h3m, out.m_h3m); break;
        case Task::H3SVGRoundTripJson: legacy("m_h3svg", in.m_h3svg, out.m_h3svg); break;
        case Task::H3MRoundTripZR:
            legacy("m_h3m", in.m_h3m, out.m_h3m);
            // Position 2 is right after the two h3m inputs, so the files of the first leg are
            // named before the h3m outputs of the second.
            paths.insert(paths.begin() + 2, {{"m_inputs.m_h3m.m_json", &in.m_h3m.m_json}, {"m_outputs.m_zrMap", &out.m_zrMap}});
            break;
        default: addPathNeeds(task, settings, paths); break;
    }
    std::vector<std::string> missing;
    // A round trip can't run without its dump flags, so their absence is itself reported as a
    // missing setting.
    if (roundTrip && !settings.m_dumpUncompressedBuffers)
        missing.push_back("m_dumpUncompressedBuffers");
    // The JSON comparison needs the h3m JSON dumps of this run.
    if (task == Task::H3MRoundTripZR && !settings.m_dumpJson)
        missing.push_back("m_dumpJson");
    for (const SettingNeed& need : paths) {
        // A name is added once, even if several parts of a task ask for the same path.
        if (need.path->empty() && std::find(missing.begin(), missing.end(), need.name) == missing.end())
            missing.push_back(need.name);
    }
    return missing;
}

bool MapConverter::isRoundTrip(Task task)
{
    return task == Task::H3MRoundTripJson || task == Task::H3SVGRoundTripJson || task == Task::H3MRoundTripZR;
}

// Names the record that must already be in memory when the task starts. Composite tasks such as
// H3MToZRMap give None because their first part loads the map. Keep this in step with the
// requireLoaded calls in runTask.
MapConverter::Record MapConverter::recordNeededBy(Task task)
{
    switch (task) {
        case Task::SaveZR:
        case Task::SaveH3M: return Record::Map;
        case Task::SaveH3C:
        case Task::ConvertH3CToFolderList: return Record::Campaign;
        case Task::SaveFolder: return Record::FolderList;
        default: return Record::None;
    }
}

bool MapConverter::loadsRecord(Task task, Record record)
{
    switch (record) {
        case Record::Map:
            // H3MRoundTripZR counts because it runs H3MToZRMap inside. The two JSON round trips
            // don't, as they contain no task that loads a map.
            return task == Task::LoadZRTpl || task == Task::LoadZR || task == Task::LoadH3M || task == Task::ZRMapToH3M
                || task == Task::H3MToZRMap || task == Task::ZRTplToZRMap || task == Task::H3MRoundTripZR;
        // LoadFolder appears here and in the next case, since it fills both the campaign and the
        // folder list.
        case Record::Campaign: return task == Task::LoadH3C || task == Task::LoadFolder;
        case Record::FolderList: return task == Task::LoadFolder || task == Task::ConvertH3CToFolderList;
        case Record::None: return false;
    }
    return false;
}

const char* MapConverter::recordName(Record record)
{
    switch (record) {
        case Record::Map: return "map";
        case Record::Campaign: return "campaign";
        case Record::FolderList: return "folder list";
        case Record::None: break;
    }
    return "";
}

// Walks the list as if running it and returns the first task that lacks a setting or a record,
// with its position. With the paths set, LoadH3M then SaveZR passes, while SaveZR then LoadH3M
// gives position 0 and Record::Map. Records loaded before this list are not taken into account.
std::optional<MapConverter::Unrunnable> MapConverter::firstUnrunnable(const std::vector<Task>& tasks, const Settings& settings)
{
    std::set<Record> loaded;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const Task   task = tasks[i];
        const Record need = recordNeededBy(task);
        // Both kinds of lack are gathered before returning, so one answer can carry missing
        // settings and a missing record together.
        Unrunnable   problem{i, task, missingSettings(task, settings), Record::None};
        if (need != Record::None && !loaded.contains(need))
            problem.m_missingRecord = need;
        if (!problem.m_missingSettings.empty() || problem.m_missingRecord != Record::None)
            return problem;
        // Done after the check, so a task can't meet its own need: ConvertH3CToFolderList supplies
        // the folder list but still has to find a campaign.
        for (const Record record : {Record::Map, Record::Campaign, Record::FolderList}) {
            if (loadsRecord(task, record))
                loaded.insert(record);
        }
    }
    return std::nullopt;
}

// Marks the record as failed before the load begins. An exception on the way skips endLoad and
// leaves the mark, so no extra handler is needed.
void MapConverter::beginLoad(Record record)
{
    m_failedLoads.insert(record);
}

// Call this as the last act of a load, after the record is complete.
void MapConverter::endLoad(Record record)
{
    m_failedLoads.erase(record);
}

// The set holds failed loads, so a record that no task has tried to load is not refused here;
// firstUnrunnable finds that case from the order of tasks.
void MapConverter::requireLoaded(Record record) const
{
    if (m_failedLoads.contains(record))
        throw std::runtime_error(std::string("No ") + recordName(record) + " is loaded: the last task that loaded one failed");
}

// Before any step runs; the flags are named first, as they always were.
void MapConverter::requireRoundTripSettings(Task task) const
{
    const std::vector<std::string> missing = missingSettings(task, m_settings);
    std::string                    paths;
    // The flags stand first in the list, so a missing one throws before any path is collected.
    // Missing paths are joined into one message, such as "H3MRoundTripJson needs
    // m_inputs.m_h3m.m_binary, m_outputs.m_h3m.m_json".
    for (const std::string& name : missing) {
        if (name == "m_dumpUncompressedBuffers")
            throw std::runtime_error("You need to set dumpUncompressedBuffers");
        if (name == "m_dumpJson")
            throw std::runtime_error("You need to set dumpJson");
        paths += (paths.empty() ? "" : ", ") + name;
    }
    if (!paths.empty())
        throw std::runtime_error(taskToString(task) + " needs " + paths);
}

void MapConverter::noteWritten(const std::filesystem::path& file)
{
    m_writtenFiles.insert(file.lexically_normal());
}

// A round trip passes only on two distinct files that it wrote itself.
void MapConverter::requireFreshPair()
{
    const auto in  = m_inputFilename.lexically_normal();
    const auto out = m_outputFilename.lexically_normal();
    // A file compared with itself is equal whatever the conversion did, so the result would prove
    // nothing.
    if (in == out)
        throw std::runtime_error("Round trip compares '" + pathToUtf8(in) + "' with itself");
    for (const auto& file : {in, out}) {
        // Catches a file left by an earlier run, which could match although this run produced
        // nothing there.
        if (!m_writtenFiles.contains(file))
            throw std::runtime_error("Round trip compares '" + pathToUtf8(file) + "', which this run did not write");
    }
}

namespace {

// The file a round trip wrote, for the step that reads it back: copied to the input path when the
// settings give one, else read where it was written (and the input path is empty again after).
class HandOver {
public:
    // The written path must not be empty, which requireRoundTripSettings has checked by then.
    // Whether the input was empty is noted before the body fills it, and the destructor needs that
    // answer.
    HandOver(const std::filesystem::path& written, std::filesystem::path& input)
        : m_input(input)
        , m_derived(input.empty())
    {
        if (m_derived)
            m_input = written;
        else
            MapConverter::safeCopy(written, input);
    }
    // Also runs when the second leg throws, so the settings don't keep a path the user did not
    // give. A path that was given stays.
    ~HandOver()
    {
        if (m_derived)
            m_input.clear();
    }
    // A copy would clear the same settings entry a second time, perhaps while the first is still
    // in use.
    HandOver(const HandOver&)            = delete;
    HandOver& operator=(const HandOver&) = delete;

private:
    // Refers to the entry inside m_settings, so the settings must stay in place while this object
    // lives.
    std::filesystem::path& m_input;
    bool                   m_derived;
};

}

// The step's own name becomes its log title and the task name in errors, so renaming a method
// changes those texts. The macros expect a local variable called level.
#define ZR_STEP(name) run(&MapConverter::name, #name, level + 1)
// The member's spelling becomes the name in the message about an empty path, and it matches the
// names that missingSettings returns.
#define ZR_IN(member) setInputFilename(m_settings.member, #member)
#define ZR_OUT(member) setOutputFilename(m_settings.member, #member)

// Carries out one task; run supplies the logging and the wrapping of errors around it.
void MapConverter::runTask(Task task, int level)
{
    const bool dumpU = m_settings.m_dumpUncompressedBuffers;
    const bool dumpJ = m_settings.m_dumpJson;

    switch (task) {
        case Task::Invalid: throw std::runtime_error("Can't execute invalid task.");
        // Both checks take the two file names as they stand. A caller who runs them directly must
        // set input and output first, as the round trips below do.
        case Task::CheckBinaryInputOutputEquality: checkBinaryInputOutputEquality(); break;
        case Task::CheckJsonInputOutputEquality: checkJsonInputOutputEquality(); break;
        case Task::ConvertH3MToJson:
            ZR_IN(m_inputs.m_h3m.m_binary);
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(detectCompression);
            ZR_STEP(uncompressRaw);
            // Dumped between unpacking and parsing, so the raw bytes are on disk even when the
            // parser then rejects them.
            if (dumpU) {
                ZR_OUT(m_inputs.m_h3m.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            ZR_STEP(binaryDeserializeH3M);
            ZR_OUT(m_outputs.m_h3m.m_json);
            // This task goes straight from the parsed record to text, while the saved game below
            // passes through propertySerializeH3SVG first.
            ZR_STEP(writeJsonText);
            break;
        case Task::ConvertJsonToH3M:
            ZR_IN(m_inputs.m_h3m.m_json);
            ZR_STEP(readJsonToProperty);
            ZR_STEP(propertyDeserializeH3M);
            ZR_STEP(binarySerializeH3M);
            // The dump belongs between serializing and compressRaw, while the buffer holds the
            // plain bytes.
            if (dumpU) {
                ZR_OUT(m_outputs.m_h3m.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            // The buffer is shared by the tasks and may still carry the method detected in an
            // earlier load, so the method is set here for each save.
            m_buffer.m_compressionMethod = CompressionMethod::Gzip;
            ZR_STEP(compressRaw);
            ZR_OUT(m_outputs.m_h3m.m_binary);
            ZR_STEP(writeBinaryBufferData);
            break;
        case Task::ConvertH3SVGToJson:
            ZR_IN(m_inputs.m_h3svg.m_binary);
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(detectCompression);
            ZR_STEP(uncompressRaw);
            if (dumpU) {
                ZR_OUT(m_inputs.m_h3svg.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            ZR_STEP(binaryDeserializeH3SVG);
            ZR_STEP(propertySerializeH3SVG);
            ZR_OUT(m_outputs.m_h3svg.m_json);
            ZR_STEP(writeJsonFromProperty);
            break;
        case Task::ConvertJsonToH3SVG:
            ZR_IN(m_inputs.m_h3svg.m_json);
            ZR_STEP(readJsonToProperty);
            ZR_STEP(propertyDeserializeH3SVG);
            ZR_STEP(binarySerializeH3SVG);
            if (dumpU) {
                ZR_OUT(m_outputs.m_h3svg.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            m_buffer.m_compressionMethod = CompressionMethod::Gzip;
            ZR_STEP(compressRaw);
            ZR_OUT(m_outputs.m_h3svg.m_binary);
            ZR_STEP(writeBinaryBufferData);
            break;
        case Task::ConvertH3CToFolderList:
            // Checked before beginLoad, so a refusal for lack of a campaign does not mark the
            // folder list as failed.
            requireLoaded(Record::Campaign);
            beginLoad(Record::FolderList);
            convertH3CToFolderList();
            endLoad(Record::FolderList);
            break;
        case Task::LoadZRTpl:
            // Comes even before the input path is checked. A missing file therefore marks the map
            // as failed, and a later SaveZR can't write out the previous map under the new name.
            beginLoad(Record::Map);
            ZR_IN(m_inputs.m_zrTemplate);
            ZR_STEP(readJsonToProperty);
            ZR_STEP(propertyDeserializeZR);
            endLoad(Record::Map);
            break;
        case Task::LoadZR:
            beginLoad(Record::Map);
            ZR_IN(m_inputs.m_zrMap);
            ZR_STEP(readJsonToProperty);
            ZR_STEP(propertyDeserializeZR);
            endLoad(Record::Map);
            break;
        case Task::SaveZR:
            // Stops before the output is touched if the last load of a map failed.
            requireLoaded(Record::Map);
            ZR_STEP(propertySerializeZR);
            ZR_OUT(m_outputs.m_zrMap);
            ZR_STEP(writeJsonFromProperty);
            break;
        case Task::LoadH3M:
            beginLoad(Record::Map);
            ZR_IN(m_inputs.m_h3m.m_binary);
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(detectCompression);
            ZR_STEP(uncompressRaw);
            if (dumpU) {
                ZR_OUT(m_inputs.m_h3m.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            ZR_STEP(binaryDeserializeH3M);
            // Dumps the legacy record as it was read, before it is converted. H3MRoundTripZR later
            // compares this file with the one SaveH3M writes.
            if (dumpJ) {
                ZR_STEP(propertySerializeH3M);
                ZR_OUT(m_inputs.m_h3m.m_json);
                ZR_STEP(writeJsonFromProperty);
            }
            // The conversion is part of the load: if it throws, the map stays marked as failed.
            ZR_STEP(convertH3MtoZR);
            endLoad(Record::Map);
            break;
        case Task::SaveH3M:
            requireLoaded(Record::Map);
            // Must come first, as the JSON dump and the binary are both made from the legacy
            // record it fills.
            ZR_STEP(convertZRtoH3M);
            if (dumpJ) {
                ZR_STEP(propertySerializeH3M);
                ZR_OUT(m_outputs.m_h3m.m_json);
                ZR_STEP(writeJsonFromProperty);
            }
            ZR_STEP(binarySerializeMapAsH3M);
            if (dumpU) {
                ZR_OUT(m_outputs.m_h3m.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            m_buffer.m_compressionMethod = CompressionMethod::Gzip;
            ZR_STEP(compressRaw);
            ZR_OUT(m_outputs.m_h3m.m_binary);
            ZR_STEP(writeBinaryBufferData);
            break;
        case Task::LoadH3C:
            beginLoad(Record::Campaign);
            ZR_IN(m_inputs.m_h3c.m_binary);
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(detectCompression);
            // Campaigns use the variant for several parts here and, in SaveH3C, its counterpart
            // compressRawParts; maps use the plain pair.
            ZR_STEP(uncompressRawParts);
            ZR_STEP(binaryDeserializeH3C);
            if (dumpJ) {
                ZR_STEP(propertySerializeH3C);
                ZR_OUT(m_inputs.m_h3c.m_json);
                ZR_STEP(writeJsonFromProperty);
            }
            endLoad(Record::Campaign);
            break;
        case Task::SaveH3C:
            requireLoaded(Record::Campaign);
            // No conversion precedes this, since the campaign is written from the same record that
            // LoadH3C filled.
            if (dumpJ) {
                ZR_STEP(propertySerializeH3C);
                ZR_OUT(m_outputs.m_h3c.m_json);
                ZR_STEP(writeJsonFromProperty);
            }
            ZR_STEP(binarySerializeH3C);
            if (dumpU) {
                ZR_OUT(m_outputs.m_h3c.m_uncompressedBinary);
                ZR_STEP(writeBinaryBufferDataAsUncompressed);
            }
            m_buffer.m_compressionMethod = CompressionMethod::Gzip;
            ZR_STEP(compressRawParts);
            ZR_OUT(m_outputs.m_h3c.m_binary);
            ZR_STEP(writeBinaryBufferData);
            break;
        case Task::LoadFolder:
            // One read fills both records, so a failure anywhere in it marks both, and neither can
            // be saved afterwards.
            beginLoad(Record::Campaign);
            beginLoad(Record::FolderList);
            ZR_IN(m_inputs.m_folder);
            // The root must be set before readFolderList, which takes no path of its own.
            m_folderList.m_root = m_inputFilename;
            readFolderList();
            endLoad(Record::Campaign);
            endLoad(Record::FolderList);
            break;
        case Task::SaveFolder:
            requireLoaded(Record::FolderList);
            ZR_OUT(m_outputs.m_folder);
            // Redirects the list to the output folder, and the root stays there after the save.
            m_folderList.m_root = m_outputFilename;
            writeFolderList();
            break;
        case Task::ZRMapToH3M:
            // The parts do their own bracketing and checks, so a failed LoadZR throws here and
            // SaveH3M does not start.
            run(Task::LoadZR, level + 1);
            run(Task::SaveH3M, level + 1);
            break;
        case Task::H3MToZRMap:
            run(Task::LoadH3M, level + 1);
            run(Task::SaveZR, level + 1);
            break;
        case Task::ZRTplToZRMap:
            run(Task::LoadZRTpl, level + 1);
            // LoadZRTpl has already closed its bracket, but this step changes the map again. A
            // second bracket keeps a half converted map from being saved.
            beginLoad(Record::Map);
            ZR_STEP(convertZRTPLtoZR);
            endLoad(Record::Map);
            run(Task::SaveZR, level + 1);
            break;
        case Task::H3MRoundTripJson: {
            // Settings are checked before any step, so a round trip with incomplete settings fails
            // without having written files.
            requireRoundTripSettings(task);
            // Forgets files from before this point, even if the trip runs as a nested task, so
            // that just its own files can pass requireFreshPair.
            m_writtenFiles.clear();
            run(Task::ConvertH3MToJson, level + 1);
            {
                // The inner block limits the hand-over to the second leg; the input path is
                // restored before the comparison starts.
                const HandOver json(m_settings.m_outputs.m_h3m.m_json, m_settings.m_inputs.m_h3m.m_json);
                run(Task::ConvertJsonToH3M, level + 1);
            }
            // Compares the unpacked bytes of the original with those rebuilt from JSON. The gzip
            // files are unsuitable, as equal content can be packed into different bytes.
            ZR_IN(m_inputs.m_h3m.m_uncompressedBinary);
            ZR_OUT(m_outputs.m_h3m.m_uncompressedBinary);
            // The nested runs left the name of their last step here. Without this, an error from
            // requireFreshPair would blame that step instead of the round trip.
            m_currentTask = taskToString(task);
            requireFreshPair();
            run(Task::CheckBinaryInputOutputEquality, level + 1);
            break;
        }
        case Task::H3SVGRoundTripJson: {
            requireRoundTripSettings(task);
            m_writtenFiles.clear();
            run(Task::ConvertH3SVGToJson, level + 1);
            {
                // Same pattern as the h3m trip: the JSON written by the first leg becomes the
                // input of the second.
                const HandOver json(m_settings.m_outputs.m_h3svg.m_json, m_settings.m_inputs.m_h3svg.m_json);
                run(Task::ConvertJsonToH3SVG, level + 1);
            }
            ZR_IN(m_inputs.m_h3svg.m_uncompressedBinary);
            ZR_OUT(m_outputs.m_h3svg.m_uncompressedBinary);
            m_currentTask = taskToString(task);
            requireFreshPair();
            run(Task::CheckBinaryInputOutputEquality, level + 1);
            break;
        }
        case Task::H3MRoundTripZR: {
            requireRoundTripSettings(task);
            m_writtenFiles.clear();
            // The first leg also leaves the h3m JSON and uncompressed dumps under m_inputs. Both
            // comparisons below use them as the expected side.
            run(Task::H3MToZRMap, level + 1);
            {
                const HandOver map(m_settings.m_outputs.m_zrMap, m_settings.m_inputs.m_zrMap);
                run(Task::ZRMapToH3M, level + 1);
            }
            // The JSON is compared first, and if that check throws, the binary comparison is not
            // reached.
            ZR_IN(m_inputs.m_h3m.m_json);
            ZR_OUT(m_outputs.m_h3m.m_json);
            m_currentTask = taskToString(task);
            requireFreshPair();
            run(Task::CheckJsonInputOutputEquality, level + 1);
            ZR_IN(m_inputs.m_h3m.m_uncompressedBinary);
            ZR_OUT(m_outputs.m_h3m.m_uncompressedBinary);
            // Set again because the JSON check has put its own name here in the meantime.
            m_currentTask = taskToString(task);
            requireFreshPair();
            run(Task::CheckBinaryInputOutputEquality, level + 1);
            break;
        }
    }
}

#undef ZR_STEP
#undef ZR_IN
#undef ZR_OUT

}
