#include "Converter/MapConverterTestUtils.hpp"
#include "Legacy/H3CCampaignFixtures.hpp"

#include "CompressionUtils.hpp"
#include "JsonUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Testing;
using namespace std::string_literals;
using Task = MapConverter::Task;

namespace {

std::string gzip(const std::string& text)
{
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(text.begin(), text.end());
    Kestrum::compressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip, 5, false});
    return std::string(out.ref().begin(), out.ref().end());
}

std::string gunzip(const std::string& bytes)
{
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(bytes.begin(), bytes.end());
    Kestrum::uncompressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip, 5, true});
    return std::string(out.ref().begin(), out.ref().end());
}

std::string bytesOf(const Kestrum::ByteArrayHolder& h)
{
    return std::string(h.ref().begin(), h.ref().end());
}

// A version-6 header part for scenarios stored under these names.
std::string header(const std::vector<std::string>& names)
{
    std::string s = campaignHead(6);
    for (const auto& name : names) {
        ScenarioBytes sc;
        sc.filename      = name;
        sc.preconditions = std::string((names.size() + 7) / 8, '\0');
        sc.cutscenes     = cutscene(1, 2, 3, "Go") + cutscene(0);
        sc.trailing      = trailingBlock(6, "\x02\x01xy"s);
        s += scenarioBytes(sc);
    }
    return s;
}

std::string mapBytes(size_t i)
{
    return "h3m map " + std::to_string(i) + std::string(100, char('a' + i));
}

// The campaign file: the header member, then one member per scenario map.
std::string campaignFile(const std::string& head, size_t scenarios)
{
    std::string s = gzip(head);
    for (size_t i = 0; i < scenarios; ++i)
        s += gzip(mapBytes(i));
    return s;
}

}

TEST(MapConverterCampaign, LoadSaveAndFolder)
{
    ConverterRig      rig;
    const std::string head = header({"a.h3m", "b.h3m"});
    const auto        root = rig.dir / "folder";

    MapConverter::Settings settings;
    settings.m_inputs.m_h3c.m_binary              = rig.write("camp.h3c", campaignFile(head, 2));
    settings.m_inputs.m_h3c.m_json                = rig.dir / "in.json";
    settings.m_outputs.m_h3c.m_binary             = rig.dir / "out.h3c";
    settings.m_outputs.m_h3c.m_uncompressedBinary = rig.dir / "out.h3c.raw";
    settings.m_outputs.m_h3c.m_json               = rig.dir / "out.json";
    settings.m_outputs.m_folder                   = root;
    settings.m_dumpJson                           = true;
    settings.m_dumpUncompressedBuffers            = true;
    rig.converter.setSettings(settings);

    rig.converter.run(Task::LoadH3C, 0);
    const H3CCampaign& campaign = MapConverterPeer::campaign(rig.converter);
    ASSERT_EQ(campaign.m_scenarios.size(), 2u);
    EXPECT_EQ(campaign.m_name, "Camp");
    EXPECT_EQ(campaign.m_scenarios[1].m_filename, "b.h3m");
    EXPECT_EQ(bytesOf(campaign.m_scenarios[1].m_mapData), mapBytes(1));
    Kestrum::PropertyTree tree;
    campaign.toJson(tree);
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(settings.m_inputs.m_h3c.m_json)), tree);
    const auto                     lines = rig.lines();
    const std::vector<std::string> expectedHead{"start LoadH3C", "  start readBinaryBufferData"};
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), expectedHead);
    EXPECT_EQ(lines.back(), "end LoadH3C (T us.)");

    // The header part alone goes back out, byte for byte, and packed.
    rig.converter.run(Task::SaveH3C, 0);
    EXPECT_EQ(readBytes(settings.m_outputs.m_h3c.m_uncompressedBinary), head);
    EXPECT_EQ(gunzip(readBytes(settings.m_outputs.m_h3c.m_binary)), head);
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(settings.m_outputs.m_h3c.m_json)), tree);

    // The JSON form reads back into the same campaign (without its map parts).
    ZR_CONVERTER_STEP(rig.converter, propertyDeserializeH3C);
    EXPECT_EQ(MapConverterPeer::campaign(rig.converter).m_scenarios[0].m_mapData.size(), 0u);
    ZR_CONVERTER_STEP(rig.converter, binarySerializeH3C);
    EXPECT_EQ(bytesOf(MapConverterPeer::buffer(rig.converter).m_data), head);

    rig.converter.run(Task::LoadH3C, 0);
    rig.converter.run(Task::ConvertH3CToFolderList, 0);
    const auto& files = MapConverterPeer::folderList(rig.converter).m_files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].m_path, "a.h3m");
    EXPECT_EQ(files[2].m_path, "meta.json");
    rig.converter.run(Task::SaveFolder, 0);
    EXPECT_EQ(readBytes(root / "a.h3m"), mapBytes(0));
    EXPECT_EQ(readBytes(root / "b.h3m"), mapBytes(1));
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(root / "meta.json")), tree);
}

// Names from a campaign never lead out of its folder, and no scenario overwrites another.
TEST(MapConverterCampaign, HostileNamesStayInsideTheFolder)
{
    ConverterRig                   rig;
    const std::vector<std::string> names{"../../escape.h3m", "/tmp/abs.h3m", "", "meta.json", "dup.h3m", "dup.h3m", "..\\x.h3m"};
    const auto                     out = rig.dir / "out" / "camp";

    MapConverter::Settings settings;
    settings.m_inputs.m_h3c.m_binary = rig.write("camp.h3c", campaignFile(header(names), names.size()));
    settings.m_outputs.m_folder      = out;
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadH3C, 0);
    rig.converter.run(Task::ConvertH3CToFolderList, 0);
    rig.converter.run(Task::SaveFolder, 0);

    const std::vector<std::string> written{
        "file0.h3m", "file1.h3m", "file2.h3m", "file3.h3m", "dup.h3m", "file5.h3m", "file6.h3m"};
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(readBytes(out / written[i]), mapBytes(i)) << names[i];
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), static_cast<ptrdiff_t>(written.size() + 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir / "out"), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 2); // camp.h3c and out

    // meta.json is the campaign's own form, with the names as stored.
    const auto meta = Kestrum::readJsonFromBuffer(readBytes(out / "meta.json"));
    EXPECT_EQ(meta["scenarios"].getList()[0]["filename"].getScalar().toString(), "../../escape.h3m");
}

TEST(MapConverterCampaign, Failures)
{
    ConverterRig      rig;
    const std::string head = header({"a.h3m", "b.h3m"});

    MapConverter::Settings settings;
    // The second scenario header is cut inside its file name; the offset is that of the header part.
    const size_t first               = header({"a.h3m"}).size();
    settings.m_inputs.m_h3c.m_binary = rig.write("cut.h3c", campaignFile(head.substr(0, first + 6), 2));
    rig.converter.setSettings(settings);
    EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(Task::LoadH3C, 0); }),
        "Exception thrown during execution of task 'binaryDeserializeH3C': Got size that exceedes remaining buffer!, offset="
            + std::to_string(first + 4));

    // A file that is not a row of gzip members is no campaign.
    settings.m_inputs.m_h3c.m_binary = rig.write("plain.h3c", head);
    rig.converter.setSettings(settings);
    EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(Task::LoadH3C, 0); }),
        "Exception thrown during execution of task 'uncompressRawParts': No compress offsets were detected.");

    // Reading needs the unpacked parts.
    auto& buffer   = MapConverterPeer::buffer(rig.converter);
    buffer.m_state = MapConverter::BufferState::Compressed;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, binaryDeserializeH3C); }),
        "Buffer needs to be in Uncompressed state.");
    buffer.m_state = MapConverter::BufferState::Uncompressed;
    buffer.m_parts.clear();
    buffer.m_path = "x.h3c";
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, binaryDeserializeH3C); }),
        "The campaign x.h3c has no header part");
}
