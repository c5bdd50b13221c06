#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3CCampaign.hpp"
#include "Legacy/H3MMap.hpp"
#include "Legacy/H3SVGSaveGame.hpp"
#include "Model/ZRMap.hpp"

#include "ByteArrayHolder.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Zarovia {

namespace Core {
class IGameDatabase;
class IGameDatabaseContainer;
class IRandomGenerator;
class IRandomGeneratorFactory;
}

// Every failure of a converter task except a failed round trip.
class ZRMAPUTIL_EXPORT ConverterExpection : public std::runtime_error {
public:
    explicit ConverterExpection(const std::string& message)
        : std::runtime_error(message)
    { }
};

// Runs named tasks over the map formats: file reads and writes, gzip packing, the legacy record
// codecs, the native map JSON, the legacy conversions, template generation and round-trip checks.
// Each task and step logs a start and an end line; tasks hand their results on through the members.
class ZRMAPUTIL_EXPORT MapConverter {
public:
    class RoundTripException : public std::runtime_error {
    public:
        explicit RoundTripException(const std::string& message)
            : std::runtime_error(message)
        { }
        explicit RoundTripException(const char* message)
            : std::runtime_error(message)
        { }
    };

    struct BinaryFilePaths {
        std::filesystem::path m_binary;             // as stored, packed or not
        std::filesystem::path m_uncompressedBinary; // unpacked bytes (dump)
        std::filesystem::path m_json;               // JSON form of the record
    };

    struct PathsSet {
        std::filesystem::path m_zrTemplate;
        std::filesystem::path m_zrMap;
        BinaryFilePaths       m_h3c;
        BinaryFilePaths       m_h3m;
        BinaryFilePaths       m_h3svg;
        std::filesystem::path m_jsonDiff; // reduced difference of a failed JSON comparison
        std::filesystem::path m_folder;   // folder form of a campaign
    };

    struct Settings {
        PathsSet m_inputs;
        PathsSet m_outputs;
        bool     m_dumpUncompressedBuffers = false;
        bool     m_dumpJson                = false;
        // The code page of the legacy files' texts; none: found for each file.
        std::optional<CodePage> m_codePage;
    };

    struct TemplateSettings {
        bool                  m_extraLogging = false;
        uint64_t              m_seed         = 0; // non-zero: replaces the map's seed
        std::filesystem::path m_userSettingsPath;
        std::string           m_stopAfterStage;
        std::string           m_showDebugStage;
        std::string           m_tileFilter;
        int32_t               m_stopAfterHeat = 1000;
    };

    enum class Task
    {
        Invalid                        = 0,
        CheckBinaryInputOutputEquality = 1,
        CheckJsonInputOutputEquality   = 2,
        ConvertH3MToJson               = 3,
        ConvertJsonToH3M               = 4,
        ConvertH3SVGToJson             = 5,
        ConvertJsonToH3SVG             = 6,
        ConvertH3CToFolderList         = 7,
        LoadZRTpl                      = 8,
        LoadZR                         = 9,
        SaveZR                         = 10,
        LoadH3M                        = 11,
        SaveH3M                        = 12,
        LoadH3C                        = 13,
        SaveH3C                        = 14,
        LoadFolder                     = 15,
        SaveFolder                     = 16,
        ZRMapToH3M                     = 17,
        H3MToZRMap                     = 18,
        ZRTplToZRMap                   = 19,
        H3MRoundTripJson               = 20,
        H3SVGRoundTripJson             = 21,
        H3MRoundTripZR                 = 22,
    };

    enum class BufferState : int32_t
    {
        Invalid      = 0, // nothing read yet, or a read in progress
        Compressed   = 1, // bytes as stored in a file, packed or not
        Uncompressed = 2, // bytes of the format itself
    };

    enum class CompressionMethod : int32_t
    {
        Undefined     = 0,
        NoCompression = 1,
        Gzip          = 2,
    };

    // The working buffer; copies share the byte vectors.
    struct FileBuffer {
        Kestrum::PropertyTree                 m_tree;
        Kestrum::ByteArrayHolder              m_data;
        BufferState                           m_state             = BufferState::Invalid;
        CompressionMethod                     m_compressionMethod = CompressionMethod::Undefined;
        std::filesystem::path                 m_path;
        std::vector<Kestrum::ByteArrayHolder> m_parts;
        std::vector<uint64_t>                 m_compressedOffsets; // member starts, then the size of m_data
        // The first member of m_data as detectCompression inflated it, for uncompressRaw.
        Kestrum::ByteArrayHolder m_firstMember;
        bool                     m_hasFirstMember = false;
        // What detectCompression left in the last part that begins like a member but is none; empty
        // when nothing.
        std::string m_bytesAfterMembers;
        // Where the last whole member that detectCompression found ends.
        uint64_t m_membersEnd = 0;
    };

    struct FolderList {
        std::filesystem::path   m_root;
        std::vector<FileBuffer> m_files;
    };

    // One scenario slot of a campaign as the folder form receives it; an empty slot gives no file.
    struct FolderEntry {
        std::string              m_fileName; // as stored in the campaign
        Kestrum::ByteArrayHolder m_data;
        bool                     m_hasMap = true;
    };

public:
    // The stream and both pointers are not owned; copies share them.
    MapConverter(std::ostream& logOutput, const Core::IGameDatabaseContainer* databaseContainer,
        const Core::IRandomGeneratorFactory* rngFactory, Settings settings);

    // Records, map, buffer, folder list and ignored offsets stay, so later tasks go on from them.
    void setSettings(Settings settings);
    void setTemplateSettings(TemplateSettings settings);

    // Failed round trips leave as RoundTripException, every other failure as ConverterExpection.
    void run(Task task, int level = 0);

    // Exact, case-sensitive; an unknown name gives Invalid, a value outside the table "".
    static Task        stringToTask(std::string_view name);
    static std::string taskToString(Task task);
    // Every task's name, in the order of Task, Invalid left out.
    static std::vector<std::string> taskNames();

    // Kind of game database (1 "sod_base", 2 "hota_base", 3 "hota_factory") for a map format and
    // the ver1 of its HotA version; every route that loads a map picks its database through it.
    static int databaseKind(MapFormat format, int64_t hotaVer1);

    // Replaces `to` with a copy of `from`; nothing happens when both are the same path.
    static void safeCopy(const std::filesystem::path& from, const std::filesystem::path& to);

    // The settings a task needs that are not set, by member ("m_dumpJson", "m_outputs.m_zrMap"),
    // in the order the task uses them. A round trip reads the file it wrote back from the input
    // path when one is given (after copying it there), else where it wrote it, so that input path
    // is never needed.
    static std::vector<std::string> missingSettings(Task task, const Settings& settings);
    // H3MRoundTripJson, H3SVGRoundTripJson and H3MRoundTripZR: they write the input side's dumps
    // and read back what they wrote, so of the input side only the stored binary is the user's.
    static bool isRoundTrip(Task task);

    // What a task takes from the tasks before it: a save writes, and a conversion reads, what an
    // earlier task loaded.
    enum class Record
    {
        None,
        Map,        // the native map
        Campaign,   // the h3c campaign
        FolderList, // the folder form of a campaign
    };
    // None for a task that loads what it needs itself.
    static Record recordNeededBy(Task task);
    // Whether the task, once it succeeded, leaves the record loaded for the tasks after it.
    static bool loadsRecord(Task task, Record record);
    // "map", "campaign", "folder list".
    static const char* recordName(Record record);

    // The first task of a list that cannot run as the settings stand: it lacks settings, or it
    // needs a record that no task before it loads. Found before anything runs.
    struct Unrunnable {
        size_t                   m_index = 0;
        Task                     m_task  = Task::Invalid;
        std::vector<std::string> m_missingSettings; // as missingSettings gives them
        Record                   m_missingRecord = Record::None;
    };
    static std::optional<Unrunnable> firstUnrunnable(const std::vector<Task>& tasks, const Settings& settings);

public:
    ZRMap m_map;

private:
    friend struct MapConverterPeer;

    using Step = void (MapConverter::*)();

    void run(Step step, const char* name, int level);
    void runTask(Task task, int level);

    void setInputFilename(const std::filesystem::path& file, std::string_view name);
    void setOutputFilename(const std::filesystem::path& file, std::string_view name);

    void requireRoundTripSettings(Task task) const;
    // A load marks its record failed until it succeeded; a task that takes the record refuses a
    // failed one, so no save writes what a failed load left.
    void beginLoad(Record record);
    void endLoad(Record record);
    void requireLoaded(Record record) const;
    void requireFreshPair();
    void noteWritten(const std::filesystem::path& file);

    const Core::IGameDatabase* selectDatabase(MapFormat format, int64_t hotaVer1) const;
    static const char*         databaseName(int kind);

    // Buffer and file steps.
    void readBinaryBufferData();
    void detectCompression();
    void uncompressRaw();
    void uncompressRawParts();
    void compressRaw();
    void compressRawParts();
    void writeBinaryBufferData();
    void writeBinaryBufferDataAsUncompressed();
    void readJsonToProperty();
    void writeJsonFromProperty();
    void writeJsonText(); // the h3m's compact JSON, written straight into the file without a tree

    // Record steps.
    void binaryDeserializeH3M();
    void binaryDeserializeH3C();
    void binaryDeserializeH3SVG();
    void binarySerializeH3M();
    void binarySerializeMapAsH3M();
    void binarySerializeH3C();
    void binarySerializeH3SVG();
    void propertySerializeH3M();
    void propertySerializeH3C();
    void propertySerializeH3SVG();
    void propertySerializeZR();
    void propertyDeserializeH3M();
    void propertyDeserializeH3C();
    void propertyDeserializeH3SVG();
    void propertyDeserializeZR();

    // Conversions.
    void convertH3MtoZR();
    void convertZRtoH3M();
    void convertZRTPLtoZR();
    void convertH3MRecordToMap();
    void convertMapToH3MRecord();
    void runTemplateGenerator(Core::IRandomGenerator& rng);

    // Folder form.
    void convertH3CToFolderList();
    void setFolderListFiles(const std::vector<FolderEntry>& scenarios, const Kestrum::PropertyTree& meta);
    void writeFolderList();
    void readFolderList();

    void checkBinaryInputOutputEquality();
    void checkJsonInputOutputEquality();

private:
    void noteCodePage(const CodePageGuess& guess);

    H3MMap                               m_h3mMap;
    H3SVGSaveGame                        m_h3svgSave;
    H3CCampaign                          m_campaign;
    FileBuffer                           m_buffer;
    FolderList                           m_folderList;
    std::ostream&                        m_logOutput;
    const Core::IGameDatabaseContainer*  m_databaseContainer = nullptr;
    const Core::IRandomGeneratorFactory* m_rngFactory        = nullptr;
    Settings                             m_settings;
    TemplateSettings                     m_templateSettings;
    std::string                          m_currentTask;
    std::string                          m_indent;
    std::filesystem::path                m_inputFilename;
    std::filesystem::path                m_outputFilename;
    std::set<int64_t>                    m_ignoredOffsets;
    std::set<Record>                     m_failedLoads;    // records whose last load failed
    std::set<std::filesystem::path>      m_writtenFiles;   // written since the current round trip began
    std::string                          m_damagedTrailer; // why the h3m read since the current task began cannot come back whole
};

}
