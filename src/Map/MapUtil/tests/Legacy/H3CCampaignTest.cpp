/*
 * Checks that campaign headers survive reading and writing in both their binary and JSON forms.
 * Helpers lay out header bytes for versions 4, 6 and 10, run them through readBinary, writeBinary,
 * toJson and fromJson, and turn exceptions into strings that can be compared. The header bytes
 * carry no scenario count, so the campaign must be given its map parts before readBinary runs;
 * readParts keeps that order. The tests then compare rewritten bytes with the input, look at
 * single fields, and pin down the messages for headers that are cut or do not fit their map parts.
 */
#include "Legacy/H3CCampaign.hpp"

#include "Legacy/H3CCampaignFixtures.hpp"

#include "ByteOrderStream.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;
using namespace std::string_literals;

namespace {

// Reads the header part into a campaign sized for one map part of these bytes per part; "" or the
// reader's message.
std::string readParts(H3CCampaign& campaign, const std::string& bytes, const std::vector<std::string>& parts)
{
    // One element per map part, not per slot: a header with empty slots ends up with more
    // scenarios than were put in here.
    std::vector<H3CScenario> scenarios(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        scenarios[i].m_mapData.ref().assign(parts[i].begin(), parts[i].end());
    // The vector is replaced whole, but the campaign's other fields stay as they were, so a test
    // that reads twice into one object sees whether readBinary resets them.
    campaign.m_scenarios = std::move(scenarios);
    Kestrum::ByteArrayHolder holder;
    holder.ref().assign(bytes.begin(), bytes.end());
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        campaign.readBinary(stream);
    } catch (const std::exception& e) {
        // A failed read may leave the campaign half filled; the tests that expect a message look
        // at nothing else in it before the next read.
        return e.what();
    }
    return "";
}

// As readParts with `scenarios` empty map parts.
std::string readInto(H3CCampaign& campaign, const std::string& bytes, size_t scenarios)
{
    // Enough where only the number of maps matters. A slot's claim to hold a map comes from its
    // header, so an empty part still counts as one.
    return readParts(campaign, bytes, std::vector<std::string>(scenarios));
}

// The header as writeBinary lays it out, without any map parts, ready to be compared with the
// bytes that were read.
std::string write(const H3CCampaign& campaign)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    campaign.writeBinary(stream);
    // The write offset marks the end of what was written; cutting there keeps spare room in the
    // holder out of the comparison.
    return std::string(holder.ref().begin(), holder.ref().begin() + static_cast<ptrdiff_t>(buffer.writeOffset()));
}

// Unindented JSON text. JsonForm compares it whole, so spacing and key order are part of what is
// expected.
std::string jsonText(const H3CCampaign& campaign)
{
    Kestrum::PropertyTree tree;
    campaign.toJson(tree);
    return Kestrum::writeJsonToBuffer(tree, false);
}

H3CCampaign fromJsonText(const std::string& text)
{
    H3CCampaign campaign;
    // Reading goes into a fresh campaign, so a key the text leaves out shows up as that field's
    // default.
    campaign.fromJson(Kestrum::readJsonFromBuffer(text));
    return campaign;
}

// The exception's message, or a marker no expected message equals, so that a text which is wrongly
// accepted fails the comparison.
std::string fromJsonError(const std::string& text)
{
    try {
        fromJsonText(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Version 6: four scenarios with each kind of trailing block.
std::string campaign6()
{
    // Kind 1: one skipped byte, then typed entries of 3, 6, 1, 4, 3, 6, 4, 5 and 0 bytes.
    const std::string kind1   = "\x01\x00\x09"
                                "\x00"
                                "abc"
                                "\x01"
                                "abcdef"
                                "\x02"
                                "a"
                                "\x03"
                                "abcd"
                                "\x04"
                                "abc"
                                "\x05"
                                "abcdef"
                                "\x06"
                                "abcd"
                                "\x07"
                                "abcde"
                                "\x09"s;
    // After the kind byte comes a count: kind 2 has three entries in six bytes, two each, and kind
    // 3 has two entries in six bytes, three each. Kind 7 has nothing after it. The literals are
    // split because a letter from a to f straight after a hex escape would be read as part of the
    // escape.
    const std::string kinds[] = {kind1,
        "\x02\x03"
        "abcdef",
        "\x03\x02"
        "abcdef",
        "\x07"};
    std::string       s       = campaignHead(6);
    for (int i = 0; i < 4; ++i) {
        ScenarioBytes sc;
        sc.filename      = "s" + std::to_string(i) + ".h3m";
        // Scenario 0 requires nothing and each later one requires the one before it: the bytes are
        // 0, 1, 2 and 4, bit n standing for scenario n.
        sc.preconditions = std::string(1, char(i == 0 ? 0 : 1 << (i - 1)));
        // Odd scenarios have only an epilog, even ones only a prolog, so a cutscene read into the
        // wrong place shows. The enabled byte 2 must come back as 2, not as 1.
        sc.cutscenes     = i % 2 ? cutscene(0) + cutscene(2, 1, 1, "End") : cutscene(1, 4, 5, "Prolog") + cutscene(0);
        sc.trailing      = trailingBlock(6, kinds[i]);
        s += scenarioBytes(sc);
    }
    return s;
}

// Version 4: no chosen-difficulty byte and a 17-byte stretch in the trailing block.
std::string campaign4()
{
    ScenarioBytes sc;
    sc.filename      = "old.h3m";
    sc.preconditions = std::string(1, '\0');
    sc.cutscenes     = cutscene(0) + cutscene(0);
    // Kind 2 with one entry of two bytes: four bytes after the 37 of filler.
    sc.trailing      = trailingBlock(4, "\x02\x01xy");
    return campaignHead(4) + scenarioBytes(sc);
}

// Version 10: four more header fields, two more cutscenes after the prolog and after the epilog,
// and trailing blocks sized by the scenario's index.
std::string campaign10(size_t scenarios = 2)
{
    std::string s = campaignHead(10);
    for (size_t i = 0; i < scenarios; ++i) {
        ScenarioBytes sc;
        sc.filename      = "new" + std::to_string(i) + ".h3m";
        sc.preconditions = std::string((scenarios + 7) / 8, '\0');
        // In order: prolog, its two extras, epilog, its two extras. Distinct numbers and texts
        // tell the enabled ones apart.
        sc.cutscenes =
            cutscene(1, 1, 2, "P") + cutscene(0) + cutscene(3, 4, 5, "P2") + cutscene(0) + cutscene(0) + cutscene(1, 6, 7, "E3");
        // The size table has eight entries, so a ninth scenario borrows the first size here. That
        // lets a test build a header whose last scenario the reader must refuse.
        sc.trailing = trailingBlock10(static_cast<uint32_t>(i % 8));
        s += scenarioBytes(sc);
    }
    return s;
}

}

TEST(H3CCampaign, ReadsEachLayoutAndWritesTheSameBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        size_t      scenarios;
    };
    const Case cases[] = {{"version 4", campaign4(), 1}, {"version 6", campaign6(), 4}, {"version 10", campaign10(), 2}};
    for (const auto& c : cases) {
        H3CCampaign campaign;
        ASSERT_EQ(readInto(campaign, c.bytes, c.scenarios), "") << c.what;
        EXPECT_EQ(write(campaign), c.bytes) << c.what;

        // The JSON document carries everything the bytes hold.
        const H3CCampaign back = fromJsonText(jsonText(campaign));
        EXPECT_EQ(write(back), c.bytes) << c.what;
        // The JSON text also compares what the header bytes have no place for, such as the code
        // page.
        EXPECT_EQ(jsonText(back), jsonText(campaign)) << c.what;
    }

    H3CCampaign old;
    readInto(old, campaign4(), 1);
    // Version 4 has no byte for this, so it stays zero.
    EXPECT_EQ(old.m_difficultyChoosenByPlayer, 0);
    EXPECT_EQ(old.m_musicId, 9);
    EXPECT_EQ(old.m_scenarios[0].m_trailingBlock.size(), 37u + 4u);

    H3CCampaign sod;
    readInto(sod, campaign6(), 4);
    EXPECT_EQ(sod.m_name, "Camp");
    EXPECT_EQ(sod.m_description, "About");
    EXPECT_EQ(sod.m_campId, 5);
    EXPECT_EQ(sod.m_difficultyChoosenByPlayer, 1);
    EXPECT_EQ(sod.m_musicId, 9);
    const H3CScenario& second = sod.m_scenarios[1];
    EXPECT_EQ(second.m_filename, "s1.h3m");
    EXPECT_EQ(second.m_packedMapSize, 1234u);
    // The packed byte 0x01 becomes one entry per scenario, lowest bit first.
    EXPECT_EQ(second.m_preconditions, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(second.m_regionColor, 3);
    EXPECT_EQ(second.m_difficulty, 2);
    EXPECT_EQ(second.m_regionText, "region");
    // A disabled cutscene is a single zero byte and equals a default one.
    EXPECT_EQ(second.m_prolog, H3CCutscene{});
    EXPECT_EQ(second.m_epilog, (H3CCutscene{2, 1, 1, "End"}));
    // Index, count and version are not among the scenario's own bytes; reading the campaign has to
    // fill them in.
    EXPECT_EQ(second.m_index, 1u);
    EXPECT_EQ(second.m_scenarioCount, 4u);
    EXPECT_EQ(second.m_version, 6u);
    // 38 bytes of filler, then 44: kind, skipped byte and count make 3, nine type bytes 9, and
    // their contents 32.
    EXPECT_EQ(sod.m_scenarios[0].m_trailingBlock.size(), 38u + 44u);

    H3CCampaign hota;
    readInto(hota, campaign10(), 2);
    EXPECT_EQ(hota.m_unknown1, 0x01020304u);
    EXPECT_EQ(hota.m_unknown2, 0xFFFFFFFFu);
    EXPECT_EQ(hota.m_unknown3, 7);
    EXPECT_EQ(hota.m_unknown4, 42u);
    EXPECT_EQ(hota.m_campId, 5);
    EXPECT_EQ(hota.m_scenarios[0].m_prolog, (H3CCutscene{1, 1, 2, "P"}));
    EXPECT_EQ(hota.m_scenarios[0].m_prologExtra[1], (H3CCutscene{3, 4, 5, "P2"}));
    EXPECT_EQ(hota.m_scenarios[0].m_epilogExtra[1], (H3CCutscene{1, 6, 7, "E3"}));
    // The second scenario has index 1, which adds 34 bytes to the fixed 33.
    EXPECT_EQ(hota.m_scenarios[1].m_trailingBlock.size(), 33u + 34u);
    // The value must be written as unsigned, not as -1.
    EXPECT_NE(jsonText(hota).find("\"unknown2\":4294967295"), std::string::npos) << jsonText(hota);
}

TEST(H3CCampaign, ScenarioEdges)
{
    // Nine scenarios: two precondition bytes, bit 0 of the second is scenario 8; the unused bits
    // of the last byte are kept apart.
    {
        std::string bytes = campaignHead(6);
        for (int i = 0; i < 9; ++i) {
            ScenarioBytes sc;
            sc.filename      = i == 2 ? "" : "map.h3m";
            sc.preconditions = std::string("\x80\xFF", 2);
            sc.cutscenes     = cutscene(0) + cutscene(0);
            // The suffix keeps the zero byte; as a plain literal it would give an empty string and
            // the block would lack its kind.
            sc.trailing      = trailingBlock(6, "\x00"s);
            bytes += scenarioBytes(sc);
        }
        H3CCampaign campaign;
        ASSERT_EQ(readInto(campaign, bytes, 9), "");
        EXPECT_EQ(campaign.m_scenarios[0].m_preconditions, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 1}));
        // A slot with a packed map but no name keeps the empty name.
        EXPECT_EQ(campaign.m_scenarios[2].m_filename, "");
        EXPECT_TRUE(campaign.m_scenarios[2].hasMap());
        EXPECT_EQ(campaign.m_scenarios[3].m_filename, "map.h3m");
        // Of the second byte, 0xFF, bit 0 belongs to scenario 8 and the other seven bits, 0xFE, to
        // none.
        EXPECT_EQ(campaign.m_scenarios[0].m_unusedPreconditionBits, 0xFE);
        EXPECT_EQ(write(campaign), bytes);
        EXPECT_EQ(write(fromJsonText(jsonText(campaign))), bytes);
        campaign.m_scenarios[0].m_unusedPreconditionBits = 0;
        // The first scenario's precondition bytes follow the name's length (4), "map.h3m" (7) and
        // the packed size (4). With the unused bits cleared, 0xFF is written as 0x01.
        EXPECT_EQ(write(campaign).substr(campaignHead(6).size() + 4 + 7 + 4, 2), std::string("\x80\x01", 2));
    }
    // Version 10 gives no trailing-block size past the eighth scenario.
    {
        H3CCampaign campaign;
        EXPECT_EQ(readInto(campaign, campaign10(9), 9), "invalid vector subscript");
        // Eight scenarios use indexes 0 to 7 and still read, here into the object whose last read
        // failed.
        EXPECT_EQ(readInto(campaign, campaign10(8), 8), "");
    }
    // A campaign without scenarios is its head alone; bytes after the last scenario are kept.
    {
        H3CCampaign campaign;
        ASSERT_EQ(readInto(campaign, campaignHead(6), 0), "");
        EXPECT_EQ(write(campaign), campaignHead(6));
        ASSERT_EQ(readInto(campaign, campaignHead(6) + "rest", 0), "");
        EXPECT_EQ(campaign.m_trailingData, (std::vector<uint8_t>{'r', 'e', 's', 't'}));
        EXPECT_EQ(write(campaign), campaignHead(6) + "rest");
        EXPECT_EQ(write(fromJsonText(jsonText(campaign))), campaignHead(6) + "rest");
    }
    // Nothing of an earlier read stays.
    {
        H3CCampaign campaign;
        // Version 10 sets fields that version 4 lacks, so the second read must clear them rather
        // than leave them alone.
        readInto(campaign, campaign10(), 2);
        ASSERT_EQ(readInto(campaign, campaign4(), 1), "");
        EXPECT_EQ(campaign.m_unknown1, 0u);
        EXPECT_EQ(campaign.m_difficultyChoosenByPlayer, 0);
        EXPECT_EQ(write(campaign), campaign4());
    }
}

// The header holds a scenario header for every slot of the campaign's layout, empty ones too, and
// the map parts belong to the slots that hold a map, in order.
TEST(H3CCampaign, EmptySlotsKeepTheirPlace)
{
    struct Case {
        const char*       what;
        uint32_t          version;
        std::vector<bool> holdsMap;
    };
    // Nine slots with seven maps need two precondition bytes, while seven would need one: the
    // bytes must be sized by slots, not by maps.
    const Case cases[] = {
        {"an empty slot between two maps", 6, {true, false, true}},
        {"an empty first slot", 6, {false, true}},
        {"an empty last slot", 6, {true, true, false}},
        {"nine slots, two of them empty", 6, {true, true, false, true, true, true, true, false, true}},
        {"version 4", 4, {false, true}},
        {"the HotA header block", 10, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string        bytes = slotsCampaign(c.version, c.holdsMap);
        std::vector<std::string> parts;
        for (size_t i = 0; i < c.holdsMap.size(); ++i) {
            // Parts are named after their slot, not their position. For map, empty, map the second
            // part is "map of slot 2", so handing it to slot 1 would show.
            if (c.holdsMap[i])
                parts.push_back("map of slot " + std::to_string(i));
        }
        H3CCampaign campaign;
        ASSERT_EQ(readParts(campaign, bytes, parts), "");
        ASSERT_EQ(campaign.m_scenarios.size(), c.holdsMap.size());
        for (size_t i = 0; i < c.holdsMap.size(); ++i) {
            const H3CScenario& slot = campaign.m_scenarios[i];
            EXPECT_EQ(slot.hasMap(), c.holdsMap[i]) << i;
            EXPECT_EQ(slot.m_filename, c.holdsMap[i] ? "s" + std::to_string(i) + ".h3m" : "") << i;
            EXPECT_EQ(std::string(slot.m_mapData.ref().begin(), slot.m_mapData.ref().end()),
                c.holdsMap[i] ? "map of slot " + std::to_string(i) : "")
                << i;
            // Empty slots count in the index, which in version 10 also picks the size of the
            // trailing block.
            EXPECT_EQ(slot.m_index, i);
            EXPECT_EQ(slot.m_scenarioCount, c.holdsMap.size());
            EXPECT_EQ(slot.m_preconditions.size(), c.holdsMap.size());
        }
        EXPECT_EQ(write(campaign), bytes);
        EXPECT_EQ(write(fromJsonText(jsonText(campaign))), bytes);

        // More or fewer map parts than slots with a map: the header does not fit the file.
        for (const size_t count : {parts.size() + 1, parts.size() - 1}) {
            std::vector<std::string> other = parts;
            other.resize(count, "extra");
            EXPECT_EQ(readParts(campaign, bytes, other),
                "The campaign header has " + std::to_string(parts.size()) + " scenarios with a map, the file holds "
                    + std::to_string(count) + " scenario maps");
        }
    }
    // Two bytes after an empty last slot must be kept as trailing data and not taken for the start
    // of another slot.
    const std::string unknownEnd = slotsCampaign(10, {true, false}) + "\x01\x02";
    H3CCampaign       hota;
    ASSERT_EQ(readParts(hota, unknownEnd, {"m"}), "");
    EXPECT_EQ(hota.m_unknown1, 0x01020304u);
    EXPECT_EQ(hota.m_unknown3, 7);
    EXPECT_EQ(hota.m_trailingData, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(write(hota), unknownEnd);
    EXPECT_EQ(write(fromJsonText(jsonText(hota))), unknownEnd);
}

// Every cut of a campaign fails with a message; a size from the file is checked before it is used.
TEST(H3CCampaign, ReadFailures)
{
    const std::vector<std::pair<std::string, size_t>> campaigns{{campaign4(), 1}, {campaign6(), 4}, {campaign10(), 2}};
    for (const auto& [bytes, scenarios] : campaigns) {
        // The full length is left out because it reads. A cut exactly between two scenarios must
        // fail too, as a map part is then left without its slot.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            H3CCampaign campaign;
            EXPECT_NE(readInto(campaign, bytes.substr(0, cut), scenarios), "") << cut << " of " << bytes.size();
        }
    }
    struct Case {
        const char* what;
        std::string bytes;
        size_t      scenarios;
        std::string message;
    };
    // 100 scenarios need (100 + 7) / 8 = 13 precondition bytes, and the header ends 9 bytes past
    // its head: 5 for the name "a" and 4 for the packed size. In the cut block, the last
    // scenario's 67 bytes are read as 20 and then 47, so the failing read starts 47 before the
    // uncut end.
    const Case cases[] = {
        {"empty", "", 0, "EOF read buffer reached on offset: 0, requested 4 more bytes, which is beyond size=0"},
        {"name longer than the file", le32(6) + "\x05" + le32(0x7FFFFFFF) + "abc", 0, "Got size that exceedes remaining buffer!"},
        {"more scenarios than precondition bytes", campaignHead(6) + str32("a") + le32(0), 100,
            "Scenario preconditions of 13 entries needs 13 bytes, 0 left at offset "
                + std::to_string(campaignHead(6).size() + 9)},
        {"trailing block cut", campaign10().substr(0, campaign10().size() - 1), 2,
            "EOF read buffer reached on offset: " + std::to_string(campaign10().size() - 47)
                + ", requested 47 more bytes, which is beyond size=" + std::to_string(campaign10().size() - 1)},
    };
    for (const auto& c : cases) {
        H3CCampaign campaign;
        EXPECT_EQ(readInto(campaign, c.bytes, c.scenarios), c.message) << c.what;
    }
}

TEST(H3CCampaign, JsonForm)
{
    // Defaults are left out, the cutscenes are always there.
    H3CCampaign campaign;
    campaign.m_scenarios.resize(1);
    // The code page is written even when it is the default one.
    EXPECT_EQ(jsonText(campaign), R"({"codePage":"Windows-1252","scenarios":[{"epilog":{},"prolog":{}}]})");
    EXPECT_EQ(jsonText(H3CCampaign{}), R"({"codePage":"Windows-1252","scenarios":[]})");
    EXPECT_EQ(fromJsonText(R"({"scenarios":[]})"), H3CCampaign{});

    // Bytes keep their low 8 bits; a non-list "preconditions" is ignored; each scenario gets its own map part.
    const H3CCampaign read = fromJsonText(R"({"version":6,"campId":261,"name":"N","scenarios":[
        {"filename":"a.h3m","preconditions":[0,1],"prolog":{"enabled":1,"text":"go"}},{"preconditions":7}]})");
    EXPECT_EQ(read.m_version, 6u);
    // 261 is 0x105, whose low byte is 5.
    EXPECT_EQ(read.m_campId, 5);
    ASSERT_EQ(read.m_scenarios.size(), 2u);
    EXPECT_EQ(read.m_scenarios[0].m_preconditions, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(read.m_scenarios[0].m_prolog, (H3CCutscene{1, 0, 0, "go"}));
    EXPECT_TRUE(read.m_scenarios[1].m_preconditions.empty());
    // With a shared buffer, filling one scenario's map would change the other's.
    EXPECT_NE(&read.m_scenarios[0].m_mapData.ref(), &read.m_scenarios[1].m_mapData.ref());

    // A document of UTF-8 texts that records no code page keeps its texts: Windows-1252.
    const H3CCampaign signs = fromJsonText(
        R"({"name":"«« Bienvenue »»","description":"Here´s a small loan, Nº 5","scenarios":[{"prolog":{"text":"La col·lecció"}}]})");
    EXPECT_EQ(signs.m_name, "«« Bienvenue »»");
    EXPECT_EQ(signs.m_description, "Here´s a small loan, Nº 5");
    EXPECT_EQ(signs.m_scenarios.at(0).m_prolog.m_text, "La col·lecció");
    EXPECT_EQ(signs.m_codePage, CodePage::Windows1252);

    struct Case {
        const char* text;
        const char* message;
    };
    // Only "scenarios" is required: leaving it out is an error, while a missing name or version
    // falls back to its default.
    const Case cases[] = {
        {"[]", "Invalid variant access, map expected"},
        {R"({"name":"N"})", "invalid map<K, T> key"},
        {R"({"scenarios":{}})", "Invalid variant access, list expected"},
        {R"({"scenarios":[1]})", "Invalid variant access, map expected"},
        {R"({"scenarios":[{"prolog":[]}]})", "Invalid variant access, map expected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromJsonError(c.text), c.message) << c.text;
}

// A campaign from JSON carries no trailing blocks; written out it must still read back.
TEST(H3CCampaign, CampaignFromJsonReadsBack)
{
    for (const uint32_t version : {4u, 6u, 10u}) {
        // Neither scenario gives a packed size or preconditions. Both must still count as holding
        // a map, since two parts are handed in when the bytes are read back.
        const H3CCampaign campaign = fromJsonText(R"({"version":)" + std::to_string(version)
            + R"(,"name":"N","scenarios":[{"filename":"a.h3m"},{"filename":"b.h3m","prolog":{"enabled":1,"text":"go"}}]})");
        const std::string bytes    = write(campaign);
        H3CCampaign       back;
        ASSERT_EQ(readInto(back, bytes, 2), "") << version;
        ASSERT_EQ(back.m_scenarios.size(), 2u);
        EXPECT_EQ(back.m_scenarios[1].m_filename, "b.h3m");
        EXPECT_EQ(back.m_scenarios[1].m_prolog.m_text, "go");
        // Whatever the writer put in for the absent blocks must be read and written again
        // unchanged.
        EXPECT_EQ(write(back), bytes) << version;
    }
}
