/*
 * Writes small archives built in memory to a temporary folder, inspects the resulting files
 * directly, then reads the folder into a second Archive and compares. Two forms are covered:
 * LOD-style records, one file each, and HDAT records, a text file plus an optional blob file. Both
 * are tied together by a JSON index that is read first and names the files. Record bytes are lazy:
 * a blob holds a path and is filled on demand, so many checks look at m_loaded and m_path rather
 * than at content. The later tests cover names that must be refused and names that fall on the
 * same file.
 */
#include "Archive.hpp"
#include "ArchiveTestUtils.hpp"
#include "PathUtils.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using Zarovia::Testing::bytesOf;
using Zarovia::Testing::errorOf;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::makeHdatRecord;
using Zarovia::Testing::makeRecord;
using Zarovia::Testing::TempDir;

namespace {

// Spelled out here instead of being taken from the archive code, so a change of the on-disk text
// format makes these tests fail.
const std::string g_separator = "\r\n=============================\r\n";

// Three records that differ in what the index must keep: a plain one, one with both compression
// flags and an original extension in another case, and a padding record without extension.
Archive makeLodArchive()
{
    Archive archive;
    archive.m_format    = Archive::BinaryFormat::LOD;
    archive.m_lodFormat = 500;
    archive.m_records.push_back(makeRecord("alpha", ".txt", "first"));
    // The bytes are not gzip data although the name and flags speak of compression. The folder
    // test expects "zz" in the file, which shows that writing to a folder stores the blob as it
    // is.
    Archive::Record packed      = makeRecord("beta", ".def.gz", "zz");
    packed.m_compressOnDisk     = true;
    packed.m_compressInArchive  = true;
    packed.m_originalExtWithDot = ".DEF";
    archive.m_records.push_back(packed);
    // The length is given because a literal of NUL characters would be cut at the first one.
    Archive::Record padding = makeRecord("__PAD", "", std::string(3, '\0'));
    padding.m_isPadding     = true;
    archive.m_records.push_back(padding);
    return archive;
}

// Sorts because directory_iterator gives no fixed order. The order is by bytes, so expected lists
// put capitals and "__PAD" before lower-case names. Subfolders are not entered, and a folder that
// does not exist throws.
std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(pathToUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}

TEST(ArchiveFolder, WritesOneFilePerRecordAndReadsBackLazily)
{
    TempDir dir;
    Archive archive = makeLodArchive();
    // The "out" folder does not exist yet; writing creates it.
    archive.writeToFolder(dir / "out", false);
    EXPECT_EQ(filesIn(dir / "out"), (std::vector<std::string>{"__PAD", "alpha.txt", "archive_index.zr.json", "beta.def.gz"}));
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "out" / "beta.def.gz"), "zz");
    // After writing, the record refers to the file just made.
    EXPECT_EQ(archive.m_records[0].m_blob.m_path, dir / "out" / "alpha.txt");

    Archive back;
    // Set beforehand so that the check below proves readFromFolder clears it.
    back.m_isBinary = true;
    back.readFromFolder(dir / "out");
    EXPECT_FALSE(back.m_isBinary);
    ASSERT_EQ(back.m_records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Reading the folder only notes where each record's file is; the bytes stay on disk until
        // something needs them.
        EXPECT_FALSE(back.m_records[i].m_blob.m_loaded);
        EXPECT_EQ(back.m_records[i].m_blob.m_path, dir / "out" / archive.m_records[i].fullName());
    }
    // Comparing the two index trees covers every stored field and the order of the records without
    // naming them one by one.
    Kestrum::PropertyTree a, b;
    archive.writeIndex(a);
    back.writeIndex(b);
    EXPECT_EQ(a, b);

    // Written again elsewhere: bytes come from the first folder, records then refer to the second.
    back.writeToFolder(dir / "second", false);
    // The second write had to load each blob from the first folder, hence m_loaded, and then moved
    // the path to the new file.
    for (const Archive::Record& record : back.m_records) {
        EXPECT_TRUE(record.m_blob.m_loaded);
        EXPECT_EQ(record.m_blob.m_path, dir / "second" / record.fullName());
    }
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "second" / "alpha.txt"), "first");
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "second" / "__PAD"), std::string(3, '\0'));
}

TEST(ArchiveFolder, SkipExistingKeepsFilesButRewritesIndex)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    Kestrum::writeFileFromBuffer(dir / "out" / "alpha.txt", "old");
    // The index is rewritten even when existing files are skipped, since it must describe the
    // archive being written and not an earlier one.
    Kestrum::writeFileFromBuffer(dir / "out" / Archive::s_indexFileName, "stale");

    Archive archive                    = makeLodArchive();
    // Dropping the bytes and pointing at a file that does not exist turns any attempt to read this
    // record into an exception.
    archive.m_records[0].m_blob        = {};
    archive.m_records[0].m_blob.m_path = dir / "missing.txt"; // never read: the target is present
    archive.writeToFolder(dir / "out", true);
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "out" / "alpha.txt"), "old");
    // A skipped record is left as it was: not loaded, and still referring to its source instead of
    // the file in the folder.
    EXPECT_FALSE(archive.m_records[0].m_blob.m_loaded);
    EXPECT_EQ(archive.m_records[0].m_blob.m_path, dir / "missing.txt");
    EXPECT_NE(Kestrum::readFileIntoBuffer(dir / "out" / Archive::s_indexFileName), "stale");
    // Skipping applies file by file, so a record whose file was absent is still written.
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "out" / "beta.def.gz"), "zz");

    // Without skipping, the unreadable source is reported with its path.
    EXPECT_EQ(
        errorOf([&] { archive.writeToFolder(dir / "out", false); }), "Failed to read file: " + pathToUtf8(dir / "missing.txt"));
}

// The texts of one HDAT record are joined into basename + ".txt"; a blob goes to basename +
// ".bin", and only when m_hasBlob is set.
TEST(ArchiveFolder, HdatTextsBlobsAndSeparator)
{
    TempDir dir;
    Archive archive;
    archive.m_format = Archive::BinaryFormat::HDAT;
    archive.m_hdatRecords.push_back(makeHdatRecord("two", {"one", "two"}));
    archive.m_hdatRecords.push_back(makeHdatRecord("none", {}));
    // This single text contains the separator itself. The file cannot tell that from two texts, so
    // it comes back as "a" and "b".
    archive.m_hdatRecords.push_back(makeHdatRecord("split", {"a" + g_separator + "b"}));
    archive.m_hdatRecords[0].m_hasBlob           = true;
    archive.m_hdatRecords[0].m_blob.m_data.ref() = bytesOf("BLOB");
    // The blob has no path to load from, so it is marked as loaded by hand.
    archive.m_hdatRecords[0].m_blob.m_loaded     = true;
    archive.writeToFolder(dir.path(), false);

    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "two.txt"), "one" + g_separator + "two");
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "two.bin"), "BLOB");
    EXPECT_EQ(Kestrum::readFileIntoBuffer(dir / "none.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.bin"));

    Archive back;
    back.readFromFolder(dir.path());
    ASSERT_EQ(back.m_hdatRecords.size(), 3u);
    EXPECT_EQ(back.m_hdatRecords[0].m_texts, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(back.m_hdatRecords[0].m_blob.m_path, dir / "two.bin");
    // Texts are read at once, while the blob beside them stays lazy.
    EXPECT_FALSE(back.m_hdatRecords[0].m_blob.m_loaded);
    // No texts and one empty text both give an empty file, and splitting an empty string yields
    // one empty part. An empty list therefore does not survive the round trip.
    EXPECT_EQ(back.m_hdatRecords[1].m_texts, std::vector<std::string>{""});
    EXPECT_EQ(back.m_hdatRecords[2].m_texts, (std::vector<std::string>{"a", "b"}));
}

TEST(ArchiveFolder, FailuresOfFormAndFiles)
{
    TempDir dir;
    Archive archive;
    // The folder form needs converted records, so an archive still in binary form is refused
    // before anything is written.
    archive.m_isBinary = true;
    EXPECT_EQ(errorOf([&] { archive.writeToFolder(dir.path(), false); }), "Need to convertFromBinary() first!");

    Archive reader;
    // The index is opened first, so a folder that does not exist is reported as an unreadable
    // index file.
    EXPECT_EQ(errorOf([&] { reader.readFromFolder(dir / "empty"); }),
        "Failed to read file: " + pathToUtf8(dir / "empty" / "archive_index.zr.json"));

    Kestrum::writeFileFromBuffer(dir / Archive::s_indexFileName, "{ not json");
    Zarovia::Testing::LogCapture quiet; // the parser logs the syntax error
    EXPECT_EQ(errorOf([&] { reader.readFromFolder(dir.path()); }), "Failed to read JSON");

    // The index is valid here but the text file it implies is absent. Because HDAT texts are read
    // eagerly, this fails in readFromFolder itself and not at a later load.
    Kestrum::writeFileFromBuffer(dir / Archive::s_indexFileName, R"({"hdatRecords": [{"basename": "gone"}]})");
    EXPECT_EQ(errorOf([&] { reader.readFromFolder(dir.path()); }), "Failed to read file: " + pathToUtf8(dir / "gone.txt"));

    // A file where the folder should be.
    Kestrum::writeFileFromBuffer(dir / "plain", "x");
    Archive fresh;
    // The parent of the target is a regular file, so no folder can be made. Only the name of the
    // failing call is searched for, as the rest of a filesystem error depends on the platform.
    EXPECT_NE(errorOf([&] { fresh.writeToFolder(dir / "plain" / "sub", false); }).find("create_directories"), std::string::npos);
}

// Names from an archive or an edited index never leave the folder: each is refused with the record named.
TEST(ArchiveFolder, HostileNamesAreRefused)
{
    // Both kinds of slash and the drive prefixes are refused on every platform, not just where
    // they have a meaning. The entry with an embedded NUL needs its explicit length of 3, or it
    // would shrink to "a".
    const std::vector<std::string> names = {
        "../evil",
        "..",
        ".",
        "a/b",
        "a\\b",
        "/abs",
        "\\abs",
        "C:evil",
        "c:",
        std::string("a\0b", 3),
        "",
        "a//b",
        "sub/../../x",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TempDir    dir;
        const auto folder = dir / "out";

        Archive archive;
        archive.m_format = Archive::BinaryFormat::LOD;
        // A good record comes first, so the absence of the folder afterwards proves that all names
        // are checked before the first file is written.
        archive.m_records.push_back(makeRecord("fine", ".txt", "ok"));
        archive.m_records.push_back(makeRecord(name, "", "bad"));
        const std::string error = errorOf([&] { archive.writeToFolder(folder, false); });
        // Searching backwards from position 0 can match only there, so this tests how the message
        // starts.
        EXPECT_EQ(error.rfind("Unsafe file name '", 0), 0u) << error;
        EXPECT_NE(error.find("record #1"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(folder)); // nothing written at all
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});

        Archive hdat;
        hdat.m_format = Archive::BinaryFormat::HDAT;
        // HDAT names get ".txt" appended, which would turn ".." into the harmless "...txt" and an
        // empty name into ".txt". The trailing slash keeps each name in the list unacceptable.
        hdat.m_hdatRecords.push_back(makeHdatRecord(name + "/", {}));
        EXPECT_NE(errorOf([&] { hdat.writeToFolder(folder, false); }).find("HDAT record #0"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder));

        // The same name in an edited index: refused before any path is used.
        std::filesystem::create_directories(folder);
        Kestrum::PropertyTree index;
        Archive               edited;
        edited.m_records.push_back(makeRecord(name, "", ""));
        // writeIndex does not judge names, so it can be used to produce an index holding a bad
        // one; the refusal has to come from the reader.
        edited.writeIndex(index);
        Kestrum::writeFileFromBuffer(folder / Archive::s_indexFileName, Kestrum::writeJsonToBuffer(index, false));
        Archive           back;
        const std::string readError = errorOf([&] { back.readFromFolder(folder); });
        EXPECT_EQ(readError.rfind("Unsafe file name '", 0), 0u) << readError;
        EXPECT_NE(readError.find("record #0"), std::string::npos) << readError;
    }
}

// Records whose names are equal but for case (or equal outright) are one file: the later one is
// kept, both read back its bytes, and the clash is logged once.
TEST(ArchiveFolder, RecordsOfOneFileKeepTheLaterOne)
{
    // Names are in archive order, files is the sorted folder listing, and readBack gives the bytes
    // expected for each record in archive order.
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> files;
        std::vector<std::string> readBack;
    };
    // Each record's content is its name, "#" and its position. In the first case records 0 and 2
    // share a file, which carries the later spelling "GOOD.DEF", and both read back "GOOD.DEF#2".
    const std::vector<Case> cases = {
        {{"good.def", "other.pcx", "GOOD.DEF"}, {"GOOD.DEF", "archive_index.zr.json", "other.pcx"},
            {"GOOD.DEF#2", "other.pcx#1", "GOOD.DEF#2"}},
        {{"x.wav", "y.wav", "x.wav"}, {"archive_index.zr.json", "x.wav", "y.wav"}, {"x.wav#2", "y.wav#1", "x.wav#2"}},
        {{"a.def", "A.def", "a.DEF"}, {"a.DEF", "archive_index.zr.json"}, {"a.DEF#2", "a.DEF#2", "a.DEF#2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        TempDir    dir;
        LogCapture log;
        Archive    archive;
        archive.m_format = Archive::BinaryFormat::LOD;
        for (size_t i = 0; i < c.names.size(); ++i)
            archive.m_records.push_back(makeRecord(c.names[i], "", c.names[i] + "#" + std::to_string(i)));
        archive.writeToFolder(dir / "out", false);
        EXPECT_EQ(filesIn(dir / "out"), c.files);
        size_t clashes = 0;
        for (const auto& line : log.lines())
            clashes += line.text.find("are one file of the folder form; the later one is kept") != std::string::npos;
        // The file list includes the index, so the names have files.size() - 1 files between them
        // and every further name is one clash. The first case gives 3 - 3 + 1 = 1, the third 3 - 2
        // + 1 = 2.
        EXPECT_EQ(clashes, c.names.size() - c.files.size() + 1);

        Archive back;
        back.readFromFolder(dir / "out");
        ASSERT_EQ(back.m_records.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            // Reading left the blobs unloaded, so the bytes must be fetched before they are
            // compared.
            back.m_records[i].m_blob.load();
            EXPECT_EQ(back.m_records[i].m_blob.m_data.ref(), bytesOf(c.readBack[i])) << i;
            // The archive that was written agrees with the folder too: the earlier record now
            // holds the later one's bytes, not its own.
            EXPECT_EQ(archive.m_records[i].m_blob.m_data.ref(), bytesOf(c.readBack[i])) << i;
        }
        EXPECT_EQ(back.m_records.front().m_basename, c.names.front()); // the index keeps every record
    }
}

// A record can not take the place of the index, nor two HDAT records one file.
TEST(ArchiveFolder, CollidingNamesAreReported)
{
    {
        TempDir dir;
        Archive archive;
        // Differs from the index name only in case, so the comparison must ignore case. The clash
        // is found before the folder is created.
        archive.m_records.push_back(makeRecord("Archive_Index.zr.json", "", "x"));
        const std::string error = errorOf([&] { archive.writeToFolder(dir / "out", false); });
        EXPECT_EQ(error.rfind("File name collision in the folder form: the archive index and record #0", 0), 0u) << error;
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }

    TempDir dir;
    Archive hdat;
    // Ordinary records that share a file let the later one win, but for HDAT records the same
    // situation is an error that names both.
    hdat.m_hdatRecords.push_back(makeHdatRecord("Text", {}));
    hdat.m_hdatRecords.push_back(makeHdatRecord("text", {}));
    EXPECT_NE(errorOf([&] { hdat.writeToFolder(dir.path(), false); }).find("HDAT record #0 'Text' and HDAT record #1 'text'"),
        std::string::npos);
}

TEST(PathUtils, SplitAndJoinAtSeparator)
{
    const std::vector<std::string> parts = splitByString("one" + g_separator + "two" + g_separator, g_separator);
    // A trailing separator yields a final empty part. With n separators there are n + 1 parts, and
    // that makes joining the exact inverse of splitting.
    EXPECT_EQ(parts, (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(joinStrings(parts, g_separator), "one" + g_separator + "two" + g_separator);
    EXPECT_EQ(splitByString("", ","), std::vector<std::string>{""});
    EXPECT_EQ(splitByString("a", ","), std::vector<std::string>{"a"});
    EXPECT_EQ(splitByString(",,", ","), (std::vector<std::string>{"", "", ""}));
    // An empty list joins to "", but "" splits to one empty part, so the inverse does not hold in
    // this direction.
    EXPECT_EQ(joinStrings({}, ","), "");
    // Only ASCII letters are lowered: the B changes while the Ä before it stays.
    EXPECT_EQ(pathToLowerUtf8("Dir/ÄB.LOD"), "dir/Äb.lod");
    EXPECT_EQ(pathToUtf8({}), "");
}
