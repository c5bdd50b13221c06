/*
 * Checks what GameExtract::probe() recognises in small made-up installations, and how copyMusic()
 * names and keeps tracks. file() and create_directories lay out a tree, Probe then runs the
 * detection in its constructor and keeps the result and the messages, and names() turns the
 * sources of one kind into short strings. Several names differ only in case, so the tests need a
 * case-sensitive file system.
 */
#include "GameExtract.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace Zarovia;
using Zarovia::Testing::TempDir;
using Kind = GameExtract::SourceKind;

namespace {

// The default content is one byte and not empty, because an empty archive file is passed over. The
// temporary stream closes at the end of the statement, so the data is on disk before the next
// step.
void file(const fs::path& path, const std::string& content = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

struct Probe {
    std::vector<std::pair<std::string, bool>> messages;
    GameExtract::DetectedSources              result;

    // The callback captures this, which is fine because extract is local and ends with the
    // constructor, before the Probe can be moved or destroyed.
    explicit Probe(const fs::path& root)
    {
        GameExtract extract(nullptr, {root, {}, {}, false});
        extract.setMessageCallback([this](const std::string& text, bool heading) { messages.push_back({text, heading}); });
        result = extract.probe();
    }

    // Writes each source as its file name plus its edition flags, such as "hota_lng.lod:hota". An
    // AB archive has none of the three flags and appears as a bare name. A kind that wasn't found
    // gives an empty list.
    std::vector<std::string> names(Kind kind) const
    {
        std::vector<std::string> out;
        if (auto it = result.sources.find(kind); it != result.sources.end()) {
            for (const auto& source : it->second)
                out.push_back(source.path.filename().string() + (source.isSoD ? ":sod" : "") + (source.isHotA ? ":hota" : "")
                    + (source.isHD ? ":hd" : ""));
        }
        return out;
    }
};

}

TEST(GameExtractProbe, FindsEachEditionsFiles)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    file(root / "DATA/H3ab_spr.lod");
    file(root / "DATA/h3bitmap.LOD");
    file(root / "DATA/H3SPRITE.LOD", "");               // empty: passed over
    fs::create_directories(root / "DATA/h3sprite.lod"); // a folder counts whatever its size
    file(root / "DATA/Heroes3.snd");
    file(root / "DATA/hota_lng.lod");
    file(root / "HoTA.dat");
    fs::create_directories(root / "_HD3_Data/Common/Fix.Cosmetic");
    fs::create_directories(root / "MP3");

    const Probe probe(root);
    EXPECT_EQ(probe.messages, (std::vector<std::pair<std::string, bool>>{{"Probing path:" + root.string(), false}}));
    EXPECT_EQ(probe.result.gameRoot, root);
    // This needs an ffmpeg that can be run from the PATH of the machine running the tests.
    EXPECT_EQ(probe.result.ffmpegPath, fs::path("ffmpeg"));
    EXPECT_TRUE(probe.result.hasAB);
    EXPECT_TRUE(probe.result.hasSoD);
    EXPECT_TRUE(probe.result.hasHotA);
    EXPECT_TRUE(probe.result.hasHD);
    // The list is compared in order, so it also fixes the sequence in which archives are extracted
    // later. The name keeps its spelling on disk, and the folder h3sprite.lod stands in for the
    // empty file.
    EXPECT_EQ(probe.names(Kind::ArchiveFile),
        (std::vector<std::string>{
            "H3ab_spr.lod", "h3bitmap.LOD:sod", "h3sprite.lod:sod", "Heroes3.snd:sod", "hota_lng.lod:hota", "HoTA.dat:hota"}));
    EXPECT_EQ(probe.names(Kind::HdDataFolder), (std::vector<std::string>{"Common:hd", "Fix.Cosmetic:hd"}));
    EXPECT_EQ(probe.names(Kind::MusicFolder), (std::vector<std::string>{"MP3:sod"}));
}

TEST(GameExtractProbe, PartialInstallations)
{
    {
        // Only "hota.dat", an empty archive, HD data without its optional folder.
        TempDir tmp;
        file(tmp / "hota.dat");
        file(tmp / "data/h3sprite.lod", "");
        fs::create_directories(tmp / "_hd3_data/Common");
        const Probe probe(tmp.path());
        // The empty h3sprite.lod doesn't count as an archive, so it doesn't set hasSoD either.
        EXPECT_FALSE(probe.result.hasSoD);
        EXPECT_FALSE(probe.result.hasAB);
        EXPECT_TRUE(probe.result.hasHotA);
        EXPECT_EQ(probe.names(Kind::ArchiveFile), (std::vector<std::string>{"hota.dat:hota"}));
        EXPECT_EQ(probe.names(Kind::HdDataFolder), (std::vector<std::string>{"Common:hd"}));
    }
    {
        // HD folder without "Common" sets nothing; music is found without any archive.
        TempDir tmp;
        fs::create_directories(tmp / "Data");
        fs::create_directories(tmp / "_hd3_data/Other");
        fs::create_directories(tmp / "mp3");
        const Probe probe(tmp.path());
        EXPECT_FALSE(probe.result.hasHD);
        EXPECT_TRUE(probe.names(Kind::ArchiveFile).empty());
        EXPECT_TRUE(probe.names(Kind::HdDataFolder).empty());
        EXPECT_EQ(probe.names(Kind::MusicFolder), (std::vector<std::string>{"mp3:sod"}));
    }
    {
        // Without a data folder nothing is recorded and ffmpeg is not tried.
        TempDir tmp;
        fs::create_directories(tmp / "mp3");
        fs::create_directories(tmp / "_hd3_data/Common");
        const Probe probe(tmp.path());
        EXPECT_TRUE(probe.result.sources.empty());
        EXPECT_TRUE(probe.result.ffmpegPath.empty());
        EXPECT_EQ(probe.result.gameRoot, tmp.path());
        // The one message is the "Probing path" line; a root that doesn't exist, as below, gives
        // none at all.
        EXPECT_EQ(probe.messages.size(), 1u);
    }
    {
        TempDir     tmp;
        const Probe probe(tmp / "missing");
        EXPECT_EQ(probe.result.gameRoot, tmp / "missing");
        EXPECT_TRUE(probe.result.sources.empty());
        EXPECT_TRUE(probe.messages.empty());
    }
}

TEST(GameExtractProbe, ReportsMissingFfmpeg)
{
    TempDir tmp;
    file(tmp / "data/h3bitmap.lod");
    // The optional tells a PATH that was unset from one that was empty.
    std::optional<std::string> oldPath;
    if (const char* old = std::getenv("PATH"))
        oldPath = old;
    ::setenv("PATH", (tmp / "nothing").c_str(), 1);
    const Probe probe(tmp.path());
    // PATH is put back before the assertions, since a failed ASSERT leaves the test at once and
    // would carry the changed PATH into later tests.
    if (oldPath)
        ::setenv("PATH", oldPath->c_str(), 1);

    EXPECT_TRUE(probe.result.ffmpegPath.empty());
    EXPECT_TRUE(probe.result.hasSoD);
    // A hard stop, because the next line reads the second message.
    ASSERT_EQ(probe.messages.size(), 2u);
    EXPECT_EQ(probe.messages[1].first, "ffmpeg could not be run: no sound and no video will be converted.");
}

// Each track becomes its lower-case stem + ".mp3": the first by name of one such target wins,
// and a target already there is kept.
TEST(GameExtractMusic, CopiesAsLowerCaseMp3KeepingExistingTargets)
{
    TempDir tmp;
    file(tmp / "mp3/Theme.mp3", "a");
    // Both Theme files map to theme.mp3. "Theme.mp3" sorts before "Theme.ogg", so the target must
    // hold "a" and not "b".
    file(tmp / "mp3/Theme.ogg", "b");
    file(tmp / "mp3/MAINMENU.MP3", "menu");
    file(tmp / "mp3/Win Battle.Mp3", "win");
    fs::create_directories(tmp / "mp3/folder");
    file(tmp / "pack/old.mp3", "kept");
    // Maps to old.mp3, which the pack already has with the text "kept".
    file(tmp / "mp3/Old.mp3", "new");

    GameExtract::copyMusic(tmp / "mp3", tmp / "pack");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp / "pack"))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mainmenu.mp3", "old.mp3", "theme.mp3", "win battle.mp3"}));
    for (const auto& [name, text] : {std::pair{"old.mp3", "kept"}, {"theme.mp3", "a"}, {"mainmenu.mp3", "menu"}}) {
        std::ifstream in(tmp / "pack" / name);
        std::string   content;
        in >> content;
        EXPECT_EQ(content, text) << name;
    }
}
