// Imports a legacy game installation into resource packs.

#include "ConsoleToolFrame.hpp"
#include "CoreApplication.hpp"
#include "GameExtract.hpp"
#include "QtMessageLog.hpp"

#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>

using namespace Zarovia;

namespace {

// The extractor calls back from its worker threads: every write to the console goes through one
// lock, so lines never mix. On a terminal progress rewrites one line in place; otherwise each
// report is a line of its own.
class ConsoleOutput {
public:
    // stdout is asked once, at construction, and the answer fixes the progress style for the whole
    // run.
    ConsoleOutput()
        : m_terminal(isatty(fileno(stdout)) != 0)
    { }
    // Closes a progress line still open at the end, so whatever the terminal shows next starts on
    // a fresh line.
    ~ConsoleOutput()
    {
        std::lock_guard lock(m_mutex);
        endProgressLine();
        std::cout << std::flush;
    }

    void message(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        endProgressLine();
        std::cout << text << "\n" << std::flush;
    }

    void error(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        endProgressLine();
        // cerr is tied to cout, so a newline that endProgressLine() left in cout is flushed before
        // the error text appears.
        std::cerr << text << "\n" << std::flush;
    }

    void progress(int done, int total)
    {
        std::lock_guard lock(m_mutex);
        // On a terminal, progress(3, 10) prints "[3 / 10]" and returns the cursor to column 0,
        // where the next report overwrites it. The flush is needed because no newline ends that
        // line.
        std::cout << "[" << done << " / " << total << "]" << (m_terminal ? "\r" : "\n") << std::flush;
        m_progressOpen = m_terminal;
    }

private:
    // The caller must already hold m_mutex; locking it here too would lock a non-recursive mutex
    // twice on one thread.
    void endProgressLine()
    {
        if (m_progressOpen)
            std::cout << "\n";
        m_progressOpen = false;
    }

    std::mutex m_mutex;
    const bool m_terminal;
    // True while the cursor rests on an unfinished progress line, so the next message needs a
    // newline first; guarded by m_mutex.
    bool       m_progressOpen = false;
};

}

int main(int argc, char** argv)
{
    Console::ToolCommandLine cmd({
        .singleValue  = {"heroesRoot", "archiveExtractRoot", "mainExtractRoot", "force"},
        .multiValue   = {},
        .required     = {"archiveExtractRoot", "mainExtractRoot"},
        .usageHeading = "Converter invocation failed, correct usage is:\n",
        .taskNames    = {},
    });
    // After "--help" the optional holds 0, so the test is whether a code exists, not whether it is
    // nonzero.
    if (auto code = cmd.parse(argc, argv, std::cout, std::cerr))
        return *code;

    // heroesRoot is not required: left out, it becomes an empty path, which namedInputs() drops
    // from the check below.
    GameExtract::Settings settings{
        .heroesRoot         = cmd.getPath("heroesRoot"),
        .archiveExtractRoot = cmd.getPath("archiveExtractRoot"),
        .mainExtractRoot    = cmd.getPath("mainExtractRoot"),
        .force              = cmd.getBool("force"),
    };

    // The extraction roots never are the installation it reads.
    if (Console::refuseOutputsOverInputs(Console::namedInputs(cmd, {"heroesRoot"}),
            {{"--archiveExtractRoot", settings.archiveExtractRoot, true, {}},
                {"--mainExtractRoot", settings.mainExtractRoot, true, {}}},
            std::cerr))
        return 1;

    std::cout << "Loading game database...\n" << std::flush;
    auto core = Console::startCoreApplication({.logLevel = 5, .loadAppBinMods = true}, std::cerr);
    if (!core)
        return 1;
    // QGuiApplication picks its platform plugin while it is constructed, so the environment must
    // be settled before gui exists.
    Console::useOffscreenPlatformWithoutDisplay();
    Gui::installQtMessageLog();
    QGuiApplication gui(argc, argv);

    std::cout << "Start game extractor module...\n" << std::flush;
    // core is declared earlier and so outlives extract, along with the database container passed
    // here.
    GameExtract   extract(core->getDatabaseContainer(), std::move(settings));
    ConsoleOutput console;
    try {
        extract.setMessageCallback([&console](const std::string& text, bool) { console.message(text); });
        extract.setErrorCallback([&console](const std::string& text) { console.error(text); });
        extract.setProgressCallback([&console](int done, int total) { console.progress(done, total); });

        const auto sources = extract.probe();
        console.message(std::string("SoD detected:") + (sources.hasSoD ? "1" : "0"));
        console.message(std::string("HotA detected:") + (sources.hasHotA ? "1" : "0"));
        console.message(std::string("HD mod detected:") + (sources.hasHD ? "1" : "0"));
        console.message(std::string("AB detected:") + (sources.hasAB ? "1" : "0"));

        // A folder without the base game or HotA is a failure, not an empty import.
        if (const std::string nothing = GameExtract::nothingToImport(sources); !nothing.empty()) {
            console.error(nothing);
            return 1;
        }
        extract.run(sources);
    } catch (const std::exception& e) {
        // Goes through console, not straight to cerr, so an open progress line is closed before
        // the message.
        console.error(e.what());
        return 1;
    }
    return 0;
}
