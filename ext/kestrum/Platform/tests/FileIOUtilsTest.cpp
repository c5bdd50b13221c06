/*
 * Runs the file helpers on real files in a temporary folder: whole reads and writes through
 * strings and byte holders, writes in parts, and copies. The calls ending in Noexcept report
 * failure by returning false and must leave the output argument alone, while their plain
 * counterparts throw with the path in the message. Folder entries are counted after several
 * failures, because a write goes through a temporary file that must not stay behind.
 */
#include "FileIOUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kestrum;
using Zarovia::Testing::TempDir;

TEST(FileIOUtils, RoundTripKeepsBytes)
{
    TempDir           dir;
    // The explicit length keeps the bytes behind the NUL; built from the bare literal, the string
    // would end at "b".
    const std::string data("a\r\nb\0c\n", 7);
    ASSERT_TRUE(writeFileFromBufferNoexcept(dir / "f.bin", data));
    // Starts non-empty, so a read that appends instead of replacing would show.
    std::string back = "old";
    ASSERT_TRUE(readFileIntoBufferNoexcept(dir / "f.bin", back));
    EXPECT_EQ(back, data);

    // Empty content has to cut off the seven bytes written before.
    ASSERT_TRUE(writeFileFromBufferNoexcept(dir / "f.bin", ""));
    EXPECT_EQ(readFileIntoBuffer(dir / "f.bin"), "");
    EXPECT_EQ(std::filesystem::file_size(dir / "f.bin"), 0u);
}

TEST(FileIOUtils, FailuresLeaveOutputAndReportPath)
{
    TempDir     dir;
    std::string out = "keep";
    EXPECT_FALSE(readFileIntoBufferNoexcept(dir / "missing.json", out));
    EXPECT_EQ(out, "keep");
    EXPECT_FALSE(readFileIntoBufferNoexcept(dir.path(), out)); // a folder
    EXPECT_EQ(out, "keep");

    const auto missingDir = dir / "nodir" / "a.json";
    EXPECT_FALSE(writeFileFromBufferNoexcept(missingDir, "x"));
    try {
        writeFileFromBuffer(missingDir, "x");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to write file: " + missingDir.string());
    }
    try {
        // The non-ASCII name has to reach the message unchanged.
        readFileIntoBuffer(dir / "ä.json");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to read file: " + (dir / "ä.json").string());
    }
}

TEST(FileIOUtils, FailedWriteKeepsPreviousContent)
{
    TempDir dir;
    writeFileFromBuffer(dir / "t", "previous");
    // A folder in the way of the rename: the write fails and nothing is left behind.
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(writeFileFromBufferNoexcept(dir / "sub", "new"));
    EXPECT_EQ(readFileIntoBuffer(dir / "t"), "previous");
    size_t count = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++count;
    // Just "t" and "sub"; a leftover temporary file would make three.
    EXPECT_EQ(count, 2u);

    // Mode of an existing target is kept.
    ::chmod((dir / "t").c_str(), 0600);
    // The rename puts a new file in the target's place, so the old mode has to be carried over to
    // it.
    writeFileFromBuffer(dir / "t", "next");
    EXPECT_EQ(std::filesystem::status(dir / "t").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A target the caller found absent is written whole all the same, and a folder still fails it.
    ByteArrayHolder bytes;
    bytes.ref() = {'n', 'e', 'w'};
    writeFileFromHolder(dir / "fresh", bytes, true);
    EXPECT_EQ(readFileIntoBuffer(dir / "fresh"), "new");
    // Passes true although "sub" exists: a wrong answer from the caller must not hide the failure.
    EXPECT_THROW(writeFileFromHolder(dir / "sub", bytes, true), std::runtime_error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);
}

// A file written in parts takes the target's place at commit; a writer given up before it leaves
// the previous content and no temporary file.
TEST(FileIOUtils, WriterInPartsCommitsOrLeavesNothing)
{
    TempDir dir;
    writeFileFromBuffer(dir / "t", "previous");
    {
        FileWriter writer(dir / "t");
        writer.write("half", 4);
    }
    EXPECT_EQ(readFileIntoBuffer(dir / "t"), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    {
        FileWriter writer(dir / "t");
        writer.write("ab", 2);
        // An empty part adds nothing and the NUL in the next one is data: 2 + 0 + 3 bytes make the
        // five compared below.
        writer.write("", 0);
        writer.write("c\0d", 3);
        writer.commit();
    }
    EXPECT_EQ(readFileIntoBuffer(dir / "t"), std::string("abc\0d", 5));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    try {
        // The constructor already fails, before any write, with the same message as a whole write.
        FileWriter writer(dir / "nodir" / "t");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to write file: " + (dir / "nodir" / "t").string());
    }
}

// A file that gives no size (a process file) reads whole too.
TEST(FileIOUtils, FileWithoutSizeReadsWhole)
{
    std::string status;
    // Linux reports size 0 for this file, so a reader that relied on the size would return
    // nothing.
    ASSERT_TRUE(readFileIntoBufferNoexcept("/proc/self/status", status));
    EXPECT_NE(status.find("Name:"), std::string::npos);
    ByteArrayHolder holder;
    ASSERT_TRUE(readFileIntoHolderNoexcept("/proc/self/status", holder));
    EXPECT_GT(holder.size(), 100u);
}

TEST(FileIOUtils, HolderSharesBuffer)
{
    TempDir dir;
    writeFileFromHolder(dir / "h", [] {
        ByteArrayHolder h;
        h.ref() = {1, 2, 0, 3};
        return h;
    }());
    ByteArrayHolder a;
    // This copy is taken before the read and still has to see the bytes, so the read must fill the
    // shared buffer and not give "a" a new one.
    ByteArrayHolder b = a;
    ASSERT_TRUE(readFileIntoHolderNoexcept(dir / "h", a));
    EXPECT_EQ(b.ref(), (std::vector<uint8_t>{1, 2, 0, 3}));

    ByteArrayHolder c;
    c.ref() = {9};
    EXPECT_FALSE(readFileIntoHolderNoexcept(dir / "none", c));
    EXPECT_EQ(c.ref(), std::vector<uint8_t>{9});
    EXPECT_EQ(readFileIntoHolder(dir / "h").ref().size(), 4u);
}

TEST(FileIOUtils, SafeCopyReplacesTargetAndNamesFailedOperation)
{
    TempDir dir;
    writeFileFromBuffer(dir / "a", "new");
    safeCopy(dir / "a", dir / "a"); // same path: untouched
    EXPECT_EQ(readFileIntoBuffer(dir / "a"), "new");
    safeCopy(dir / "a", dir / "b"); // missing target: plain copy
    writeFileFromBuffer(dir / "a", "newer");
    safeCopy(dir / "a", dir / "b");
    EXPECT_EQ(readFileIntoBuffer(dir / "b"), "newer");

    try {
        safeCopy(dir / "missing", dir / "c");
        FAIL();
    } catch (const std::filesystem::filesystem_error& e) {
        // Callers can tell the failed step from the message, so the operation's name is part of
        // the contract.
        EXPECT_NE(std::string(e.what()).find("copy_file"), std::string::npos);
    }
    // A failed copy leaves the target as it was and no file beside it.
    EXPECT_THROW(safeCopy(dir / "missing", dir / "b"), std::filesystem::filesystem_error);
    EXPECT_EQ(readFileIntoBuffer(dir / "b"), "newer");
    // The empty braces become the end iterator; "a" and "b" are the two entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}
