/*
 * Checks how ResourceLibrary answers lookups from an index handed to it at construction. Each test
 * makes real files or folders in a temporary directory, puts their paths into a ResourceIndex,
 * moves that index into the library and then queries it. hasResource() and get() are expected to
 * follow the index, while fileExists() must also follow the state of the disk.
 */
#include "ResourceLibrary.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace Zarovia::Core;
namespace fs = std::filesystem;

namespace {

// Makes the parent folders first, because the stream can not create them, and returns the path so
// that a file can be made and stored in one expression.
fs::path touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
}

}

TEST(ResourceLibrary, LooksUpByKindAndExactId)
{
    Zarovia::Testing::TempDir dir;
    const fs::path            sprite = touch(dir / "Knight.zrsprite.json");
    const fs::path            sound  = touch(dir / "Knight.wav");
    const fs::path            folder = dir / "Folder.webp";
    fs::create_directories(folder);

    ResourceIndex index;
    index[ResourceType::Sprite]["Knight"] = sprite;
    index[ResourceType::Sound]["Knight"]  = sound;
    index[ResourceType::Video]["Folder"]  = folder;
    const ResourceLibrary library(std::move(index));

    EXPECT_EQ(library.get(ResourceType::Sprite, "Knight"), sprite);
    EXPECT_EQ(library.get(ResourceType::Sound, "Knight"), sound);
    EXPECT_TRUE(library.fileExists(ResourceType::Video, "Folder")); // a folder counts as present

    struct Missing {
        ResourceType type;
        const char*  id;
    };
    // Ids must match exactly, so other letter case or a trailing space misses. "Knight" under
    // Music misses too, since the id is indexed only for Sprite and Sound.
    for (const Missing& m : {Missing{ResourceType::Sprite, "knight"}, Missing{ResourceType::Sprite, "KNIGHT"},
             Missing{ResourceType::Sprite, "Knight "}, Missing{ResourceType::Music, "Knight"},
             Missing{ResourceType::DatabaseIndex, ""}, Missing{ResourceType(0), "Knight"}}) {
        SCOPED_TRACE(m.id);
        EXPECT_FALSE(library.hasResource(m.type, m.id));
        EXPECT_FALSE(library.fileExists(m.type, m.id));
        EXPECT_TRUE(library.get(m.type, m.id).empty());
    }
}

TEST(ResourceLibrary, DeletedFileStaysIndexedButDoesNotExist)
{
    Zarovia::Testing::TempDir dir;
    const fs::path            sound = touch(dir / "sub" / "hit.wav");
    ResourceIndex             index;
    index[ResourceType::Sound]["hit"] = sound;
    const ResourceLibrary library(std::move(index));

    EXPECT_TRUE(library.fileExists(ResourceType::Sound, "hit"));
    fs::remove(sound);
    EXPECT_TRUE(library.hasResource(ResourceType::Sound, "hit"));
    EXPECT_EQ(library.get(ResourceType::Sound, "hit"), sound);
    EXPECT_FALSE(library.fileExists(ResourceType::Sound, "hit"));

    // An entry below something that is no folder can not be there either.
    fs::remove_all(dir / "sub");
    // The indexed path now runs through a regular file, and the query has to answer false rather
    // than fail.
    touch(dir / "sub");
    EXPECT_FALSE(library.fileExists(ResourceType::Sound, "hit"));
}
