/*
 * Runs conversion tasks on legacy archives and sprites, each as a chain of small steps. A task
 * picks its paths from the settings, and the steps pass data on through shared members: the
 * current input and output path, the byte buffer, the JSON tree, and the loaded archive or sprite.
 * The order of steps therefore matters, as each one uses what the previous left behind, and a save
 * task needs a load task before it on the same handler. Round-trip tasks nest other tasks and end
 * by comparing the written file with the source byte by byte.
 */
#include "ConversionHandler.hpp"

#include "Archive.hpp"
#include "LegacySprite.hpp"
#include "PathUtils.hpp"
#include "Sprite.hpp"

#include "AppLocations.hpp"
#include "ByteOrderStream.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "TaskScopeLogger.hpp"

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>
#include <system_error>
#include <vector>

namespace Zarovia {

namespace {

using Task = ConversionHandler::Task;

// A name's position is the numeric value of its Task, and both conversion functions rely on that:
// ArchiveLoadDat is at index 1. A new task has to be added at the same place in the enum and here.
constexpr std::array<std::string_view, 17> g_taskNames{
    "Invalid",
    "ArchiveLoadDat",
    "ArchiveSaveDat",
    "ArchiveLoadFolder",
    "ArchiveSaveFolder",
    "ArchiveRoundTripFolder",
    "ArchiveRoundTripMemory",
    "ArchiveRoundTripMemoryWithConvert",
    "SpriteLoadDef",
    "SpriteSaveDef",
    "SpriteLoadFlat",
    "SpriteSaveFlat",
    "SpriteLoadPng",
    "SpriteSavePng",
    "SpriteSaveUI",
    "SpriteRoundTripPng",
    "SpriteRoundTripFlat",
};

// Little-endian, 4-byte container sizes.
struct LegacyStream {
    // Members are built in the order of declaration, and the stream is constructed on the buffer,
    // so the buffer has to stay first.
    Kestrum::ByteOrderBuffer     buffer;
    Kestrum::ByteOrderDataStream stream;

    LegacyStream(const Kestrum::ByteArrayHolder& holder, bool growable)
        : buffer(holder, growable)
        , stream(buffer, 0, 0, 0)
    {
        stream.setSizeWidth(4);
    }
};

// Resolves links and ".." even if the end of the path does not exist yet. If that fails, the plain
// absolute path is used instead.
std::filesystem::path weaklyCanonical(const std::filesystem::path& path)
{
    std::error_code ec;
    auto            result = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? std::filesystem::absolute(path) : result;
}

}

// Deletes an archive folder with all its content, but only after a series of checks that each
// throw with a reason. A missing folder is no error, and an empty one is left in place.
void removeArchiveFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder fails the folder test below and
    // its target is not touched.
    const auto      status = std::filesystem::symlink_status(folder, ec);
    // Tested before ec, because ec can be set as well for a path that does not exist.
    if (status.type() == std::filesystem::file_type::not_found)
        return;
    if (ec)
        throw std::filesystem::filesystem_error("remove_all", folder, ec);

    // Always throws, so the code after each call runs just when the check has passed.
    const auto refuse = [&](const std::string& why) {
        throw std::runtime_error("Refusing to remove folder '" + pathToUtf8(folder) + "': " + why);
    };
    if (!std::filesystem::is_directory(status))
        refuse("it is not a folder");
    // The comparisons need the resolved path: something like "data/.." could otherwise name the
    // root or home folder unnoticed.
    const auto canonical = weaklyCanonical(folder);
    if (canonical == canonical.root_path() || canonical.relative_path().empty())
        refuse("it is a root folder");
    const auto home = Kestrum::AppLocations("", "").getHomeDir();
    if (!home.empty() && canonical == weaklyCanonical(home))
        refuse("it is the home folder");
    // Nothing would be lost here, so the index file is not asked for; without this exit, a newly
    // created output folder would be refused.
    if (std::filesystem::is_empty(folder))
        return;
    // The index file is the sign that the folder is an archive folder. A mistyped path to other
    // files stops here, before the delete.
    if (!std::filesystem::is_regular_file(folder / Archive::s_indexFileName))
        refuse("it holds no " + pathToUtf8(Archive::s_indexFileName));
    std::filesystem::remove_all(folder);
}

// Compares two files byte by byte, logs the result and throws if they differ, so that a round-trip
// task fails. Both files are read into memory whole.
void checkFilesEqual(const std::filesystem::path& input, const std::filesystem::path& output, std::ostream& log)
{
    const std::string in  = Kestrum::readFileIntoBuffer(input);
    const std::string out = Kestrum::readFileIntoBuffer(output);
    log << "(Input size=" << in.size() << ", Output size=" << out.size() << ")\n";
    if (in == out) {
        log << "Round-trip binary result: PASSED\n";
        return;
    }
    // Files of different length are compared over the shorter one. If 10 bytes of input reappear
    // at the start of 12 bytes of output, the common part is logged as equal, yet the result is
    // still FAILED.
    const size_t common = std::min(in.size(), out.size());
    size_t       diffs  = 0;
    for (size_t i = 0; i < common; ++i) {
        if (in[i] == out[i])
            continue;
        // The first ten differences are printed, but the counter goes on, so the summary gives the
        // full number.
        if (diffs++ < 10) {
            // The width lasts for one value and is set again for each; base and fill character
            // persist and are restored at the end. Without the cast to unsigned char, a byte such
            // as 0xff could print as ffffffff.
            log << "difference at [" << i << " / 0x" << std::hex << i << "], in: 0x" << std::setw(2) << std::setfill('0')
                << int(static_cast<unsigned char>(in[i])) << ", out: 0x" << std::setw(2)
                << int(static_cast<unsigned char>(out[i])) << std::dec << std::setfill(' ') << "\n";
        }
    }
    if (diffs == 0)
        log << "Common part is: EQUAL\n";
    else
        log << "Common part is: DIFFERENT (diff bytes: " << diffs << ", skippedIgnored:" << 0 << ")\n";
    log << "Round-trip binary result: FAILED\n";
    throw std::runtime_error("Failed input == output");
}

// The log stream is kept by reference and also handed to the archive by address, so it has to
// outlive the handler.
ConversionHandler::ConversionHandler(std::ostream& logOutput, Settings settings)
    : m_archive(std::make_unique<Archive>(&logOutput))
    , m_sprite(std::make_unique<LegacySprite>())
    , m_logOutput(logOutput)
    , m_settings(std::move(settings))
{ }

// Defined here because deleting through unique_ptr needs the complete types of Archive and
// LegacySprite, which this file includes.
ConversionHandler::~ConversionHandler() = default;

// An unknown name gives Task::Invalid, which runChain refuses to run.
ConversionHandler::Task ConversionHandler::stringToTask(const std::string& name)
{
    const auto it = std::find(g_taskNames.begin(), g_taskNames.end(), name);
    return it == g_taskNames.end() ? Task::Invalid : static_cast<Task>(it - g_taskNames.begin());
}

// A value beyond the table gives an empty string.
std::string ConversionHandler::taskToString(Task task)
{
    const auto index = static_cast<size_t>(task);
    return index < g_taskNames.size() ? std::string(g_taskNames[index]) : std::string();
}

std::vector<std::string> ConversionHandler::taskNames()
{
    // Starts at the second entry to leave out "Invalid", which cannot be run.
    return std::vector<std::string>(g_taskNames.begin() + 1, g_taskNames.end());
}

// Lists the paths a task reads and writes, in order of use. It mirrors runChain by hand, so a
// change to a task's paths there has to be repeated here. Unset paths are listed too, because
// missingSettings looks for them.
std::vector<ConversionHandler::PathUse> ConversionHandler::pathUses(Task task, const Settings& settings)
{
    const PathsSet&      in  = settings.m_inputs;
    const PathsSet&      out = settings.m_outputs;
    std::vector<PathUse> uses;
    auto read  = [&uses](const char* setting, const std::filesystem::path& path) { uses.push_back({setting, path, false, {}}); };
    auto write = [&uses](const char* setting, const std::filesystem::path& path) { uses.push_back({setting, path, true, {}}); };
    // The image written beside the output JSON, before the JSON itself.
    auto image = [&uses, &out](const char* what) {
        // Without a JSON path there is no name to derive the image from; the entry for the JSON
        // itself then shows the setting as missing.
        if (!out.m_pngJsonFile.empty())
            uses.push_back({"m_outputs.m_pngJsonFile", Gui::Sprite::sheetPath(out.m_pngJsonFile), true, what});
    };
    switch (task) {
        case Task::Invalid: break;
        case Task::ArchiveLoadDat: read("m_inputs.m_datFile", in.m_datFile); break;
        case Task::ArchiveSaveDat: write("m_outputs.m_datFile", out.m_datFile); break;
        case Task::ArchiveLoadFolder: read("m_inputs.m_folder", in.m_folder); break;
        case Task::ArchiveSaveFolder: write("m_outputs.m_folder", out.m_folder); break;
        case Task::ArchiveRoundTripFolder:
            // The folder it writes is the one it reads back.
            read("m_inputs.m_datFile", in.m_datFile);
            write("m_outputs.m_folder", out.m_folder);
            write("m_outputs.m_datFile", out.m_datFile);
            break;
        case Task::ArchiveRoundTripMemory:
        case Task::ArchiveRoundTripMemoryWithConvert:
            read("m_inputs.m_datFile", in.m_datFile);
            write("m_outputs.m_datFile", out.m_datFile);
            break;
        case Task::SpriteLoadDef: read("m_inputs.m_defFile", in.m_defFile); break;
        case Task::SpriteSaveDef: write("m_outputs.m_defFile", out.m_defFile); break;
        case Task::SpriteLoadFlat:
        case Task::SpriteLoadPng: read("m_inputs.m_pngJsonFile", in.m_pngJsonFile); break;
        case Task::SpriteSaveFlat: write("m_outputs.m_pngJsonFile", out.m_pngJsonFile); break;
        case Task::SpriteSavePng:
            image("PNG image");
            write("m_outputs.m_pngJsonFile", out.m_pngJsonFile);
            break;
        case Task::SpriteSaveUI:
            image("PNG sheet");
            write("m_outputs.m_pngJsonFile", out.m_pngJsonFile);
            break;
        case Task::SpriteRoundTripPng:
        case Task::SpriteRoundTripFlat:
            read("m_inputs.m_defFile", in.m_defFile);
            if (task == Task::SpriteRoundTripPng)
                image("PNG image");
            write("m_outputs.m_pngJsonFile", out.m_pngJsonFile);
            // runSpriteRoundTrip copies the written JSON to the input path and loads it from
            // there, so this path is first written and then read.
            write("m_inputs.m_pngJsonFile", in.m_pngJsonFile);
            read("m_inputs.m_pngJsonFile", in.m_pngJsonFile);
            write("m_outputs.m_defFile", out.m_defFile);
            break;
    }
    return uses;
}

// Names each unset path once, even if the task uses it several times, as SpriteRoundTripPng does
// with m_inputs.m_pngJsonFile.
std::vector<std::string> ConversionHandler::missingSettings(Task task, const Settings& settings)
{
    std::vector<std::string> missing;
    for (const PathUse& use : pathUses(task, settings)) {
        if (use.m_path.empty() && std::find(missing.begin(), missing.end(), use.m_setting) == missing.end())
            missing.push_back(use.m_setting);
    }
    return missing;
}

// Runs a task and turns any standard exception into a ConverterExpection that names the place of
// failure. Nested tasks pass through here as well, and the depth sets their level in the log.
void ConversionHandler::run(Task task, int depth)
{
    m_currentTask = taskToString(task);
    try {
        Kestrum::TaskScopeLogger scope(m_currentTask, depth, &m_logOutput);
        runChain(task, depth);
    } catch (const ConverterExpection&) {
        // Already wrapped by a nested task, so it goes on unchanged and the message gets its
        // prefix just once.
        throw;
    } catch (const std::exception& e) {
        // Steps overwrite m_currentTask, so the message names the task or step started last: a
        // failing read inside ArchiveLoadDat is reported as readBinaryBufferData.
        throw ConverterExpection("Exception thrown during execution of task '" + m_currentTask + "': " + e.what());
    }
}

// Runs one step with its own log scope. Exceptions are not caught here but in the run of the
// enclosing task.
void ConversionHandler::run(Step step, const char* name, int depth)
{
    // Lines logged by the step are indented by its depth: depth 1 gives 4 spaces.
    m_indent      = std::string(static_cast<size_t>(2 + 2 * depth), ' ');
    m_currentTask = name;
    Kestrum::TaskScopeLogger scope(name, depth, &m_logOutput);
    (this->*step)();
}

// Holds the step list of each task. Filenames have to be set before the step that uses them, since
// steps read the current paths and not the settings.
void ConversionHandler::runChain(Task task, int depth)
{
    const int   next = depth + 1;
    // References, not copies: a path that a round trip changes in m_settings is seen through them
    // at once.
    const auto& in   = m_settings.m_inputs;
    const auto& out  = m_settings.m_outputs;
// Passes the step both as a member pointer and as text, so the logged name cannot drift from the
// method that runs.
#define ZR_STEP(name) run(&ConversionHandler::name, #name, next)

    switch (task) {
        case Task::Invalid: throw std::runtime_error("Can't execute invalid task.");
        case Task::ArchiveLoadDat:
            setInputFilename(in.m_datFile, "m_inputs.m_datFile");
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(binaryDeserializeArchive);
            ZR_STEP(convertArchiveFromBinary);
            break;
        case Task::ArchiveSaveDat:
            ZR_STEP(convertArchiveToBinary);
            ZR_STEP(binarySerializeArchive);
            setOutputFilename(out.m_datFile, "m_outputs.m_datFile");
            ZR_STEP(writeBinaryBufferData);
            break;
        case Task::ArchiveLoadFolder:
            setInputFilename(in.m_folder, "m_inputs.m_folder");
            ZR_STEP(readArchiveFromFolder);
            break;
        case Task::ArchiveSaveFolder:
            setOutputFilename(out.m_folder, "m_outputs.m_folder");
            ZR_STEP(writeArchiveToFolder);
            break;
        case Task::ArchiveRoundTripFolder:
            run(Task::ArchiveLoadDat, next);
            run(Task::ArchiveSaveFolder, next);
            // The folder just written becomes the input, so the next load reads back this task's
            // own output.
            m_settings.m_inputs.m_folder = m_settings.m_outputs.m_folder;
            run(Task::ArchiveLoadFolder, next);
            run(Task::ArchiveSaveDat, next);
            // The nested tasks have left other paths behind, among them the folder as input, so
            // both are set again before the comparison.
            setInputFilename(in.m_datFile, "m_inputs.m_datFile");
            setOutputFilename(out.m_datFile, "m_outputs.m_datFile");
            ZR_STEP(checkBinaryInputOutputEquality);
            break;
        case Task::ArchiveRoundTripMemory:
        case Task::ArchiveRoundTripMemoryWithConvert:
            setInputFilename(in.m_datFile, "m_inputs.m_datFile");
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(binaryDeserializeArchive);
            // Without the conversion, the records go from reading to writing as they are, which
            // tests the container alone; with it, they are also converted there and back.
            if (task == Task::ArchiveRoundTripMemoryWithConvert) {
                ZR_STEP(convertArchiveFromBinary);
                ZR_STEP(convertArchiveToBinary);
            }
            ZR_STEP(binarySerializeArchive);
            setOutputFilename(out.m_datFile, "m_outputs.m_datFile");
            ZR_STEP(writeBinaryBufferData);
            setInputFilename(in.m_datFile, "m_inputs.m_datFile");
            setOutputFilename(out.m_datFile, "m_outputs.m_datFile");
            ZR_STEP(checkBinaryInputOutputEquality);
            break;
        case Task::SpriteLoadDef: {
            setInputFilename(in.m_defFile, "m_inputs.m_defFile");
            ZR_STEP(readBinaryBufferData);
            ZR_STEP(binaryDeserializeSprite);
            // The mask is an optional file beside the sprite with the same base name: hero.def
            // goes with hero.msk. Without it the task simply ends here.
            auto mask = in.m_defFile;
            mask.replace_extension(".msk");
            if (std::filesystem::exists(mask)) {
                m_currentInput = mask;
                // Replaces the sprite's bytes in the shared buffer, which is possible because the
                // sprite has already been read from them.
                ZR_STEP(readBinaryBufferData);
                ZR_STEP(binaryDeserializeSpriteMsk);
            }
            break;
        }
        case Task::SpriteSaveDef:
            // Has to come before serialization, which writes the sprite in its current state.
            m_sprite->setEmbeddedBitmapData(true, m_settings.m_transparentKeyColor);
            setOutputFilename(out.m_defFile, "m_outputs.m_defFile");
            ZR_STEP(binarySerializeSprite);
            ZR_STEP(writeBinaryBufferData);
            break;
        case Task::SpriteLoadFlat:
        // Both tasks take the same steps; the JSON and the images belonging to it decide what is
        // loaded.
        case Task::SpriteLoadPng:
            setInputFilename(in.m_pngJsonFile, "m_inputs.m_pngJsonFile");
            ZR_STEP(readJsonToProperty);
            ZR_STEP(propertyDeserializeSprite);
            break;
        case Task::SpriteSavePng:
            m_sprite->setEmbeddedBitmapData(false, m_settings.m_transparentKeyColor);
            if (m_settings.m_mergePng)
                m_sprite->mergeBitmaps();
            // From here on the PNG task shares the steps of the flat task; the two differ just in
            // the preparation above.
            [[fallthrough]];
        case Task::SpriteSaveFlat:
            setOutputFilename(out.m_pngJsonFile, "m_outputs.m_pngJsonFile");
            ZR_STEP(propertySerializeSprite);
            ZR_STEP(writeJsonFromProperty);
            break;
        case Task::SpriteSaveUI:
            m_sprite->setEmbeddedBitmapData(false, m_settings.m_transparentKeyColor);
            m_sprite->saveGuiSprite(out.m_pngJsonFile, Kestrum::PropertyTree());
            break;
        // Gets depth and not next, because runSpriteRoundTrip adds the level itself.
        case Task::SpriteRoundTripPng: runSpriteRoundTrip(true, depth); break;
        case Task::SpriteRoundTripFlat: runSpriteRoundTrip(false, depth); break;
    }
#undef ZR_STEP
}

// Takes sprites through JSON and back and compares the result with the source. The first file that
// differs throws and ends the loop.
void ConversionHandler::runSpriteRoundTrip(bool png, int depth)
{
    const int                          next = depth + 1;
    std::vector<std::filesystem::path> files;
    const std::filesystem::path        source = m_settings.m_inputs.m_defFile;
    // The extension decides, not the file system: a path without one is taken as a folder.
    if (source.has_extension()) {
        files.push_back(source);
    } else {
        m_logOutput << "Enable wildcard checking\n";
        // Subfolders are not searched, and the extension has to be exactly ".def", in lower case.
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.is_regular_file() && entry.path().extension() == ".def")
                files.push_back(entry.path());
        }
        // By name, so that the log does not depend on the file system's order.
        std::sort(files.begin(), files.end());
    }

    for (const auto& file : files) {
        m_logOutput << "round-trip check:" << std::quoted(file.string()) << "\n";
        // The nested tasks take their paths from m_settings, so the current file is put there;
        // after the loop the setting still names the last file.
        m_settings.m_inputs.m_defFile = file;
        run(Task::SpriteLoadDef, next);
        run(png ? Task::SpriteSavePng : Task::SpriteSaveFlat, next);
        // The load tasks read from the input path, so the JSON just written is copied there first.
        safeCopy(m_settings.m_outputs.m_pngJsonFile, m_settings.m_inputs.m_pngJsonFile);
        run(png ? Task::SpriteLoadPng : Task::SpriteLoadFlat, next);
        run(Task::SpriteSaveDef, next);
        // The nested tasks have moved the current input to the JSON. Every file writes to the same
        // output path, so the comparison has to happen before the next round overwrites it.
        setInputFilename(m_settings.m_inputs.m_defFile, "m_inputs.m_defFile");
        setOutputFilename(m_settings.m_outputs.m_defFile, "m_outputs.m_defFile");
        run(&ConversionHandler::checkBinaryInputOutputEquality, "checkBinaryInputOutputEquality", next);
    }
}

// Checks a path and makes it the input of the following steps. The field name serves just for the
// message about an empty path.
void ConversionHandler::setInputFilename(const std::filesystem::path& path, std::string_view field)
{
    if (path.empty())
        throw std::runtime_error("Path '" + std::string(field) + "' is empty");
    if (!std::filesystem::exists(path))
        throw std::runtime_error("Path '" + pathToUtf8(path) + "' is not exist!");
    m_currentInput = path;
}

// Existence is not checked, as the output is usually still to be created.
void ConversionHandler::setOutputFilename(const std::filesystem::path& path, std::string_view field)
{
    if (path.empty())
        throw std::runtime_error("Path '" + std::string(field) + "' is empty");
    m_currentOutput = path;
}

void ConversionHandler::safeCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    Kestrum::safeCopy(from, to);
}

// Replaces the buffer's former content, so whatever needs the old bytes has to be done by now.
void ConversionHandler::readBinaryBufferData()
{
    m_binaryBuffer = Kestrum::readFileIntoHolder(m_currentInput);
    m_logOutput << m_indent << "Read " << m_binaryBuffer.size() << " bytes from: " << pathToUtf8(m_currentInput) << "\n";
}

void ConversionHandler::binaryDeserializeArchive()
{
    // A new object, so that nothing from an earlier load remains in the archive.
    m_archive = std::make_unique<Archive>(&m_logOutput);
    LegacyStream reader(m_binaryBuffer, false);
    try {
        m_archive->detectFormat(m_currentInput, reader.stream);
        // Detecting the format reads from the same stream, so the position goes back to the start
        // before the actual read.
        reader.buffer.setReadOffset(0);
        m_archive->readBinary(reader.stream);
    } catch (const std::exception& e) {
        // The read position is added to the message to show where in the file the parsing stopped.
        throw std::runtime_error(std::string(e.what()) + ", offset=" + std::to_string(reader.buffer.readOffset()));
    }
}

void ConversionHandler::convertArchiveFromBinary()
{
    m_archive->convertFromBinary(m_settings.m_uncompress);
}

void ConversionHandler::convertArchiveToBinary()
{
    m_archive->convertToBinary();
}

void ConversionHandler::binarySerializeArchive()
{
    // Starts from an empty buffer, so no bytes of the file read earlier end up in the output. The
    // result stays in m_binaryBuffer for writeBinaryBufferData.
    m_binaryBuffer = Kestrum::ByteArrayHolder();
    LegacyStream writer(m_binaryBuffer, true);
    m_archive->writeBinary(writer.stream);
}

void ConversionHandler::writeBinaryBufferData()
{
    m_logOutput << m_indent << "Write " << m_binaryBuffer.size() << " bytes to: " << pathToUtf8(m_currentOutput) << "\n";
    Kestrum::writeFileFromHolder(m_currentOutput, m_binaryBuffer);
}

void ConversionHandler::readArchiveFromFolder()
{
    m_archive = std::make_unique<Archive>(&m_logOutput);
    try {
        m_archive->readFromFolder(m_currentInput);
    } catch (const std::exception& e) {
        std::error_code ec;
        // If the index exists, or its presence cannot be determined, the first error is the useful
        // one and is passed on; the longer explanation is for a folder that clearly lacks it.
        if (std::filesystem::exists(m_currentInput / Archive::s_indexFileName, ec) || ec)
            throw;
        // A folder of plain files: say what a folder to pack holds.
        throw std::runtime_error(std::string(e.what()) + "; an archive folder holds the index "
            + pathToUtf8(Archive::s_indexFileName)
            + ", which gives the archive's format and lists its records, beside one file per record, as ArchiveSaveFolder "
              "writes it");
    }
}

void ConversionHandler::writeArchiveToFolder()
{
    // Happens before anything is written. If removeArchiveFolder refuses the folder, its exception
    // ends the step with the folder untouched.
    if (m_settings.m_cleanupFolder)
        removeArchiveFolder(m_currentOutput);
    // The argument is the negation of m_force, so mind the direction when changing either side.
    m_archive->writeToFolder(m_currentOutput, !m_settings.m_force);
}

void ConversionHandler::checkBinaryInputOutputEquality()
{
    checkFilesEqual(m_currentInput, m_currentOutput, m_logOutput);
}

// Reads the sprite from the shared buffer into a freshly reset object, so frames of an earlier
// sprite do not remain.
void ConversionHandler::binaryDeserializeSprite()
{
    *m_sprite = LegacySprite();
    LegacyStream reader(m_binaryBuffer, false);
    try {
        m_sprite->detectFormat(m_currentInput, reader.stream);
        if (m_sprite->m_format == LegacySprite::BinaryFormat::BMP) {
            // An image is loaded from its path, not from the buffer; the buffer served just to
            // recognise the format.
            m_sprite->loadFromImage(m_currentInput);
        } else {
            reader.buffer.setReadOffset(0);
            m_sprite->readBinary(reader.stream, m_settings.m_spriteRows);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + ", offset=" + std::to_string(reader.buffer.readOffset()));
    }
}

// Adds the mask to the sprite already loaded, so it has to run after binaryDeserializeSprite,
// which resets the sprite.
void ConversionHandler::binaryDeserializeSpriteMsk()
{
    LegacyStream reader(m_binaryBuffer, false);
    m_sprite->readMsk(reader.stream);
}

void ConversionHandler::binarySerializeSprite()
{
    // A fresh buffer is needed here too, as it still holds the bytes of the last file read.
    m_binaryBuffer = Kestrum::ByteArrayHolder();
    LegacyStream writer(m_binaryBuffer, true);
    m_sprite->writeBinary(writer.stream);
}

void ConversionHandler::readJsonToProperty()
{
    m_logOutput << m_indent << "Read: " << pathToUtf8(m_currentInput) << "\n";
    m_json = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(m_currentInput));
}

void ConversionHandler::propertyDeserializeSprite()
{
    *m_sprite = LegacySprite();
    // The JSON comes first, because it describes the sprite that the images are then loaded for;
    // they are located from the path of the JSON file.
    m_sprite->fromJson(m_json);
    m_sprite->loadPngFiles(m_currentInput);
}

void ConversionHandler::propertySerializeSprite()
{
    // Emptied first, since after a load the tree still holds the JSON that was read.
    m_json = Kestrum::PropertyTree();
    m_sprite->toJson(m_json);
    // The images are written in this step, before writeJsonFromProperty writes the JSON, so if
    // saving them fails no new JSON appears.
    m_sprite->savePngFiles(m_currentOutput);
}

void ConversionHandler::writeJsonFromProperty()
{
    m_logOutput << m_indent << "Write: " << pathToUtf8(m_currentOutput) << "\n";
    Kestrum::writeFileFromBuffer(m_currentOutput, Kestrum::writeJsonToBuffer(m_json, m_settings.m_prettyJson));
}

}
