#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include "ByteArrayHolder.hpp"
#include "PropertyTree.hpp"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Zarovia {

class Archive;
struct LegacySprite;

// Every failure of ConversionHandler::run, naming the task or step that failed.
class ZRCLASSICIMPORTERUTIL_EXPORT ConverterExpection : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs named conversion tasks over one legacy archive and one legacy sprite. Tasks run one after
// the other on the same work objects, so a load task feeds the save task after it. Every task and
// step writes its start and end lines with timings to the log stream.
class ZRCLASSICIMPORTERUTIL_EXPORT ConversionHandler {
public:
    enum class Task
    {
        Invalid,
        ArchiveLoadDat,
        ArchiveSaveDat,
        ArchiveLoadFolder,
        ArchiveSaveFolder,
        ArchiveRoundTripFolder,
        ArchiveRoundTripMemory,
        ArchiveRoundTripMemoryWithConvert,
        SpriteLoadDef,
        SpriteSaveDef,
        SpriteLoadFlat,
        SpriteSaveFlat,
        SpriteLoadPng,
        SpriteSavePng,
        SpriteSaveUI,
        SpriteRoundTripPng,
        SpriteRoundTripFlat,
    };

    struct PathsSet {
        std::filesystem::path m_datFile;
        std::filesystem::path m_defFile; // for the sprite round trips also a folder of ".def" files
        std::filesystem::path m_pngJsonFile;
        std::filesystem::path m_folder;
    };

    struct Settings {
        PathsSet m_inputs;
        PathsSet m_outputs;
        bool     m_force               = false; // overwrite files already in an archive folder
        bool     m_cleanupFolder       = false; // remove an archive folder before writing it anew
        bool     m_uncompress          = false;
        bool     m_prettyJson          = false;
        bool     m_mergePng            = false;
        bool     m_transparentKeyColor = false;
        bool     m_spriteRows          = false; // read a sprite's frames straight into pixel rows (to images only)
    };

    // The log stream is borrowed and must outlive the handler.
    ConversionHandler(std::ostream& logOutput, Settings settings);
    ~ConversionHandler();

    ConversionHandler(const ConversionHandler&)            = delete;
    ConversionHandler& operator=(const ConversionHandler&) = delete;

    // Throws ConverterExpection on any failure. Top-level callers pass depth 0.
    void run(Task task, int depth = 0);

    // Exact names; an unknown name gives Invalid, an unknown value the empty string.
    static Task        stringToTask(const std::string& name);
    static std::string taskToString(Task task);
    // Every task's name, in the order of Task, Invalid left out.
    static std::vector<std::string> taskNames();

    // A path a task reads or writes, by its setting ("m_inputs.m_datFile").
    struct PathUse {
        std::string           m_setting;
        std::filesystem::path m_path;
        bool                  m_write = false;
        // What the file is when it is derived from the setting's path ("PNG sheet"); empty for the path itself.
        std::string m_derived;
    };
    // The paths the task uses, in the order it uses them. A sprite round trip copies the JSON it
    // wrote to the input JSON path before it reads it back. The PNG images beside a JSON written
    // count where their names are known before the sprite is: the sheet of SpriteSaveUI and the one
    // image SpriteSavePng writes for a sprite of one bitmap or with mergePng.
    static std::vector<PathUse> pathUses(Task task, const Settings& settings);
    // The settings of those paths that are not set, in that order.
    static std::vector<std::string> missingSettings(Task task, const Settings& settings);

    // The work objects, as the last task left them.
    Archive&        archive() { return *m_archive; }
    LegacySprite&   sprite() { return *m_sprite; }
    const Settings& settings() const { return m_settings; }

private:
    using Step = void (ConversionHandler::*)();
    void run(Step step, const char* name, int depth);
    void runChain(Task task, int depth);
    void runSpriteRoundTrip(bool png, int depth);

    void readBinaryBufferData();
    void binaryDeserializeArchive();
    void convertArchiveFromBinary();
    void convertArchiveToBinary();
    void binarySerializeArchive();
    void writeBinaryBufferData();
    void readArchiveFromFolder();
    void writeArchiveToFolder();
    void checkBinaryInputOutputEquality();
    void binaryDeserializeSprite();
    void binaryDeserializeSpriteMsk();
    void binarySerializeSprite();
    void readJsonToProperty();
    void propertyDeserializeSprite();
    void propertySerializeSprite();
    void writeJsonFromProperty();

    void setInputFilename(const std::filesystem::path& path, std::string_view field);
    void setOutputFilename(const std::filesystem::path& path, std::string_view field);

    void safeCopy(const std::filesystem::path& from, const std::filesystem::path& to);

private:
    std::unique_ptr<Archive>      m_archive;
    std::unique_ptr<LegacySprite> m_sprite;
    Kestrum::ByteArrayHolder      m_binaryBuffer;
    Kestrum::PropertyTree         m_json;
    std::ostream&                 m_logOutput;
    Settings                      m_settings;
    std::string                   m_currentTask;
    std::string                   m_indent;
    std::filesystem::path         m_currentInput;
    std::filesystem::path         m_currentOutput;
};

// Compares two files byte for byte and logs the result with the first ten differences; throws
// "Failed input == output" when they differ.
ZRCLASSICIMPORTERUTIL_EXPORT void checkFilesEqual(
    const std::filesystem::path& input, const std::filesystem::path& output, std::ostream& log);

// Removes an archive folder with all its contents. A missing or empty folder is left as it is;
// a folder without the archive index, a file, a root or the home folder is refused.
ZRCLASSICIMPORTERUTIL_EXPORT void removeArchiveFolder(const std::filesystem::path& folder);

}
