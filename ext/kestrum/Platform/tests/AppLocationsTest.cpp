/*
 * Checks how per-user folders are chosen from environment variables, and that a chosen folder is
 * remembered. Tests that depend on the environment set their variables through a guard that
 * restores them at scope end, and build a new AppLocations for each set-up, since earlier answers
 * are cached in the object. The temp-folder tests work on real directories with real permission
 * bits, because the choice depends on whether a folder is private to the user.
 */
#include "AppLocations.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Kestrum;
using Zarovia::Testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Sets or unsets environment variables and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv(std::map<std::string, std::optional<std::string>> values)
    {
        // Saves each old value before changing it; nullopt records that the variable was unset, so
        // the destructor unsets it again instead of leaving it empty.
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved[name]   = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ~ScopedEnv()
    {
        // Also undoes setenv calls made inside a test, but only for names passed to the
        // constructor.
        for (const auto& [name, value] : m_saved)
            set(name, value);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Reads the permission bits with lstat, so a symbolic link is reported itself and not its target;
// the mask 07777 drops the file type.
unsigned modeOf(const fs::path& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Name of the per-user folder, such as kestrum-1000 for user id 1000.
const std::string kUserRoot = "kestrum-" + std::to_string(::getuid());

}

TEST(AppLocations, HomeFromVariablesInOrder)
{
    using Env = std::map<std::string, std::optional<std::string>>;
    struct Case {
        Env         env;
        std::string home;
    };
    // USERPROFILE wins, then HOMEDRIVE joined with HOMEPATH, then HOME. The pair counts only when
    // both parts are set: a drive without a path, or a path without a drive, falls through to /h.
    const std::vector<Case> cases{
        {{{"USERPROFILE", "/p"}, {"HOMEDRIVE", "C:"}, {"HOMEPATH", "/hp"}, {"HOME", "/h"}}, "/p"},
        {{{"USERPROFILE", std::nullopt}, {"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\x"}, {"HOME", "/h"}}, "C:\\Users\\x"},
        {{{"USERPROFILE", std::nullopt}, {"HOMEDRIVE", "C:"}, {"HOMEPATH", std::nullopt}, {"HOME", "/h"}}, "/h"},
        {{{"USERPROFILE", std::nullopt}, {"HOMEDRIVE", std::nullopt}, {"HOMEPATH", "/hp"}, {"HOME", "/h"}}, "/h"},
        {{{"USERPROFILE", std::nullopt}, {"HOMEDRIVE", std::nullopt}, {"HOMEPATH", std::nullopt}, {"HOME", std::nullopt}}, ""},
    };
    for (const auto& c : cases) {
        ScopedEnv    env(c.env);
        AppLocations loc("Zarovia", "Foo");
        EXPECT_EQ(loc.getHomeDir(), fs::path(c.home));
    }
}

TEST(AppLocations, HomeIsCachedButEmptyIsRetried)
{
    // All four are unset so that the first answer is empty. Listing HOME here also makes the guard
    // restore it after the setenv calls below.
    ScopedEnv env(
        {{"USERPROFILE", std::nullopt}, {"HOMEDRIVE", std::nullopt}, {"HOMEPATH", std::nullopt}, {"HOME", std::nullopt}});
    AppLocations loc("Zarovia", "Foo");
    EXPECT_EQ(loc.getHomeDir(), fs::path());
    ::setenv("HOME", "/first", 1);
    EXPECT_EQ(loc.getHomeDir(), fs::path("/first"));
    ::setenv("HOME", "/second", 1);
    EXPECT_EQ(loc.getHomeDir(), fs::path("/first"));
}

TEST(AppLocations, AppdataFolderRules)
{
    TempDir dir;
    fs::create_directories(dir / "home");
    using Env = std::map<std::string, std::optional<std::string>>;
    const Env base{{"USERPROFILE", std::nullopt}, {"HOMEDRIVE", std::nullopt}, {"HOMEPATH", std::nullopt},
        {"HOME", (dir / "home").string()}};
    struct Case {
        std::optional<std::string> localAppData;
        std::optional<std::string> xdgDataHome;
        fs::path                   expected;
    };
    // LOCALAPPDATA comes first, and an empty value counts as unset. XDG_DATA_HOME is used only as
    // an absolute path; relative/data falls back to .local/share under the home folder.
    const std::vector<Case> cases{
        {(dir / "local").string(), (dir / "xdg").string(), dir / "local" / "Zarovia"},
        {std::nullopt, (dir / "xdg").string(), dir / "xdg" / "Zarovia"},
        {"", (dir / "xdg").string(), dir / "xdg" / "Zarovia"},
        {std::nullopt, std::nullopt, dir / "home" / ".local" / "share" / "Zarovia"},
        {std::nullopt, "relative/data", dir / "home" / ".local" / "share" / "Zarovia"},
    };
    for (const auto& c : cases) {
        Env vars              = base;
        vars["LOCALAPPDATA"]  = c.localAppData;
        vars["XDG_DATA_HOME"] = c.xdgDataHome;
        ScopedEnv    env(vars);
        AppLocations loc("Zarovia", "Foo");
        EXPECT_EQ(loc.getAppdataDir(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    }
}

TEST(AppLocations, AppdataComputedOnce)
{
    TempDir      dir;
    ScopedEnv    env({{"LOCALAPPDATA", (dir / "a").string()}});
    AppLocations loc("Zarovia", "");
    const auto   first = loc.getAppdataDir();
    ASSERT_TRUE(fs::is_directory(first));
    // Removing the folder and changing the variable would expose a second lookup or a second
    // creation; the next call must do neither.
    fs::remove(first);
    ::setenv("LOCALAPPDATA", (dir / "b").c_str(), 1);
    EXPECT_EQ(loc.getAppdataDir(), first);
    EXPECT_FALSE(fs::exists(first)); // not created again by the same object

    AppLocations copy(loc);
    // Copy and move carry the cached path along; a fresh lookup would give a folder under b.
    EXPECT_EQ(copy.getAppdataDir(), first);
    AppLocations moved(std::move(copy));
    EXPECT_EQ(moved.getAppdataDir(), first);
}

TEST(AppLocations, TempUsesPrivateRuntimeFolder)
{
    TempDir dir;
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    ScopedEnv env({{"XDG_RUNTIME_DIR", (dir / "run").string()}, {"TMPDIR", (dir / "tmp").string()}});

    EXPECT_EQ(AppLocations("Zarovia", "Foo").getTempDir(), dir / "run" / "Zarovia" / "Foo");
    EXPECT_TRUE(fs::is_directory(dir / "run" / "Zarovia" / "Foo"));
    EXPECT_EQ(AppLocations("Zarovia", "").getTempDir(), dir / "run" / "Zarovia");
}

TEST(AppLocations, TempFallsBackToUserFolderInSystemTemp)
{
    TempDir dir;
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0755); // readable by others: not private
    fs::create_directories(dir / "tmp");
    // Three reasons to pass over the runtime folder: open to others, not absolute, and not set.
    // Each must lead to the same folder under TMPDIR.
    for (const std::optional<std::string>& runtime : {std::optional<std::string>((dir / "run").string()),
             std::optional<std::string>("relative"), std::optional<std::string>()}) {
        ScopedEnv    env({{"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", (dir / "tmp").string()}});
        AppLocations loc("Zarovia", "Foo");
        EXPECT_EQ(loc.getTempDir(), dir / "tmp" / kUserRoot / "Zarovia" / "Foo");
        // The second and third pass find this folder already there from the first and must accept
        // it, since it is still owner-only.
        EXPECT_EQ(modeOf(dir / "tmp" / kUserRoot), 0700u);
        EXPECT_FALSE(fs::exists(dir / "run" / "Zarovia"));
    }
}

TEST(AppLocations, TempRefusesPlantedFolder)
{
    TempDir dir;
    fs::create_directories(dir / "tmp" / "elsewhere");
    // Each plant puts something unsuitable at the expected root before the lookup, which must then
    // pick another folder and leave the root alone.
    struct Plant {
        const char* name;
        void (*make)(const fs::path& root, const fs::path& target);
    };
    const std::vector<Plant> plants{
        {"open folder",
            [](const fs::path& root, const fs::path&) {
                fs::create_directories(root);
                ::chmod(root.c_str(), 0777);
            }},
        {"link to a private folder",
            [](const fs::path& root, const fs::path& target) {
                ::chmod(target.c_str(), 0700);
                // The target is owner-only, so the link itself is the only reason to refuse it.
                fs::create_directory_symlink(target, root);
            }},
        {"plain file", [](const fs::path& root, const fs::path&) { std::ofstream(root) << "x"; }},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.name);
        const fs::path tmp  = dir / plant.name;
        const fs::path root = tmp / kUserRoot;
        fs::create_directories(tmp);
        plant.make(root, dir / "tmp" / "elsewhere");

        ScopedEnv    env({{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp.string()}});
        AppLocations loc("Zarovia", "Foo");
        const auto   temp = loc.getTempDir();
        ASSERT_FALSE(temp.empty());
        // The result ends in Zarovia/Foo, so going up twice gives the per-user root that was
        // picked.
        const fs::path chosen = temp.parent_path().parent_path();
        EXPECT_NE(chosen, root);
        EXPECT_EQ(chosen.parent_path(), tmp);
        // rfind at position 0 tests for a prefix: for user id 1000 the substitute's name must
        // begin with "kestrum-1000-".
        EXPECT_EQ(chosen.filename().string().rfind(kUserRoot + "-", 0), 0u) << chosen;
        EXPECT_EQ(modeOf(chosen), 0700u);
        EXPECT_TRUE(fs::is_directory(temp));
        EXPECT_FALSE(fs::exists(dir / "tmp" / "elsewhere" / "Zarovia"));
        EXPECT_EQ(loc.getTempDir(), temp); // cached
    }
}

TEST(AppLocations, BinDirIsFolderOfRunningExecutable)
{
    AppLocations loc("Zarovia", "Foo");
    const auto   bin = loc.getBinDir();
    // On Linux, /proc/self/exe links to the running binary, which gives an independent answer to
    // compare with.
    EXPECT_EQ(bin, fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_TRUE(fs::exists(bin / "KestrumPlatformTest"));
    EXPECT_EQ(AppLocations(loc).getBinDir(), bin);
}
