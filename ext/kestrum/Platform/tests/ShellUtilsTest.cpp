/*
 * Tests createShortCut through the text and mode of the .desktop file it writes, and
 * showFolderInFileManager through a fake xdg-open script. FakeOpener swaps PATH for a folder
 * holding only that script, and the tests see what happened from the files the script leaves and
 * from the returned result. PATH belongs to the whole process, so these tests must not run at the
 * same time in one process.
 */
#include "FileIOUtils.hpp"
#include "ShellUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestrum;
using Zarovia::Testing::TempDir;
namespace fs = std::filesystem;

TEST(ShellUtils, ShortCutIsAnExecutableDesktopEntry)
{
    TempDir dir;
    ASSERT_TRUE(createShortCut(dir.path(), "Game", "/opt/zr", "Launcher", "--shortcut"));
    const fs::path link = dir / "Game.desktop";
    EXPECT_EQ(readFileIntoBuffer(link),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=Game\n"
        "Exec=/opt/zr/Launcher --shortcut\n"
        "Path=/opt/zr\n"
        "Terminal=false\n");
    EXPECT_NE(fs::status(link).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Same name again replaces the launcher; empty arguments leave the target alone. An icon file
    // is named as it is.
    ASSERT_TRUE(createShortCut(dir.path(), "Game", "/opt/zr", "Launcher", "", "/opt/my icons/game.png"));
    EXPECT_EQ(readFileIntoBuffer(link),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=Game\n"
        "Exec=/opt/zr/Launcher\n"
        "Path=/opt/zr\n"
        "Icon=/opt/my icons/game.png\n"
        "Terminal=false\n");
}

TEST(ShellUtils, ShortCutQuotesExecArguments)
{
    struct Case {
        std::string targetFolder, targetFile, arguments, exec;
    };
    // A percent sign is doubled because a single one starts a field code in Exec. Backslashes are
    // escaped twice, once for the quoted argument and once for the entry's string value, so the
    // one in a\b ends up as four. Blanks between arguments collapse to one, and an explicit empty
    // argument survives as "".
    const Case cases[] = {
        {"/opt/my games", "run", "", R"(Exec="/opt/my games/run")"},
        {"/opt", "run", R"(-a   "two words"  50%)", R"(Exec=/opt/run -a "two words" 50%%)"},
        {"/opt", "run", R"(a\b $HOME `x` ;rm)", R"(Exec=/opt/run "a\\\\b" "\\$HOME" "\\`x\\`" ";rm")"},
        {"/opt", "run", R"("")", R"(Exec=/opt/run "")"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(createShortCut(dir.path(), "L", c.targetFolder, c.targetFile, c.arguments)) << c.arguments;
        // The newline is part of the search, so extra text after the expected arguments fails the
        // case.
        EXPECT_NE(readFileIntoBuffer(dir / "L.desktop").find(c.exec + "\n"), std::string::npos)
            << c.arguments << "\n"
            << readFileIntoBuffer(dir / "L.desktop");
    }
}

TEST(ShellUtils, ShortCutFailsWithoutLinkFolder)
{
    TempDir dir;
    EXPECT_FALSE(createShortCut(dir / "missing", "Game", "/opt/zr", "Launcher", ""));
    writeFileFromBuffer(dir / "file", "x");
    EXPECT_FALSE(createShortCut(dir / "file", "Game", "/opt/zr", "Launcher", ""));
    // The failed call must not have created the folder on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

namespace {

// Puts a fake opener first and alone on PATH for the life of the object.
class FakeOpener {
public:
    // With no other folder on PATH, the body can rely only on shell builtins and absolute paths.
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    explicit FakeOpener(const std::string& body)
    {
        const fs::path script = m_dir / "xdg-open";
        writeFileFromBuffer(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        if (const char* old = std::getenv("PATH"))
            m_oldPath = old;
        ::setenv("PATH", m_dir.path().c_str(), 1);
    }
    ~FakeOpener() { ::setenv("PATH", m_oldPath.c_str(), 1); }

    const TempDir& dir() const { return m_dir; }

private:
    TempDir     m_dir;
    std::string m_oldPath;
};

}

TEST(ShellUtils, FolderIsPassedAsOneAbsoluteArgument)
{
    TempDir        data;
    // Each argument is written followed by a bar, so a path split at its space would show an extra
    // bar.
    FakeOpener     opener("printf '%s|' \"$@\" > \"" + (data / "args").string() + "\"");
    // If this name ever reached a shell unquoted, the substitution would create a file named
    // pwned, which is looked for both in the data folder and in the working directory.
    const fs::path folder = data / "odd name;$(touch pwned)";
    fs::create_directory(folder);

    ASSERT_TRUE(showFolderInFileManager(folder));
    EXPECT_EQ(readFileIntoBuffer(data / "args"), folder.string() + "|");
    EXPECT_FALSE(fs::exists(data / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(ShellUtils, OnlyExistingFoldersAreOpened)
{
    TempDir    data;
    FakeOpener opener(": > \"" + (data / "ran").string() + "\"");
    // An executable script is the telling case: it exists and could be run, yet it must be refused
    // because it is not a folder.
    writeFileFromBuffer(data / "tool.sh", "#!/bin/sh\n");
    fs::permissions(data / "tool.sh", fs::perms::owner_all);

    EXPECT_FALSE(showFolderInFileManager(data / "tool.sh"));
    EXPECT_FALSE(showFolderInFileManager(data / "missing"));
    EXPECT_FALSE(showFolderInFileManager(""));
    EXPECT_FALSE(fs::exists(data / "ran"));
}

TEST(ShellUtils, OpenerFailureIsReported)
{
    TempDir folder;
    {
        FakeOpener failing("exit 3");
        EXPECT_FALSE(showFolderInFileManager(folder.path()));
    }
    {
        FakeOpener notOnPath("exit 0");
        // PATH now names an empty folder, so the opener cannot be found at all, unlike the block
        // above where it runs and exits with 3.
        fs::remove(notOnPath.dir() / "xdg-open");
        EXPECT_FALSE(showFolderInFileManager(folder.path()));
    }
}

TEST(ShellUtils, OpenerThatKeepsRunningIsNotWaitedForForever)
{
    TempDir        folder;
    TempDir        data;
    const fs::path fifo = data / "hold";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo for reading blocks until a writer appears, so the script cannot end before
    // the call below returns.
    FakeOpener opener("read line < \"" + fifo.string() + "\"");

    EXPECT_TRUE(showFolderInFileManager(folder.path()));

    // Let the fake opener finish.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The newline completes the script's read, letting it exit.
    ASSERT_EQ(::write(fd, "\n", 1), 1);
    ::close(fd);
}
