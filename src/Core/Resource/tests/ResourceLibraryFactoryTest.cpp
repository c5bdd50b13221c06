/*
 * Builds small folder trees on disk, runs the factory over them and compares the lookups and log
 * lines that result. Most tests use scan(), which registers the roots in the given order and
 * creates one library; tests that need the factory for longer hold it themselves. Log lines are
 * matched by number: 3 for a duplicate pack, 4 for something skipped, 5 for the summary of create
 * and 6 for a registration. A LogCapture has to exist before the scan whose lines it is to check.
 */
#include "Logger.hpp"
#include "ResourceLibraryFactory.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Zarovia::Core;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders as well. The content does not matter, because the factory looks
// only at names and file status.
fs::path touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
}

using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;

// Repeats the text written by registerMod, so both have to be changed together.
std::string registered(const std::string& id, const fs::path& path)
{
    return "Registered mod '" + id + "' at '" + path.string() + "'";
}

// The factory ends with this call; the library stays usable because it owns its index.
std::shared_ptr<const IResourceLibrary> scan(const std::vector<fs::path>& roots, const std::vector<std::string>& order = {})
{
    ResourceLibraryFactory factory;
    for (const auto& root : roots)
        factory.scanForMods(root);
    return factory.create(order);
}

// Drops the permission-check bypass of a privileged user for the current thread, so that
// folder permissions apply to tests run as root.
class ScopedNoPermissionBypass {
public:
    ScopedNoPermissionBypass()
    {
        // If the capabilities can not be read or changed, m_active stays false and the destructor
        // restores nothing.
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        // Both capability numbers are below 32, so their bits lie in the first element. Only the
        // effective set is reduced; the permitted set stays, which lets the destructor raise them
        // again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~ScopedNoPermissionBypass()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }

private:
    // The pid 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct   m_saved[2]{};
    bool                     m_active = false;
};

// Shows whether folder permissions really apply to this thread; a test that depends on them is
// skipped otherwise.
bool canList(const fs::path& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (d)
        ::closedir(d);
    return d != nullptr;
}

}

// Covers which file names are indexed, under which kind and with which id.
TEST(ResourceLibraryFactory, FileSuffixRules)
{
    Zarovia::Testing::TempDir root;
    const fs::path            pack = root / "base.zrmod";

    // In rows with indexed set to false, type and id name a lookup that has to fail.
    struct Case {
        const char*  file;
        bool         indexed;
        ResourceType type;
        const char*  id;
    };
    const Case cases[] = {
        {"Knight.zrsprite.json", true, ResourceType::Sprite, "Knight"},
        {"hit.wav", true, ResourceType::Sound, "hit"},
        {"Theme.mp3", true, ResourceType::Music, "Theme"},
        {"intro.webp", true, ResourceType::Video, "intro"},
        {"units.zrdb.json", true, ResourceType::DatabaseSegment, "units"},
        {"sod_base.zrdbindex.json", true, ResourceType::DatabaseIndex, "sod_base"},
        {"deep/er/click.wav", true, ResourceType::Sound, "click"}, // folders never join the id
        {".hidden.wav", true, ResourceType::Sound, ".hidden"},
        {"Extra Voice.wav", true, ResourceType::Sound, "Extra Voice"},
        {"a.b.wav", false, ResourceType::Sound, "a"},
        {"Loud.MP3", false, ResourceType::Music, "Loud"},
        {"Upper.Wav", false, ResourceType::Sound, "Upper"},
        {".wav", false, ResourceType::Sound, ""},
        {"plain.json", false, ResourceType::Sprite, "plain.zrsprite"},
        {"noext", false, ResourceType::Sound, "noext"},
        {"Knight2.zrsprite.json.bak", false, ResourceType::Sprite, "Knight2"},
    };
    // All files share one pack, so the indexed rows need distinct ids within a kind.
    for (const Case& c : cases)
        touch(pack / c.file);
    fs::create_directories(pack / "folder.wav"); // a folder is no file

    const auto library = scan({root.path()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(library->hasResource(c.type, c.id), c.indexed);
        if (c.indexed)
            EXPECT_EQ(library->get(c.type, c.id), pack / c.file);
    }
    EXPECT_FALSE(library->hasResource(ResourceType::Sound, "folder"));
    // "a.b.wav" is cut into "a" and ".b.wav". As that suffix is not listed, neither "a" nor "a.b"
    // becomes a sound.
    EXPECT_FALSE(library->hasResource(ResourceType::Sound, "a.b"));
}

// Covers where packs are searched for and which folders count as one.
TEST(ResourceLibraryFactory, PackFoldersBelowRoots)
{
    Zarovia::Testing::TempDir tmp;
    const fs::path            root = tmp / "Root.zrmod"; // a root named like a pack is walked, not registered
    touch(root / "loose.wav");
    touch(root / "top.zrmod" / "top.wav");
    touch(root / "top.zrmod" / "inner.zrmod" / "inner.wav"); // a pack in a pack is just a folder of it
    touch(root / "group" / "more" / "nested.zrmod" / "nested.wav");
    touch(root / "file.zrmod"); // a file, not a folder
    touch(root / "a.b.zrmod" / "threePieces.wav");
    touch(root / "x.ZRMOD" / "capital.wav");
    touch(tmp / "outside.zrmod" / "outside.wav");

    // The second root does not exist and must be ignored without an error.
    const auto library = scan({root, tmp / "absent"});
    EXPECT_TRUE(library->hasResource(ResourceType::Sound, "top"));
    EXPECT_EQ(library->get(ResourceType::Sound, "inner"), root / "top.zrmod" / "inner.zrmod" / "inner.wav");
    EXPECT_TRUE(library->hasResource(ResourceType::Sound, "nested"));
    // In turn: a file outside any pack, a folder name with three pieces, a suffix in capitals and
    // a pack beside the root.
    for (const char* id : {"loose", "threePieces", "capital", "outside"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(library->hasResource(ResourceType::Sound, id));
    }
}

// Covers how a folder name is turned into a pack id.
TEST(ResourceLibraryFactory, PackFolderNames)
{
    Zarovia::Testing::TempDir root;
    // Blanks around a piece are trimmed and a single dot at the end is accepted, so " pad . zrmod
    // " gives "pad" and "tail.zrmod." gives "tail". The names from "a.b.zrmod" onwards are all
    // refused.
    for (const char* name : {"Extra Music.zrmod", ".zrmod", " pad . zrmod ", "tail.zrmod.", "a.b.zrmod", "x.ZRMOD", "x.zrmod..",
             "zrmod", "y.zrmodx", "z..zrmod"})
        fs::create_directories(root / name);

    LogCapture log;
    scan({root.path()});
    EXPECT_TRUE(log.contains(6, registered("Extra Music", root / "Extra Music.zrmod")));
    EXPECT_TRUE(log.contains(6, registered("pad", root / " pad . zrmod ")));
    // Ids are listed in byte order, so the capital "E" comes before "p". The space right after "<"
    // belongs to the pack ".zrmod", whose id is empty.
    EXPECT_EQ(log.lines().back(),
        (LogLine{5, "Resource index is created, requested order: <>, resulting order: < Extra Music pad tail >"}));
}

// Each pack holds "hit.wav", over which they compete, and one file of its own. The winner has to
// be the last pack in the resulting order.
TEST(ResourceLibraryFactory, MergeOrder)
{
    struct Case {
        std::vector<std::string> packs;
        std::vector<std::string> order;
        std::string              winner;
        std::string              message;
    };
    const Case cases[] = {
        {{"a", "b"}, {"b", "a"}, "a", "requested order: <b a >, resulting order: <b a >"},
        {{"a", "b"}, {"a", "b"}, "b", "requested order: <a b >, resulting order: <a b >"},
        // unrequested packs follow in ascending id order
        {{"b", "a"}, {}, "b", "requested order: <>, resulting order: <a b >"},
        // an unrequested pack wins over the requested ones
        {{"a", "b", "c"}, {"b", "a"}, "c", "requested order: <b a >, resulting order: <b a c >"},
        // a repeated id is merged again
        {{"a", "b"}, {"a", "b", "a"}, "a", "requested order: <a b a >, resulting order: <a b a >"},
        // ids without a pack are skipped
        {{"a", "c"}, {"a", "b"}, "c", "requested order: <a b >, resulting order: <a c >"},
        {{"a", "b"}, {"missing", "b"}, "a", "requested order: <missing b >, resulting order: <b a >"},
    };
    // Shared by all cases, which is why only the last line is compared: it is the summary of the
    // latest create.
    LogCapture log;
    for (const Case& c : cases) {
        // A new root for each case keeps the packs of earlier cases out of the scan.
        Zarovia::Testing::TempDir root;
        for (const auto& pack : c.packs) {
            touch(root / (pack + ".zrmod") / "hit.wav");
            touch(root / (pack + ".zrmod") / ("only_" + pack + ".wav"));
        }
        const auto library = scan({root.path()}, c.order);
        SCOPED_TRACE(::testing::PrintToString(c.order));
        EXPECT_EQ(library->get(ResourceType::Sound, "hit"), root / (c.winner + ".zrmod") / "hit.wav");
        // Overriding works by id, so files found in just one pack must survive the merge.
        for (const auto& pack : c.packs)
            EXPECT_TRUE(library->hasResource(ResourceType::Sound, "only_" + pack));
        EXPECT_EQ(log.lines().back(), (LogLine{5, "Resource index is created, " + c.message}));
    }
}

// Covers two folders with the same pack id, in different roots and within one root.
TEST(ResourceLibraryFactory, LaterPackOfSameIdWins)
{
    Zarovia::Testing::TempDir tmp;
    // The folder beside the binaries is scanned last and replaces the per-user pack.
    touch(tmp / "user" / "music.zrmod" / "theme.mp3");
    // Exists only in the replaced pack and shows later that the whole pack is dropped, not merged
    // with its successor.
    touch(tmp / "user" / "music.zrmod" / "userOnly.mp3");
    touch(tmp / "bin" / "music.zrmod" / "theme.mp3");
    // Within one root the walk is sorted by name: "b" comes after "a" whatever the file system lists first.
    touch(tmp / "bin" / "b" / "dup.zrmod" / "dup.wav");
    // Created after "b" although it sorts before it, so creation order would give the other
    // result.
    touch(tmp / "bin" / "a" / "dup.zrmod" / "dup.wav");

    LogCapture                 log;
    const auto                 library  = scan({tmp / "user", tmp / "bin"});
    const fs::path             userPack = tmp / "user" / "music.zrmod", binPack = tmp / "bin" / "music.zrmod";
    const fs::path             dupA = tmp / "bin" / "a" / "dup.zrmod", dupB = tmp / "bin" / "b" / "dup.zrmod";
    // The second root is walked as "a", "b", "music.zrmod", so the duplicate of "dup" is reported
    // before that of "music". Each error precedes the registration that replaces the older path.
    const std::vector<LogLine> expected = {
        {6, registered("music", userPack)},
        {6, registered("dup", dupA)},
        {3, "Found duplicate paths for mod id 'dup', both '" + dupA.string() + "' and '" + dupB.string() + "'"},
        {6, registered("dup", dupB)},
        {3, "Found duplicate paths for mod id 'music', both '" + userPack.string() + "' and '" + binPack.string() + "'"},
        {6, registered("music", binPack)},
        {5, "Resource index is created, requested order: <>, resulting order: <dup music >"},
    };
    // Compares the complete log, so an additional or missing line fails the test as well.
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(library->get(ResourceType::Music, "theme"), tmp / "bin" / "music.zrmod" / "theme.mp3");
    EXPECT_FALSE(library->hasResource(ResourceType::Music, "userOnly"));
    EXPECT_EQ(library->get(ResourceType::Sound, "dup"), tmp / "bin" / "b" / "dup.zrmod" / "dup.wav");
}

// Covers files of one kind that share an id in different folders of a pack.
TEST(ResourceLibraryFactory, SameIdInsideOnePackTakesLastInSortedWalk)
{
    Zarovia::Testing::TempDir root;
    const fs::path            pack = root / "p.zrmod";
    // Created in reverse so that creation order can not explain the result.
    touch(pack / "z" / "s.wav");
    touch(pack / "y" / "inner" / "s.wav");
    touch(pack / "s.wav");
    touch(pack / "x.wav");
    touch(pack / "x" / "x.wav");
    touch(pack / "X" / "x.wav");

    const auto library = scan({root.path()});
    // The pack is walked as "X", "s.wav", "x", "x.wav", "y", "z", so the file in "z" is the last
    // one named "s.wav".
    EXPECT_EQ(library->get(ResourceType::Sound, "s"), pack / "z" / "s.wav");
    EXPECT_EQ(library->get(ResourceType::Sound, "x"), pack / "x.wav"); // "X" < "x" < "x.wav" byte-wise
}

// Covers links in both walks: the search for packs follows links to folders, the indexing of a
// pack follows only links to files.
TEST(ResourceLibraryFactory, LinksAndLoops)
{
    Zarovia::Testing::TempDir tmp;
    const fs::path            root = tmp / "root";
    touch(root / "a" / "p.zrmod" / "p.wav");
    touch(tmp / "elsewhere" / "linked.zrmod" / "linked.wav");
    touch(tmp / "elsewhere" / "plain" / "notInPack.wav");
    touch(tmp / "target.wav");
    fs::create_directory_symlink(root, root / "a" / "back");       // loop to the root
    fs::create_directory_symlink(root / "a", root / "a" / "self"); // loop to its own folder
    fs::create_symlink(root / "loop", root / "loop");              // link to itself
    fs::create_symlink(tmp / "gone", root / "dangling");
    fs::create_directory_symlink(tmp / "elsewhere", root / "ext"); // followed by the pack search
    fs::create_directory_symlink(tmp / "elsewhere" / "plain", root / "a" / "p.zrmod" / "plainLink"); // not entered in a pack
    fs::create_symlink(tmp / "target.wav", root / "a" / "p.zrmod" / "fileLink.wav");

    LogCapture             log;
    ResourceLibraryFactory factory;
    factory.scanForMods(root);
    const auto library = factory.create({});
    // Both links are refused because their targets are among the ancestors at that point, which
    // are the root and "a".
    EXPECT_TRUE(log.contains(4, "'" + (root / "a" / "back").string() + "', it leads back into a folder being scanned"));
    EXPECT_TRUE(log.contains(4, "'" + (root / "a" / "self").string() + "', it leads back into a folder being scanned"));
    // A link to itself fails with an error other than "not found", so it is logged, unlike the
    // dangling link checked next.
    EXPECT_TRUE(log.contains(4, "'" + (root / "loop").string() + "', its status can not be read"));
    EXPECT_FALSE(log.contains(4, "dangling"));
    // Had one of the loops been followed, "p.zrmod" would have been registered a second time.
    EXPECT_FALSE(log.contains(3, "duplicate"));
    EXPECT_EQ(library->get(ResourceType::Sound, "p"), root / "a" / "p.zrmod" / "p.wav");
    // The path keeps the name of the link, "ext", and is not resolved to its target.
    EXPECT_EQ(library->get(ResourceType::Sound, "linked"), root / "ext" / "linked.zrmod" / "linked.wav");
    EXPECT_FALSE(library->hasResource(ResourceType::Sound, "notInPack"));
    EXPECT_EQ(library->get(ResourceType::Sound, "fileLink"), root / "a" / "p.zrmod" / "fileLink.wav");
}

// Covers a locked folder above a pack, met by the pack search, and one inside a pack, met by the
// indexing.
TEST(ResourceLibraryFactory, UnreadableFolderIsSkipped)
{
    Zarovia::Testing::TempDir root;
    touch(root / "locked" / "hidden.zrmod" / "hidden.wav");
    touch(root / "open.zrmod" / "locked" / "deep.wav");
    touch(root / "open.zrmod" / "open.wav");
    fs::permissions(root / "locked", fs::perms::none);
    fs::permissions(root / "open.zrmod" / "locked", fs::perms::none);

    {
        // Has to come before the check below, since a privileged user could otherwise list the
        // locked folders.
        ScopedNoPermissionBypass noBypass;
        if (canList(root / "locked")) {
            // GTEST_SKIP returns from the test at once, so the permissions are restored before it
            // and the tree can be removed.
            fs::permissions(root / "locked", fs::perms::owner_all);
            fs::permissions(root / "open.zrmod" / "locked", fs::perms::owner_all);
            GTEST_SKIP() << "folder permissions are not enforced here";
        }
        LogCapture                              log;
        std::shared_ptr<const IResourceLibrary> library;
        EXPECT_NO_THROW(library = scan({root.path()}));
        // The text stops before the reason, which comes from the system.
        EXPECT_TRUE(log.contains(4, "Skipped folder '" + (root / "locked").string() + "', it can not be listed: "));
        EXPECT_TRUE(
            log.contains(4, "Skipped folder '" + (root / "open.zrmod" / "locked").string() + "', it can not be listed: "));
        // Stops here when there is no library, because the lines below dereference it.
        ASSERT_TRUE(library);
        EXPECT_TRUE(library->hasResource(ResourceType::Sound, "open"));
        EXPECT_FALSE(library->hasResource(ResourceType::Sound, "hidden"));
        EXPECT_FALSE(library->hasResource(ResourceType::Sound, "deep"));
    }
    // Outside the block, so the log capture and the reduced rights have ended by now.
    fs::permissions(root / "locked", fs::perms::owner_all);
    fs::permissions(root / "open.zrmod" / "locked", fs::perms::owner_all);
}

// One scanForMods call serves several create calls, each of which looks into the registered packs
// again.
TEST(ResourceLibraryFactory, CreateScansAgain)
{
    Zarovia::Testing::TempDir root;
    touch(root / "p.zrmod" / "first.wav");
    ResourceLibraryFactory factory;
    factory.scanForMods(root.path());
    const auto before = factory.create({});
    // Added after the first library was created, without another scanForMods.
    touch(root / "p.zrmod" / "second.wav");
    const auto after = factory.create({});

    EXPECT_TRUE(before->hasResource(ResourceType::Sound, "first"));
    EXPECT_FALSE(before->hasResource(ResourceType::Sound, "second")); // libraries are independent
    EXPECT_TRUE(after->hasResource(ResourceType::Sound, "second"));

    fs::remove_all(root / "p.zrmod"); // a pack that vanished gives no error
    // The pack is still registered, so its folder is listed again; the failure is logged and not
    // thrown.
    EXPECT_NO_THROW(factory.create({}));
}
