/*
 * Runs a MapConverter through its campaign tasks on files in a scratch folder and checks what
 * comes out. The helpers build a campaign as one unpacked header part plus one map per scenario,
 * then pack each as its own gzip member, so the same pieces serve as input and as expected result.
 * Each test or case makes its own ConverterRig, sets input and output paths, and runs load, save
 * and folder tasks in order; a task works on the campaign the previous one left in the converter.
 * Saved campaign files are compared by the unpacked content of their members, not by their packed
 * bytes.
 */
#include "Converter/MapConverterTestUtils.hpp"
#include "Legacy/H3CCampaignFixtures.hpp"
#include "Legacy/H3MMapFixtures.hpp"

#include "GzipMembers.hpp"
#include "JsonUtils.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

using namespace Zarovia;
using namespace Zarovia::Testing;
using namespace std::string_literals;
using Task = MapConverter::Task;

namespace {

// Copies the held bytes into a string, zeros included, so they compare directly with the strings
// the fixtures return.
std::string bytesOf(const Kestrum::ByteArrayHolder& h)
{
    return std::string(h.ref().begin(), h.ref().end());
}

// A version-6 header part for scenarios stored under these names.
std::string header(const std::vector<std::string>& names)
{
    // Records are appended in the order of the names, which is the order in which the loader pairs
    // scenarios with the map members that follow the header.
    std::string s = campaignHead(6);
    for (const auto& name : names) {
        ScenarioBytes sc;
        sc.filename      = name;
        // One bit per scenario of the campaign, rounded up to whole bytes: 7 names give (7 + 7) /
        // 8 = 1 byte, 9 names would give 2. The size depends on the whole campaign, so a header
        // for fewer names is not in general a prefix of a longer one.
        sc.preconditions = std::string((names.size() + 7) / 8, '\0');
        sc.cutscenes     = cutscene(1, 2, 3, "Go") + cutscene(0);
        sc.trailing      = trailingBlock(6, "\x02\x01xy"s);
        s += scenarioBytes(sc);
    }
    return s;
}

// Scenario i's map: a fixture map of its own size, in an edition that changes with i.
std::string mapBytes(size_t i)
{
    // The edition repeats after three maps but the size keeps growing: scenario 0 is SOD with size
    // 3, scenario 3 is SOD again with size 6. Different bytes per scenario make a swapped or
    // repeated map show up in a comparison.
    static const MapFormat formats[] = {MapFormat::SOD, MapFormat::HOTA3, MapFormat::AB};
    const auto             bytes     = writeMap(fixtureMap(formats[i % 3], 3, static_cast<int32_t>(3 + i)));
    return std::string(bytes.begin(), bytes.end());
}

// The unpacked members a campaign file should hold: the header at index 0 and the map of scenario
// i at index i + 1. The count is of scenarios that have a map, so slots without one are left out
// of it.
std::vector<std::string> campaignMembers(const std::string& head, size_t scenarios)
{
    std::vector<std::string> result{head};
    for (size_t i = 0; i < scenarios; ++i)
        result.push_back(mapBytes(i));
    return result;
}

// The campaign file: the header member, then one member per scenario map. With `names` each member's
// header carries a file name, as other tools write them.
std::string campaignFile(const std::string& head, size_t scenarios, bool names = false)
{
    // Both branches pack the same content; only the optional name field of the gzip header
    // differs, so the expected members are the same for either form.
    const auto member = [names](const std::string& bytes, const std::string& name) {
        return names ? gzipMember(bytes, GzipName, name) : gzip(bytes);
    };
    // The header has to come first and the maps in scenario order, since nothing in a member says
    // which scenario it belongs to.
    std::string s = member(head, "camp.h3c");
    for (size_t i = 0; i < scenarios; ++i)
        s += member(mapBytes(i), "scenario" + std::to_string(i) + ".h3m");
    return s;
}

}

// The name field makes a gzip header longer and puts text in it, so finding where members begin
// must cope with more than the plain ten-byte header. The maps are checked after loading and again
// after saving.
TEST(MapConverterCampaign, MembersWithFileNamesLoad)
{
    ConverterRig           rig;
    const std::string      head = header({"a.h3m", "b.h3m", "c.h3m"});
    MapConverter::Settings settings;
    settings.m_inputs.m_h3c.m_binary  = rig.write("camp.h3c", campaignFile(head, 3, true));
    settings.m_outputs.m_h3c.m_binary = rig.dir / "out.h3c";
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadH3C, 0);
    const H3CCampaign& campaign = MapConverterPeer::campaign(rig.converter);
    ASSERT_EQ(campaign.m_scenarios.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(campaign.m_scenarios[i].m_mapData), mapBytes(i)) << i;
    rig.converter.run(Task::SaveH3C, 0);
    // The saved file is measured against the plain header and maps, so whether the names of the
    // gzip members survive is not part of the check.
    EXPECT_EQ(gzipMembers(readBytes(settings.m_outputs.m_h3c.m_binary)), campaignMembers(head, 3));
}

// Bytes after the last whole member that begin like a member are no scenario: the campaign loads
// and saves without them. Where its header needs them (a last scenario cut short), the error says
// what the bytes are.
TEST(MapConverterCampaign, BytesAfterTheLastMemberAreNoScenario)
{
    const std::string head = header({"a.h3m", "b.h3m"});
    const std::string file = campaignFile(head, 2);
    // Packed again on its own to learn the size of the last member, and so its offset in the file.
    // If the file has 500 bytes and this member 200, cutting 5 leaves 195 bytes from offset 300,
    // which are the two numbers the third case expects in the message.
    const std::string last = gzip(mapBytes(1));
    const struct Case {
        std::string bytes;
        std::string error; // empty: loads
    } cases[] = {
        {file + "\x1F\x8B\x08\x08junk.h3m"s, ""},
        {file + "\x1F\x8B\x08\x01"s + std::string(30, '\xFF'), ""},
        {file.substr(0, file.size() - 5),
            "; the " + std::to_string(last.size() - 5) + " bytes from offset " + std::to_string(file.size() - last.size())
                + " are no whole gzip member (Gzip inflate failed:-3)"},
    };
    for (const Case& c : cases) {
        // The three inputs differ in length, so the size is enough to tell which case failed.
        SCOPED_TRACE(c.bytes.size());
        ConverterRig           rig;
        MapConverter::Settings settings;
        settings.m_inputs.m_h3c.m_binary  = rig.write("camp.h3c", c.bytes);
        settings.m_outputs.m_h3c.m_binary = rig.dir / "out.h3c";
        rig.converter.setSettings(settings);
        if (!c.error.empty()) {
            const std::string message = messageOf<ConverterExpection>([&] { rig.converter.run(Task::LoadH3C, 0); });
            // Two things are checked in one message: the count that does not match, where only the
            // first map is whole, and the reason, which points at the leftover bytes.
            EXPECT_THAT(message, ::testing::HasSubstr("The campaign header has 2 scenarios with a map, the file holds 1"));
            EXPECT_THAT(message, ::testing::HasSubstr(c.error));
            continue;
        }
        rig.converter.run(Task::LoadH3C, 0);
        rig.converter.run(Task::SaveH3C, 0);
        EXPECT_EQ(gzipMembers(readBytes(settings.m_outputs.m_h3c.m_binary)), campaignMembers(head, 2));
    }
}

// Takes one campaign through the binary, JSON and folder forms in a single converter. The steps
// build on each other: the folder written in the middle is the input of the last part, so their
// order matters.
TEST(MapConverterCampaign, LoadSaveAndFolder)
{
    ConverterRig      rig;
    const std::string head = header({"a.h3m", "b.h3m"});
    const auto        root = rig.dir / "folder";

    MapConverter::Settings settings;
    settings.m_inputs.m_h3c.m_binary              = rig.write("camp.h3c", campaignFile(head, 2));
    // Although it sits among the inputs, this path is written by the load: with m_dumpJson set,
    // LoadH3C puts the JSON form of what it read here, and the test reads it back below.
    settings.m_inputs.m_h3c.m_json                = rig.dir / "in.json";
    settings.m_outputs.m_h3c.m_binary             = rig.dir / "out.h3c";
    settings.m_outputs.m_h3c.m_uncompressedBinary = rig.dir / "out.h3c.raw";
    settings.m_outputs.m_h3c.m_json               = rig.dir / "out.json";
    settings.m_outputs.m_folder                   = root;
    settings.m_dumpJson                           = true;
    settings.m_dumpUncompressedBuffers            = true;
    rig.converter.setSettings(settings);

    rig.converter.run(Task::LoadH3C, 0);
    // A reference into the converter, not a copy, so it shows whatever later tasks put there.
    const H3CCampaign& campaign = MapConverterPeer::campaign(rig.converter);
    ASSERT_EQ(campaign.m_scenarios.size(), 2u);
    EXPECT_EQ(campaign.m_name, "Camp");
    EXPECT_EQ(campaign.m_scenarios[1].m_filename, "b.h3m");
    EXPECT_EQ(bytesOf(campaign.m_scenarios[1].m_mapData), mapBytes(1));
    // Serves as the expected JSON for the dump of the load, the dump of the save and the meta.json
    // of the folder.
    Kestrum::PropertyTree tree;
    campaign.toJson(tree);
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(settings.m_inputs.m_h3c.m_json)), tree);
    const auto                     lines = rig.lines();
    const std::vector<std::string> expectedHead{"start LoadH3C", "  start readBinaryBufferData"};
    // Must stop the test when there are fewer lines, as the range of two taken next would run past
    // the end.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), expectedHead);
    // The elapsed time appears as T in the rig's lines, so the text can be compared whole.
    EXPECT_EQ(lines.back(), "end LoadH3C (T us.)");

    // The header part and every scenario map go back out, each its own gzip member; the dump holds
    // them unpacked one after another.
    rig.converter.run(Task::SaveH3C, 0);
    const std::string saved = readBytes(settings.m_outputs.m_h3c.m_binary);
    EXPECT_EQ(gzipMembers(saved), campaignMembers(head, 2));
    // One start offset per member and then the end of the file: a header and two maps give 3 + 1 =
    // 4 entries. Member k lies between entries k and k + 1, so entries 2 and 3 enclose the map of
    // scenario 1.
    const auto& offsets = MapConverterPeer::buffer(rig.converter).m_compressedOffsets;
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets.back(), saved.size());
    EXPECT_EQ(gunzip(saved.substr(offsets[2], offsets[3] - offsets[2])), mapBytes(1));
    EXPECT_EQ(readBytes(settings.m_outputs.m_h3c.m_uncompressedBinary), head + mapBytes(0) + mapBytes(1));
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(settings.m_outputs.m_h3c.m_json)), tree);

    // The JSON form reads back into the same campaign, but without its maps, which cannot be saved.
    ZR_CONVERTER_STEP(rig.converter, propertyDeserializeH3C);
    EXPECT_EQ(MapConverterPeer::campaign(rig.converter).m_scenarios[0].m_mapData.size(), 0u);
    // The scenarios are counted from the header fields, which the JSON kept, and the maps from the
    // data, which it did not. Saving refuses the mismatch instead of writing a file that could not
    // be loaded.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, binarySerializeH3C); }),
        "The campaign has 2 scenarios but 0 scenario maps");

    // Loads again because the JSON step above left the campaign without maps, and the folder form
    // needs them.
    rig.converter.run(Task::LoadH3C, 0);
    rig.converter.run(Task::ConvertH3CToFolderList, 0);
    const auto& files = MapConverterPeer::folderList(rig.converter).m_files;
    // One entry per map in scenario order, with meta.json last.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].m_path, "a.h3m");
    EXPECT_EQ(files[2].m_path, "meta.json");
    rig.converter.run(Task::SaveFolder, 0);
    EXPECT_EQ(readBytes(root / "a.h3m"), mapBytes(0));
    EXPECT_EQ(readBytes(root / "b.h3m"), mapBytes(1));
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(root / "meta.json")), tree);

    // The folder goes back into the same campaign file.
    const H3CCampaign loaded          = campaign;
    settings.m_inputs.m_folder        = root;
    settings.m_outputs.m_h3c.m_binary = rig.dir / "again.h3c";
    settings.m_dumpJson = settings.m_dumpUncompressedBuffers = false;
    rig.converter.setSettings(settings);
    // Emptied first so that the comparison can only succeed if LoadFolder brings the campaign
    // back.
    MapConverterPeer::campaign(rig.converter) = {};
    rig.converter.run(Task::LoadFolder, 0);
    EXPECT_EQ(MapConverterPeer::campaign(rig.converter), loaded);
    rig.converter.run(Task::SaveH3C, 0);
    EXPECT_EQ(gzipMembers(readBytes(rig.dir / "again.h3c")), campaignMembers(head, 2));
}

// Campaigns of every header layout keep each member's content through a load and a save.
TEST(MapConverterCampaign, LoadThenSaveKeepsEveryMember)
{
    struct Case {
        uint32_t    version;
        size_t      scenarios;
        std::string head;
    };
    std::vector<Case> cases;
    for (uint32_t version : {4u, 6u, 10u}) {
        // Nine scenarios need a second byte of preconditions, which one and three do not. With the
        // one combination skipped below, this gives 3 * 3 - 1 = 8 cases.
        for (size_t count : {1u, 3u, 9u}) {
            if (version >= 10 && count > 8)
                continue; // version 10 has trailing blocks for eight scenarios
            std::string head = campaignHead(version);
            for (size_t i = 0; i < count; ++i) {
                ScenarioBytes sc;
                sc.filename         = "s" + std::to_string(i) + ".h3m";
                sc.preconditions    = std::string((count + 7) / 8, '\0');
                // A value that differs by scenario, so preconditions stored with the wrong
                // scenario would change the header bytes.
                sc.preconditions[0] = char(i); // scenarios 0 to 7
                // Version 10 has six cutscenes per scenario where the older two have two. Filled
                // ones at the first and fifth place, with different texts, would expose a wrong
                // order.
                sc.cutscenes        = version >= 10
                           ? cutscene(1, 2, 3, "a") + cutscene(0) + cutscene(0) + cutscene(0) + cutscene(1, 1, 1, "b") + cutscene(0)
                           : cutscene(1, 2, 3, "a") + cutscene(0);
                sc.trailing = version >= 10 ? trailingBlock10(static_cast<uint32_t>(i)) : trailingBlock(version, "\x03\x01xyz"s);
                head += scenarioBytes(sc);
            }
            cases.push_back({version, count, head});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", " + std::to_string(c.scenarios) + " scenarios");
        ConverterRig           rig;
        MapConverter::Settings settings;
        settings.m_inputs.m_h3c.m_binary  = rig.write("camp.h3c", campaignFile(c.head, c.scenarios));
        settings.m_outputs.m_h3c.m_binary = rig.dir / "out.h3c";
        rig.converter.setSettings(settings);
        rig.converter.run(Task::LoadH3C, 0);
        rig.converter.run(Task::SaveH3C, 0);
        const std::string out = readBytes(settings.m_outputs.m_h3c.m_binary);
        EXPECT_EQ(gzipMembers(out), campaignMembers(c.head, c.scenarios));

        // The file written loads again as the same campaign.
        const H3CCampaign first          = MapConverterPeer::campaign(rig.converter);
        settings.m_inputs.m_h3c.m_binary = settings.m_outputs.m_h3c.m_binary;
        rig.converter.setSettings(settings);
        rig.converter.run(Task::LoadH3C, 0);
        EXPECT_EQ(MapConverterPeer::campaign(rig.converter), first);
        const auto& buffer = MapConverterPeer::buffer(rig.converter);
        // The header, one member per scenario and the end of the file: nine scenarios give 11
        // offsets.
        EXPECT_EQ(buffer.m_compressedOffsets.size(), c.scenarios + 2);
    }
}

// Empty slots of the layout have no map part in the file and no file in the folder form; they come
// back where they were.
TEST(MapConverterCampaign, EmptySlotsStayEmpty)
{
    ConverterRig      rig;
    // Five slots of which 1 and 3 are filled, so the file holds only two maps. The first map in
    // the file belongs to slot 1 and the second to slot 3; a loader that paired them by plain
    // index would fill slots 0 and 1.
    const std::string head = slotsCampaign(6, {false, true, false, true, false});
    const auto        root = rig.dir / "folder";

    MapConverter::Settings settings;
    settings.m_inputs.m_h3c.m_binary  = rig.write("camp.h3c", campaignFile(head, 2));
    settings.m_outputs.m_h3c.m_binary = rig.dir / "out.h3c";
    settings.m_outputs.m_folder       = root;
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadH3C, 0);
    const H3CCampaign loaded = MapConverterPeer::campaign(rig.converter);
    ASSERT_EQ(loaded.m_scenarios.size(), 5u);
    EXPECT_EQ(bytesOf(loaded.m_scenarios[1].m_mapData), mapBytes(0));
    EXPECT_EQ(bytesOf(loaded.m_scenarios[3].m_mapData), mapBytes(1));
    EXPECT_EQ(loaded.m_scenarios[0].m_filename, "");
    EXPECT_EQ(loaded.m_scenarios[0].m_mapData.size(), 0u);
    rig.converter.run(Task::SaveH3C, 0);
    EXPECT_EQ(gzipMembers(readBytes(settings.m_outputs.m_h3c.m_binary)), campaignMembers(head, 2));

    rig.converter.run(Task::ConvertH3CToFolderList, 0);
    rig.converter.run(Task::SaveFolder, 0);
    EXPECT_EQ(readBytes(root / "s1.h3m"), mapBytes(0));
    EXPECT_EQ(readBytes(root / "s3.h3m"), mapBytes(1));
    // The two maps and meta.json; the three empty slots leave no file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 3);

    settings.m_inputs.m_folder        = root;
    settings.m_outputs.m_h3c.m_binary = rig.dir / "again.h3c";
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadFolder, 0);
    // The position of the empty slots has to come from meta.json, since the folder has no files
    // for them.
    EXPECT_EQ(MapConverterPeer::campaign(rig.converter), loaded);
    rig.converter.run(Task::SaveH3C, 0);
    EXPECT_EQ(gzipMembers(readBytes(rig.dir / "again.h3c")), campaignMembers(head, 2));

    // A campaign whose slots and maps do not pair is not written.
    MapConverterPeer::campaign(rig.converter).m_scenarios[0].m_mapData = loaded.m_scenarios[1].m_mapData;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, binarySerializeH3C); }),
        "The campaign has 2 scenarios but 3 scenario maps");
}

// Campaigns made with the legacy editors come back with every member's bytes, through the binary
// form, the JSON form and the folder form.
TEST(MapConverterCampaign, RealCampaignsKeepEveryByte)
{
    struct Case {
        const char* file;
        size_t      slots;
        size_t      emptySlot;
    };
    for (const Case& c : {Case{"sodpack__Elemental_Conflict.h3c", 4, 2}, Case{"hotapack__H2Terror.h3c", 7, 3}}) {
        SCOPED_TRACE(c.file);
        ConverterRig           rig;
        const auto             input = std::filesystem::path(ZR_TEST_DATA_DIR) / "campaigns" / c.file;
        // The unpacked members of the input are the reference for both saves below, and the first
        // one is the header part.
        const auto             in    = gzipMembers(readBytes(input));
        MapConverter::Settings settings;
        settings.m_inputs.m_h3c.m_binary  = input;
        settings.m_outputs.m_h3c.m_binary = rig.dir / "out.h3c";
        settings.m_outputs.m_folder       = rig.dir / "folder";
        rig.converter.setSettings(settings);
        rig.converter.run(Task::LoadH3C, 0);
        const H3CCampaign loaded = MapConverterPeer::campaign(rig.converter);
        ASSERT_EQ(loaded.m_scenarios.size(), c.slots);
        EXPECT_FALSE(loaded.m_scenarios[c.emptySlot].hasMap());
        EXPECT_TRUE(loaded.m_trailingData.empty());
        rig.converter.run(Task::SaveH3C, 0);
        EXPECT_EQ(gzipMembers(readBytes(settings.m_outputs.m_h3c.m_binary)), in);

        // The JSON form holds every header field.
        Kestrum::PropertyTree tree;
        loaded.toJson(tree);
        H3CCampaign fromJson;
        // Goes through JSON text rather than straight from tree to tree, so values that change
        // when written out and parsed again are caught too.
        fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, false)));
        Kestrum::ByteArrayHolder     header;
        Kestrum::ByteOrderBuffer     buffer(header, true);
        Kestrum::ByteOrderDataStream stream(buffer);
        fromJson.writeBinary(stream);
        // Only the bytes up to the write offset belong to the header; the holder may be larger
        // than what was written into it.
        EXPECT_EQ(bytesOf(header).substr(0, static_cast<size_t>(buffer.writeOffset())), in[0]);

        rig.converter.run(Task::ConvertH3CToFolderList, 0);
        rig.converter.run(Task::SaveFolder, 0);
        // The folder just written becomes the input, and the result goes to a new file so that the
        // earlier output cannot pass for it.
        settings.m_inputs.m_folder        = settings.m_outputs.m_folder;
        settings.m_outputs.m_h3c.m_binary = rig.dir / "again.h3c";
        rig.converter.setSettings(settings);
        rig.converter.run(Task::LoadFolder, 0);
        rig.converter.run(Task::SaveH3C, 0);
        EXPECT_EQ(gzipMembers(readBytes(rig.dir / "again.h3c")), in);
    }
}

// Names from a campaign never lead out of its folder, and no scenario overwrites another.
TEST(MapConverterCampaign, HostileNamesStayInsideTheFolder)
{
    ConverterRig                   rig;
    // Covers, in order, a path that climbs out, an absolute path, no name, the name of the
    // campaign's own JSON file, a name used twice and a path with a backslash.
    const std::vector<std::string> names{"../../escape.h3m", "/tmp/abs.h3m", "", "meta.json", "dup.h3m", "dup.h3m", "..\\x.h3m"};
    // Two levels below the rig's folder, so that "../../escape.h3m" would land in that folder
    // itself and "..\\x.h3m" in "out", where the entry counts below would notice them.
    const auto                     out = rig.dir / "out" / "camp";

    MapConverter::Settings settings;
    // Each name gets a map, the empty one included: a scenario without a name is not the same as
    // an empty slot.
    settings.m_inputs.m_h3c.m_binary = rig.write("camp.h3c", campaignFile(header(names), names.size()));
    settings.m_outputs.m_folder      = out;
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadH3C, 0);
    rig.converter.run(Task::ConvertH3CToFolderList, 0);
    rig.converter.run(Task::SaveFolder, 0);

    // A name that cannot be used is replaced by "file" and the scenario's index. The first
    // "dup.h3m" keeps its name and the second, scenario 5, becomes "file5.h3m"; "meta.json" gives
    // way to "file3.h3m" because the campaign's JSON takes that name.
    const std::vector<std::string> written{
        "file0.h3m", "file1.h3m", "file2.h3m", "file3.h3m", "dup.h3m", "file5.h3m", "file6.h3m"};
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(readBytes(out / written[i]), mapBytes(i)) << names[i];
    // Seven maps and meta.json make 8 entries. A map that overwrote another would lower the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), static_cast<ptrdiff_t>(written.size() + 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir / "out"), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 2); // camp.h3c and out

    // meta.json is the campaign's own form, with the names as stored.
    const auto meta = Kestrum::readJsonFromBuffer(readBytes(out / "meta.json"));
    EXPECT_EQ(meta["scenarios"].getList()[0]["filename"].getScalar().toString(), "../../escape.h3m");

    // Loading the folder finds each map under the name it was written as, and nothing outside.
    const H3CCampaign loaded   = MapConverterPeer::campaign(rig.converter);
    settings.m_inputs.m_folder = out;
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadFolder, 0);
    const H3CCampaign& campaign = MapConverterPeer::campaign(rig.converter);
    EXPECT_EQ(campaign, loaded);
    ASSERT_EQ(campaign.m_scenarios.size(), names.size());
    // The stored names do not match the files on disk here, so the load must work out the same
    // replacement names as the save did.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(bytesOf(campaign.m_scenarios[i].m_mapData), mapBytes(i)) << names[i];
}

// Completes a folder one piece at a time. Each step mends what the previous error complained
// about, so the next error shows the following check, until the folder loads.
TEST(MapConverterCampaign, FolderThatIsNoCampaign)
{
    ConverterRig rig;
    const auto   root = rig.dir / "camp";
    std::filesystem::create_directories(root);
    // Just the version and the file names: the load at the end succeeds with it, so the other
    // fields may be left out.
    const std::string meta = R"({"version": 6, "scenarios": [{"filename": "a.h3m"}, {"filename": "b.h3m"}]})";
    auto writeFile = [&](const std::string& name, const std::string& bytes) { Kestrum::writeFileFromBuffer(root / name, bytes); };

    MapConverter::Settings settings;
    settings.m_inputs.m_folder = root;
    rig.converter.setSettings(settings);
    // Runs the load again on whatever the folder holds at that moment and returns the message of
    // the exception.
    auto              loadError = [&] { return messageOf<ConverterExpection>([&] { rig.converter.run(Task::LoadFolder, 0); }); };
    const std::string prefix    = "Exception thrown during execution of task 'LoadFolder': ";

    EXPECT_EQ(loadError(), prefix + "Failed to read file: " + pathToUtf8(root / "meta.json"));
    // Valid JSON but without the list of scenarios, which is required.
    writeFile("meta.json", R"({"version": 6})");
    EXPECT_EQ(loadError(), prefix + "invalid map<K, T> key: " + pathToUtf8(root / "meta.json"));
    writeFile("meta.json", meta);
    // Scenarios are numbered from zero in the messages, so with only the first map present it is
    // scenario 1 that is missing.
    writeFile("a.h3m", mapBytes(0));
    EXPECT_EQ(loadError(), prefix + "Scenario 1 has no map file " + pathToUtf8(root / "b.h3m"));
    // An empty file is an error of its own and is not taken for a slot without a map.
    writeFile("b.h3m", "");
    EXPECT_EQ(loadError(), prefix + "Scenario 1 map file " + pathToUtf8(root / "b.h3m") + " is empty");
    // Nothing of a failed load stays.
    EXPECT_TRUE(MapConverterPeer::campaign(rig.converter).m_scenarios.empty());
    writeFile("b.h3m", mapBytes(1));
    rig.converter.run(Task::LoadFolder, 0);
    EXPECT_EQ(bytesOf(MapConverterPeer::campaign(rig.converter).m_scenarios[1].m_mapData), mapBytes(1));
}

TEST(MapConverterCampaign, Failures)
{
    ConverterRig      rig;
    const std::string head = header({"a.h3m", "b.h3m"});

    MapConverter::Settings settings;
    // The second scenario header is cut inside its file name; the offset is that of the header part.
    const size_t first               = header({"a.h3m"}).size();
    // Six bytes into the second scenario are the four-byte length of its name and two of its five
    // letters. The length 5 exceeds the 2 bytes left, and the reported offset, first + 4, lies
    // just after the length.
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
    // The state is set by hand through the peer, to reach checks that a normal LoadH3C would not
    // run into after unpacking.
    buffer.m_state = MapConverter::BufferState::Compressed;
    // The step is called directly and not through run, so the message comes without the prefix
    // that names the task.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, binaryDeserializeH3C); }),
        "Buffer needs to be in Uncompressed state.");
    buffer.m_state = MapConverter::BufferState::Uncompressed;
    // With the right state but no parts, the next check is reached; the path is set because the
    // message names it.
    buffer.m_parts.clear();
    buffer.m_path = "x.h3c";
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, binaryDeserializeH3C); }),
        "The campaign x.h3c has no header part");
}
