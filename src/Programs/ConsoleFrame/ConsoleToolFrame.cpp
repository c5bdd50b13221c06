/*
 * Gives command-line tools their common frame: reading options, starting the core application,
 * refusing unsuitable runs and running named tasks. A tool parses its arguments first and then
 * reads values through getters that look them up in the same parser; a number that cannot be used
 * is thrown as UsageError. The checks on paths and settings are meant to run before the tasks,
 * write their reason to the given stream and return true to refuse. The task loop turns exceptions
 * into counts, from which the tool can derive its exit code.
 */
#include "ConsoleToolFrame.hpp"

#include "CoreApplication.hpp"
#include "FileIOUtils.hpp"
#include "Logger.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ostream>
#include <system_error>

namespace Zarovia::Console {

namespace {

// Reads the whole text as one decimal number, with kind supplying the wording of the errors.
// Leading blanks and a plus are skipped by hand because from_chars accepts neither: " +42" gives
// 42. For an unsigned T, from_chars takes no minus either, so "-1" is refused instead of wrapping
// round.
template<class T>
T parseNumber(const std::string& name, const std::string& text, T defaultValue, const char* kind)
{
    // Only a truly empty text means the default; a text of blanks alone reaches from_chars with no
    // digits and throws.
    if (text.empty())
        return defaultValue;
    size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    if (begin < text.size() && text[begin] == '+')
        ++begin;
    T          value{};
    const auto last             = text.data() + text.size();
    const auto [end, errorCode] = std::from_chars(text.data() + begin, last, value);
    // Tested before the general error so that a well-formed but too large number, such as
    // 18446744073709551616 for uint64_t, gets its own message.
    if (errorCode == std::errc::result_out_of_range)
        throw UsageError("Option '" + name + "' does not fit " + kind + ": '" + text + "'.");
    // Stopping short of the end is an error as well: "12x" parses as 12 but leaves the "x".
    if (errorCode != std::errc() || end != last)
        throw UsageError("Option '" + name + "' expects " + kind + ", got '" + text + "'.");
    return value;
}

}

std::string taskNamesText(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::string text = "Tasks for --tasks:\n";
    for (const auto& name : names)
        text += "  " + name + "\n";
    return text;
}

// m_parser is built from m_options because options has been moved from by then. This relies on
// m_options being declared before m_parser in the class.
ToolCommandLine::ToolCommandLine(ToolOptions options)
    : m_options(std::move(options))
    , m_parser(m_options.singleValue, m_options.multiValue)
{
    m_parser.markRequired(m_options.required);
}

std::optional<int> ToolCommandLine::parse(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return parse(args, out, err);
}

std::optional<int> ToolCommandLine::parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Help is looked for before parsing, so it works even when required options are absent.
    if (Kestrum::AbstractCommandLine::asksForHelp(args)) {
        out << helpText();
        return 0;
    }
    if (!m_parser.parseArgs(err, args)) {
        err << m_options.usageHeading << helpText();
        return 1;
    }
    return std::nullopt;
}

// Other spellings such as "true" or "yes" read as false, just like an absent option.
bool ToolCommandLine::getBool(const std::string& name) const
{
    return m_parser.getArg(name, "") == "1";
}

uint64_t ToolCommandLine::getUnsigned(const std::string& name, uint64_t defaultValue) const
{
    return parseNumber<uint64_t>(name, m_parser.getArg(name, ""), defaultValue, "an unsigned number");
}

int64_t ToolCommandLine::getSigned(const std::string& name, int64_t defaultValue) const
{
    return parseNumber<int64_t>(name, m_parser.getArg(name, ""), defaultValue, "a signed number");
}

std::filesystem::path ToolCommandLine::getPath(const std::string& name) const
{
    const std::string text = m_parser.getArg(name, "");
    // Going through u8string makes the path take the bytes as UTF-8 instead of the platform's
    // narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string ToolCommandLine::getText(const std::string& name) const
{
    return m_parser.getArg(name, "");
}

std::vector<std::string> ToolCommandLine::getList(const std::string& name) const
{
    return m_parser.getMultiArg(name); // already trimmed, empty parts dropped
}

int ToolCommandLine::reportUsageError(std::ostream& err, const std::string& message) const
{
    err << message << "\n" << m_options.usageHeading << helpText();
    return 1;
}

std::string ToolCommandLine::helpText() const
{
    return m_parser.getHelp() + taskNamesText(m_options.taskNames);
}

int readLogLevel(const ToolCommandLine& cmd)
{
    const uint64_t level = cmd.getUnsigned("logging-level", 4);
    // getUnsigned() has already refused negative and malformed text, so only the upper bound is
    // left to test, before the value is narrowed to int.
    if (level > 7)
        throw UsageError("Option 'logging-level' expects a level from 0 to 7, got '" + cmd.getText("logging-level") + "'.");
    return static_cast<int>(level);
}

void useOffscreenPlatformWithoutDisplay()
{
    // A variable that is set but empty counts as unset.
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    // The final 1 makes setenv overwrite: QT_QPA_PLATFORM may exist with an empty value, which
    // would otherwise stay.
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

std::unique_ptr<Core::CoreApplication> startCoreApplication(const CoreStart& start, std::ostream& err)
{
    auto app = std::make_unique<Core::CoreApplication>("");
    // Has to be set before load(), which runs below or later on the first database request.
    app->setLoadAppBinMods(start.loadAppBinMods);
    try {
        app->initLogger(start.logLevel);
        if (!start.loadContent)
            Kestrum::Logger(Kestrum::LogLevel::Info) << "CoreApplication - content loads on the first database request";
        else if (!app->load())
            return nullptr;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return nullptr;
    }
    return app;
}

// Keeps a reference only, so the core application must outlive this container.
DeferredDatabaseContainer::DeferredDatabaseContainer(Core::CoreApplication& core)
    : m_core(core)
{ }

// Both getDatabase() overloads come through here, so whichever is called first triggers the load;
// once a container exists, later calls skip it.
const Core::IGameDatabaseContainer& DeferredDatabaseContainer::loaded() const
{
    if (!m_core.getDatabaseContainer())
        m_core.load();
    return *m_core.getDatabaseContainer();
}

const Core::IGameDatabase* DeferredDatabaseContainer::getDatabase(const std::vector<std::string>& dbIds) const
{
    return loaded().getDatabase(dbIds);
}

const Core::IGameDatabase* DeferredDatabaseContainer::getDatabase(
    const std::vector<std::string>& dbIds, const Kestrum::PropertyTree& extra) const
{
    return loaded().getDatabase(dbIds, extra);
}

// With A, X, B given and A, B known, the result is just A. B is not picked up after the gap
// because runTaskList() also ends at X.
std::vector<std::string> leadingKnownNames(const std::vector<std::string>& names, const std::vector<std::string>& known)
{
    std::vector<std::string> leading;
    for (const std::string& name : names) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            break;
        leading.push_back(name);
    }
    return leading;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    // equivalent() compares the files themselves and so sees through links, but it needs files
    // that exist. If it fails, the comparison of resolved paths below decides.
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
        const bool same = std::filesystem::equivalent(a, b, ec);
        if (!ec)
            return same;
    }
    // "folder/" is "folder".
    auto resolved = [&ec](const std::filesystem::path& path) {
        // An output often does not exist yet; weakly_canonical() resolves the part that does and
        // normalises the rest. Should that fail, the path is normalised as text alone.
        std::filesystem::path result = std::filesystem::weakly_canonical(path, ec);
        if (ec)
            result = path.lexically_normal();
        if (!result.has_filename() && result != result.root_path())
            result = result.parent_path();
        return result;
    };
    return resolved(a) == resolved(b);
}

std::vector<PathUse> namedInputs(const ToolCommandLine& cmd, const std::vector<std::string>& names)
{
    std::vector<PathUse> inputs;
    for (const std::string& name : names) {
        // The "--" prefix matters: refuseOutputsOverInputs() matches these entries to the tasks'
        // uses by the option string.
        std::filesystem::path path = cmd.getPath(name);
        if (!path.empty())
            inputs.push_back({"--" + name, std::move(path), false, {}});
    }
    return inputs;
}

bool refuseOutputsOverInputs(const std::vector<PathUse>& namedInputs, const std::vector<PathUse>& uses, std::ostream& err)
{
    // The user's inputs come first, as read before the run starts, but for the places the tasks
    // write to under an input's own option.
    std::vector<const PathUse*> ordered;
    // A named input is left out only if some use writes the same file under the same option; a
    // write to it under another option keeps it as an input.
    for (const PathUse& named : namedInputs) {
        const bool place = std::any_of(uses.begin(), uses.end(),
            [&named](const PathUse& use) { return use.write && use.option == named.option && sameFile(use.path, named.path); });
        if (!place)
            ordered.push_back(&named);
    }
    for (const PathUse& use : uses)
        ordered.push_back(&use);

    std::vector<const PathUse*> inputs, written;
    auto                        among = [](const std::vector<const PathUse*>& list, const std::filesystem::path& path) {
        return std::find_if(list.begin(), list.end(), [&path](const PathUse* use) { return sameFile(use->path, path); });
    };
    // Order decides what counts as an input. For read A, write B, read B, only A is one, since B
    // was written first; a later write to A is then refused. Named inputs stand ahead of the uses,
    // so no write can precede them.
    for (const PathUse* use : ordered) {
        if (use->path.empty())
            continue;
        if (use->write)
            written.push_back(use);
        else if (among(written, use->path) == written.end())
            inputs.push_back(use);
    }
    for (const PathUse* output : written) {
        const auto input = among(inputs, output->path);
        if (input == inputs.end())
            continue;
        const std::string outPath = Kestrum::pathToUtf8(output->path), inPath = Kestrum::pathToUtf8((*input)->path);
        if (output->derived.empty())
            err << "Output '" << output->option << "'";
        else
            err << "The " << output->derived << " of '" << output->option << "'";
        err << " names the same file as input '" << (*input)->option << "': " << outPath;
        // The two may differ in spelling, for instance through a link, so the input's path is
        // added to show why they clash.
        if (outPath != inPath)
            err << " is " << inPath;
        err << "\n";
        return true;
    }
    return false;
}

bool refuseMissingSettings(const std::string& task, const std::vector<std::string>& missing, const SettingOption& optionOf,
    const std::function<std::string(const std::string&)>& describe, std::ostream& err)
{
    std::vector<std::string> options;
    for (const std::string& setting : missing) {
        const std::string option = optionOf(setting);
        // The first setting without an option ends the check, and the options gathered so far go
        // unmentioned, as giving them would not make the task runnable.
        if (option.empty()) {
            err << task << " needs " << (describe ? describe(setting) : setting) << ", which this tool has no option for\n";
            return true;
        }
        // Several settings may share one option, which is then named once.
        if (std::find(options.begin(), options.end(), option) == options.end())
            options.push_back(option);
    }
    if (options.empty())
        return false;
    err << task << " needs";
    for (size_t i = 0; i < options.size(); ++i)
        err << (i == 0 ? " " : ", ") << options[i];
    err << "\n";
    return true;
}

TaskListOutcome runTaskList(const std::vector<std::string>& names, const TaskList& list, std::ostream& err)
{
    TaskListOutcome outcome;
    for (const auto& name : names) {
        // Names are checked as the loop reaches them, so tasks ahead of an unknown name have
        // already run.
        if (std::find(list.names.begin(), list.names.end(), name) == list.names.end()) {
            err << "Unknown task: " << name << "\n" << taskNamesText(list.names);
            outcome.unknownTask = true;
            return outcome;
        }
        try {
            list.run(name);
            // Success skips the stop test at the end of the loop body, which is reached after
            // failures only.
            continue;
        } catch (const std::exception& e) {
            if (list.isSilentFailure && list.isSilentFailure(e)) {
                ++outcome.silentFailures;
            } else {
                err << e.what() << "\n";
                ++outcome.reportedFailures;
            }
        } catch (...) {
            // Catches what does not derive from std::exception; it carries no message to print and
            // cannot be tested as silent.
            err << "Unknown error in task " << name << "\n";
            ++outcome.reportedFailures;
        }
        // Applies to silent failures too. When false, a failing A followed by a good B still runs
        // B and ends with one failure counted.
        if (list.stopAtFirstFailure)
            break;
    }
    return outcome;
}

}
