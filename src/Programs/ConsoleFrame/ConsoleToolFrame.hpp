#pragma once

#include "ZRConsoleFrameExport.hpp"

#include "AbstractCommandLine.hpp"
#include "Database/IGameDatabaseContainer.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::Core {
class CoreApplication;
}

namespace Zarovia::Console {

// A value on the command line the tool cannot use; reported like a failed parse.
class ZRCONSOLEFRAME_EXPORT UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ToolOptions {
    std::set<std::string> singleValue;
    std::set<std::string> multiValue;
    std::set<std::string> required;
    std::string           usageHeading; // written before the help text when parsing fails
    // The names the option "tasks" takes, listed after the options in the help text.
    std::vector<std::string> taskNames;
};

// "Tasks for --tasks:" and a line for each name; empty for no names.
ZRCONSOLEFRAME_EXPORT std::string taskNamesText(const std::vector<std::string>& names);

// The tool's options after parsing. Absent single values read as "".
class ZRCONSOLEFRAME_EXPORT ToolCommandLine {
public:
    explicit ToolCommandLine(ToolOptions options);

    // Parses argv (argument 0 skipped). Returns the exit code to end with at once: 0 after
    // "--help" printed the options to out, 1 after a failed parse reported to err; nullopt to go on.
    std::optional<int> parse(int argc, char** argv, std::ostream& out, std::ostream& err);
    std::optional<int> parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // On for exactly "1".
    bool getBool(const std::string& name) const;
    // Decimal; an empty value gives the default. Anything but an optional sign and digits, or a
    // value that does not fit, throws UsageError naming the option.
    uint64_t getUnsigned(const std::string& name, uint64_t defaultValue) const;
    int64_t  getSigned(const std::string& name, int64_t defaultValue) const;
    // The text unchanged as a path (UTF-8 on this platform); empty when absent.
    std::filesystem::path getPath(const std::string& name) const;
    std::string           getText(const std::string& name) const;
    // Trimmed, empty parts dropped, in command-line order.
    std::vector<std::string> getList(const std::string& name) const;

    // Writes the message, the usage heading and the help text to err; returns 1.
    int reportUsageError(std::ostream& err, const std::string& message) const;

private:
    // The parser's help and the task names.
    std::string helpText() const;

    ToolOptions                  m_options;
    Kestrum::AbstractCommandLine m_parser;
};

// The option "logging-level": one of the logger's levels 0 to 7, 4 when empty or absent.
ZRCONSOLEFRAME_EXPORT int readLogLevel(const ToolCommandLine& cmd);

// The tools show no window and need a display only for Qt's image classes: when neither a
// display nor a Qt platform is set, Qt is told to use its offscreen platform. Call it before the
// Qt application is made.
ZRCONSOLEFRAME_EXPORT void useOffscreenPlatformWithoutDisplay();

struct CoreStart {
    int  logLevel       = 4;
    bool loadAppBinMods = true;
    // False: the content is left for a DeferredDatabaseContainer to load on first use.
    bool loadContent = true;
};

// Constructs the core application with an empty name, installs the file logger and loads the
// game content. A failed or throwing load is reported to err (an exception by its message) and
// gives null; the tool then ends with exit code 1.
ZRCONSOLEFRAME_EXPORT std::unique_ptr<Core::CoreApplication> startCoreApplication(const CoreStart& start, std::ostream& err);

// The databases of a core application whose content is loaded when a database is first asked
// for, so tasks that read none never load it. A failed load throws from that request.
class ZRCONSOLEFRAME_EXPORT DeferredDatabaseContainer : public Core::IGameDatabaseContainer {
public:
    explicit DeferredDatabaseContainer(Core::CoreApplication& core);

    using Core::IGameDatabaseContainer::getDatabase;
    const Core::IGameDatabase* getDatabase(const std::vector<std::string>& dbIds) const override;
    const Core::IGameDatabase* getDatabase(
        const std::vector<std::string>& dbIds, const Kestrum::PropertyTree& extra) const override;

private:
    const Core::IGameDatabaseContainer& loaded() const;

    Core::CoreApplication& m_core;
};

// The names up to the first that is not among the known ones, which is reported when the tasks run.
ZRCONSOLEFRAME_EXPORT std::vector<std::string> leadingKnownNames(
    const std::vector<std::string>& names, const std::vector<std::string>& known);

// One path a run reads or writes, by the option that gives it ("--output-zrMap").
struct PathUse {
    std::string           option;
    std::filesystem::path path;
    bool                  write = false;
    // What the file is when the run derives it from the option's path ("JSON dump" for the
    // ".json" beside --output-h3m); empty for the path itself.
    std::string derived;
};

// The paths the named options give, as inputs: "--<name>" and its path, empty paths left out.
ZRCONSOLEFRAME_EXPORT std::vector<PathUse> namedInputs(const ToolCommandLine& cmd, const std::vector<std::string>& names);

// The same file or folder: the same path once resolved, or, where both exist, the same file
// through a link.
ZRCONSOLEFRAME_EXPORT bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Refuses, before any work, a run that writes over a file or folder it reads from the user. The
// named inputs are every input the command line gives, whether the tasks read it or not; the uses
// are what the tasks read and write, derived files among them, in the order the run makes them.
// Empty paths are not used, and a path the run wrote before it reads it is its own; a named input
// the tasks themselves write to (a round trip hands its own file over there) is a place of the run,
// not the user's. Writes "Output '<option>' names the same file as input '<option>': <path>" ("The
// JSON dump of '<option>' names ..." for a derived file) and returns true when refused.
ZRCONSOLEFRAME_EXPORT bool refuseOutputsOverInputs(
    const std::vector<PathUse>& namedInputs, const std::vector<PathUse>& uses, std::ostream& err);

// The tool's option that gives a setting of its library ("--output-json" for
// "m_outputs.m_pngJsonFile"); "" when the tool has none for it.
using SettingOption = std::function<std::string(const std::string& setting)>;

// Refuses a task that lacks settings, naming the options to give ("SpriteSavePng needs
// --output-json"); a setting without an option is named by describe. Returns true when refused.
ZRCONSOLEFRAME_EXPORT bool refuseMissingSettings(const std::string& task, const std::vector<std::string>& missing,
    const SettingOption& optionOf, const std::function<std::string(const std::string&)>& describe, std::ostream& err);

// How a tool runs its task names.
struct TaskList {
    std::vector<std::string>                names; // the tasks by their exact, case-sensitive names
    std::function<void(const std::string&)> run;   // runs one of them at depth 0; throws on failure
    // A failure counted without a message (the map tools' round-trip failures).
    std::function<bool(const std::exception&)> isSilentFailure;
    bool                                       stopAtFirstFailure = true;
};

struct TaskListOutcome {
    bool unknownTask      = false; // stopped at a name that is no task
    int  reportedFailures = 0;
    int  silentFailures   = 0;

    bool succeeded() const { return !unknownTask && reportedFailures == 0 && silentFailures == 0; }
};

// Runs the names in order: "Unknown task: <name>" and the names there are end the loop at once; a throwing task is
// reported by its message unless it is a silent failure, and ends the loop when the policy says so.
ZRCONSOLEFRAME_EXPORT TaskListOutcome runTaskList(const std::vector<std::string>& names, const TaskList& list, std::ostream& err);

}
