/*
 * Exercises the map converter through its task runner and its single steps, checking exact log
 * lines, exact error texts, the files left on disk and the kind of game database asked for. Most
 * cases build a ConverterRig, which gives a converter, a folder for files, a captured log and a
 * list of requested database kinds. Settings go in first, then run executes a task at a log level,
 * and results are read from the converter's map, the log or the folder. State stays in the
 * converter between runs, so a load must come before the save or conversion that uses its record.
 * Steps that no task reaches alone are called through ZR_CONVERTER_STEP or MapConverterPeer.
 */
#include "Converter/MapConverterTestUtils.hpp"
#include "Legacy/H3CCampaignFixtures.hpp"
#include "Legacy/H3MMapFixtures.hpp"

#include "Reflection/EnumNames.hpp"

#include "ByteOrderStream.hpp"
#include "CompressionUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Task = MapConverter::Task;

// The values 0 to 22 each need a name that leads back to the same value, so a task added to the
// enum without a matching name breaks this loop once it falls in the range. Lookup by name is
// exact: another case, a trailing space or an empty string gives Task::Invalid.
TEST(MapConverterTasks, NamesBothWays)
{
    for (int value = 0; value <= 22; ++value) {
        const auto        task = static_cast<Task>(value);
        const std::string name = MapConverter::taskToString(task);
        // Stops the test at the first empty name, because looking up an empty string gives
        // Task::Invalid and the next check would only report a misleading mismatch.
        ASSERT_FALSE(name.empty()) << value;
        EXPECT_EQ(MapConverter::stringToTask(name), task) << name;
    }
    EXPECT_EQ(MapConverter::stringToTask("LoadH3M"), Task::LoadH3M);
    // Pins the number itself, so inserting or moving a task before LoadH3M shows up here even
    // though the names still match both ways.
    EXPECT_EQ(static_cast<int>(Task::LoadH3M), 11);
    EXPECT_EQ(MapConverter::taskToString(Task::H3MRoundTripZR), "H3MRoundTripZR");
    // A value outside the named range gives an empty string and no exception.
    EXPECT_EQ(MapConverter::taskToString(static_cast<Task>(40)), "");
    for (const char* unknown : {"loadh3m", "LoadH3M ", "", "Invalid", "SaveZr"})
        EXPECT_EQ(MapConverter::stringToTask(unknown), Task::Invalid) << unknown;
}

// Two kinds of bad task behave differently. Task::Invalid throws, while 23, one past the last
// named value, runs nothing and returns normally. Both still log a start and an end line, the
// second with an empty name.
TEST(MapConverterTasks, InvalidTaskFailsAndOutOfTableDoesNothing)
{
    ConverterRig rig;
    EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(Task::Invalid, 0); }),
        "Exception thrown during execution of task 'Invalid': Can't execute invalid task.");
    rig.converter.run(static_cast<Task>(23), 0);
    // The log holds both runs, so it also shows that the end line is written when the task throws.
    // The measured time reads as T here, which keeps the comparison independent of how long a run
    // took.
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"start Invalid", "end Invalid (T us.)", "start ", "end  (T us.)"}));
}

// Each level indents by two spaces: the task at none, its steps at two, and the path read inside a
// step at four.
TEST(MapConverterTasks, LoadZRLogsItsStepsOneLevelDeeper)
{
    ConverterRig           rig;
    const auto             path = rig.write("map.json", R"({"format": "SOD"})");
    MapConverter::Settings settings;
    settings.m_inputs.m_zrMap = path;
    rig.converter.setSettings(settings);
    try {
        rig.converter.run(Task::LoadZR, 0);
    } catch (const ConverterExpection&) {
        // The lines are the same whether the document reader succeeds or not.
    }
    // The end line of propertyDeserializeZR is expected even when that step throws, so closing a
    // log scope must not depend on success.
    EXPECT_EQ(rig.lines(),
        (std::vector<std::string>{
            "start LoadZR",
            "  start readJsonToProperty",
            "    Read: " + pathToUtf8(path),
            "  end readJsonToProperty (T us.)",
            "  start propertyDeserializeZR",
            "  end propertyDeserializeZR (T us.)",
            "end LoadZR (T us.)",
        }));
}

// Each expected text is compared whole, so a second prefix added by an outer task would fail the
// case. In the ZRMapToH3M case the message names LoadZR, the inner task where the failure arose. A
// failure inside a step names the step instead, as with readJsonToProperty.
TEST(MapConverterTasks, FailuresNameTheTaskOrStepAndAreWrappedOnce)
{
    ConverterRig rig;
    const auto   missing = rig.dir / "missing.h3m";
    // The JSON is cut off after the colon, so parsing must fail. This file and noformat.json,
    // written later by a setup function, are the two files counted at the end of the test.
    const auto   badJson = rig.write("bad.json", "{\"format\": ");

    struct Case {
        const char*                                  what;
        std::function<void(MapConverter::Settings&)> setup;
        Task                                         task;
        // Holds what follows the opening quote of the common prefix, so it begins with the task or
        // step name and its closing quote.
        std::string                                  message;
    };
    // The setup functions run inside the loop and not here, which is why noformat.json appears in
    // the folder only when its case is reached.
    const Case cases[] = {
        {"missing input fails before any step", [&](auto& s) { s.m_inputs.m_h3m.m_binary = missing; }, Task::LoadH3M,
            "LoadH3M': Path '" + pathToUtf8(missing) + "' is not exist!"},
        {"empty input path", [](auto&) {}, Task::LoadH3M, "LoadH3M': Path 'm_inputs.m_h3m.m_binary' is empty"},
        {"nested task wraps once, naming the inner task", [](auto&) {}, Task::ZRMapToH3M,
            "LoadZR': Path 'm_inputs.m_zrMap' is empty"},
        {"a broken JSON file is named", [&](auto& s) { s.m_inputs.m_zrMap = badJson; }, Task::LoadZR,
            "readJsonToProperty': Failed to read JSON: " + pathToUtf8(badJson)},
        {"a document without format", [&](auto& s) { s.m_inputs.m_zrMap = rig.write("noformat.json", "{}"); }, Task::LoadZR,
            "propertyDeserializeZR': The map document " + pathToUtf8(rig.dir / "noformat.json") + " has no \"format\""},
        {"round trip without dumps", [](auto&) {}, Task::H3MRoundTripJson,
            "H3MRoundTripJson': You need to set dumpUncompressedBuffers"},
        {"saved-game round trip without dumps", [](auto&) {}, Task::H3SVGRoundTripJson,
            "H3SVGRoundTripJson': You need to set dumpUncompressedBuffers"},
        {"native round trip needs the JSON dumps of this run", [](auto& s) { s.m_dumpUncompressedBuffers = true; },
            Task::H3MRoundTripZR, "H3MRoundTripZR': You need to set dumpJson"},
        {"a round trip names every path it lacks before it runs",
            [](auto& s) {
                // The two file names are never opened, since the check for unset paths comes
                // first. Both are set, so the message lists just the five paths still lacking.
                s.m_dumpUncompressedBuffers = s.m_dumpJson = true;
                s.m_inputs.m_h3m.m_binary                  = "in.h3m";
                s.m_outputs.m_h3m.m_binary                 = "out.h3m";
            },
            Task::H3MRoundTripZR,
            "H3MRoundTripZR': H3MRoundTripZR needs m_inputs.m_h3m.m_uncompressedBinary, m_inputs.m_h3m.m_json, "
            "m_outputs.m_zrMap, m_outputs.m_h3m.m_json, m_outputs.m_h3m.m_uncompressedBinary"},
        {"the saved-game round trip too", [](auto& s) { s.m_dumpUncompressedBuffers = true; }, Task::H3SVGRoundTripJson,
            "H3SVGRoundTripJson': H3SVGRoundTripJson needs m_inputs.m_h3svg.m_binary, m_inputs.m_h3svg.m_uncompressedBinary, "
            "m_outputs.m_h3svg.m_json, m_outputs.m_h3svg.m_binary, m_outputs.m_h3svg.m_uncompressedBinary"},
        {"folder load without the campaign document", [&](auto& s) { s.m_inputs.m_folder = rig.dir.path(); }, Task::LoadFolder,
            "LoadFolder': Failed to read file: " + pathToUtf8(rig.dir / "meta.json")},
    };
    for (const auto& c : cases) {
        // Starts from empty settings in each case, so that a path set for one case can't satisfy
        // the next. The converter itself is reused after every failure.
        MapConverter::Settings settings;
        c.setup(settings);
        rig.converter.setSettings(settings);
        EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(c.task, 0); }),
            "Exception thrown during execution of task '" + c.message)
            << c.what;
    }
    // The failed round trips touched no file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 2);
}

// No path is set, so LoadZR fails before its first step and no step lines appear between its start
// and end. The failure passes through the outer task, which still logs its own end line.
TEST(MapConverterTasks, NestedTasksLogOneLevelDeeper)
{
    ConverterRig rig;
    try {
        rig.converter.run(Task::ZRMapToH3M, 0);
    } catch (const ConverterExpection&) { }
    EXPECT_EQ(rig.lines(),
        (std::vector<std::string>{"start ZRMapToH3M", "  start LoadZR", "  end LoadZR (T us.)", "end ZRMapToH3M (T us.)"}));
}

// Converts a small native map to the legacy record and back, then checks that the tiles survive.
// The steps are called directly, without files, so each conversion has to choose its database by
// itself.
TEST(MapConverterTasks, PiecesNotBuiltFailNamingWhatIsMissing)
{
    ConverterRig rig;
    // The legacy conversions run after the database is chosen.
    auto& converter                   = rig.converter;
    // The dimensions must be set before updateSize, and updateSize must run before the tiles are
    // filled, because it brings the tile storage in line with a size of 2 by 2 by 1.
    converter.m_map.m_format          = MapFormat::SOD;
    converter.m_map.m_tileMap.m_width = converter.m_map.m_tileMap.m_height = 2;
    converter.m_map.m_tileMap.m_depth                                      = 1;
    converter.m_map.m_tileMap.updateSize();
    for (auto& tile : converter.m_map.m_tileMap.m_tiles)
        tile.m_terrain = fixtureDatabase()->terrains()->find("sod.terrain.grass");
    // A single road tile makes the comparison below cover more than one uniform terrain.
    converter.m_map.m_tileMap.get(1, 1, 0).m_roadType = RoadType::Dirt;
    // A copy and not a reference, because the map it comes from is replaced before the comparison.
    const ZRTileMap tiles                             = converter.m_map.m_tileMap;
    ZR_CONVERTER_STEP(converter, convertZRtoH3M);
    // Empties the native map, so the tiles compared afterwards can only come from the legacy
    // record.
    converter.m_map = ZRMap();
    ZR_CONVERTER_STEP(converter, convertH3MtoZR);
    EXPECT_EQ(converter.m_map.m_tileMap.m_tiles, tiles.m_tiles);
    // One request for each conversion, both of kind 1, the kind for a SOD map.
    EXPECT_EQ(rig.databases.m_kinds, (std::vector<int>{1, 1}));
    EXPECT_EQ(converter.m_map.m_database, fixtureDatabase());

    // A record that does not fit its format (as read from JSON) is refused before converting.
    MapConverterPeer::h3m(converter).m_allowedHeroes.push_back(1);
    // The record came from a conversion that was accepted a moment ago, so the one added hero
    // entry is what makes it unfit. The error has to name the field.
    const auto error = messageOf<ConverterExpection>([&] { ZR_CONVERTER_STEP(converter, convertH3MtoZR); });
    EXPECT_NE(error.find("allowedHeroes"), std::string::npos) << error;
}

// Preparation has to be finished before the generator is called, since the generator's refusal is
// the only way this run ends. What the map holds after the exception therefore shows the prepared
// state.
TEST(MapConverterTasks, TemplateRunPreparesTheMapThenCallsTheGenerator)
{
    struct Case {
        uint64_t overrideSeed;
        uint64_t expectedSeed;
    };
    // An override seed of 0 means none is given, so the map keeps its 77; with 12345 the map's
    // seed is replaced. Each case has its own rig, so its list of database kinds starts empty.
    for (const Case c : {Case{0, 77}, Case{12345, 12345}}) {
        ConverterRig rig;
        auto&        map                           = rig.converter.m_map;
        map.m_seed                                 = 77;
        map.m_format                               = MapFormat::HOTA3;
        map.m_config.m_hotaVersion.m_ver1          = 5;
        // Differs on purpose from the 72 by 72 tile map set below; the run must resize the map to
        // 36.
        map.m_rngTemplate.m_userSettings.m_mapSize = 36;
        map.m_tileMap.m_width                      = 72;
        map.m_tileMap.m_height                     = 72;
        MapConverter::TemplateSettings settings;
        settings.m_seed = c.overrideSeed;
        rig.converter.setTemplateSettings(settings);

        // The map has no zones, so the generator refuses it once the map is prepared.
        EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, convertZRTPLtoZR); }),
            "need at least two zones");
        EXPECT_EQ(map.m_seed, c.expectedSeed);
        EXPECT_EQ(map.m_tileMap.m_width, 36);
        // HOTA3 with a first version number of 5 asks for kind 3, and asks only once.
        EXPECT_EQ(rig.databases.m_kinds, std::vector<int>{3});
    }
}

// The reverse of the sizes in the test before: the tile map starts at 36 and the file asks for 72,
// so a width of 72 can only come from the file.
TEST(MapConverterTasks, TemplateRunReadsTheUserSettingsFile)
{
    ConverterRig                   rig;
    const auto                     path = rig.write("user.json", R"({"mapSize": 72})");
    MapConverter::TemplateSettings settings;
    settings.m_userSettingsPath = path;
    rig.converter.setTemplateSettings(settings);
    rig.converter.m_map.m_tileMap.m_width  = 36;
    rig.converter.m_map.m_tileMap.m_height = 36;
    // The step is called by name at level 1, which puts its own start line at two spaces and the
    // path it reads at four. It throws in the end, but the settings file has been applied by then.
    EXPECT_ANY_THROW(MapConverterPeer::step(rig.converter, "convertZRTPLtoZR", 1));
    EXPECT_EQ(rig.converter.m_map.m_tileMap.m_width, 72);
    // Index 0 is the start line of the step, so the file is read before anything else is logged.
    EXPECT_EQ(rig.lines()[1], "    Read: " + pathToUtf8(path));
}

// Every route to a map's database goes through one rule.
TEST(MapConverterDatabase, OneChoiceForEveryRoute)
{
    struct Case {
        MapFormat format;
        int64_t   ver1;
        // The number of the database kind, as the rig records it for each request.
        int       kind;
    };
    // Only HOTA3 looks at the version: 5 and above give kind 3, while 4 gives kind 2. HOTA1 and
    // HOTA2 give kind 2 whatever the version, even 7, and the remaining formats give kind 1,
    // including SOD with 9 and Invalid with 5.
    const Case cases[] = {
        {MapFormat::HOTA3, 5, 3},
        {MapFormat::HOTA3, 9, 3},
        {MapFormat::HOTA3, 4, 2},
        {MapFormat::HOTA2, 7, 2},
        {MapFormat::HOTA1, 5, 2},
        {MapFormat::HOTA1, 0, 2},
        {MapFormat::SOD, 9, 1},
        {MapFormat::ROE, 0, 1},
        {MapFormat::AB, 0, 1},
        {MapFormat::HC, 0, 1},
        {MapFormat::WOG, 0, 1},
        {MapFormat::VCMI, 0, 1},
        {MapFormat::Invalid, 5, 1},
    };
    for (const auto& c : cases) {
        const std::string formatName(Kestrum::Reflection::enumToName(c.format));
        // The rule is asked directly first, then through three routes on one rig: loading a
        // document, converting a legacy record and converting a native map.
        EXPECT_EQ(MapConverter::databaseKind(c.format, c.ver1), c.kind) << formatName << " " << c.ver1;

        ConverterRig rig;
        // Native JSON document.
        const auto             path = rig.write("map.json",
                        R"({"format": ")" + formatName + R"(", "config": {"hotaVersion": {"ver1": )" + std::to_string(c.ver1) + "}}}");
        MapConverter::Settings settings;
        settings.m_inputs.m_zrMap = path;
        rig.converter.setSettings(settings);
        try {
            rig.converter.run(Task::LoadZR, 0);
        } catch (const ConverterExpection&) {
            // Only the choice matters here.
        }
        // Legacy record and native map.
        MapConverterPeer::h3m(rig.converter).m_format         = c.format;
        // The version is 64 bits wide in the rule, but unsigned 32 bits in the legacy record and
        // signed 32 bits in the native map, hence the two different casts.
        MapConverterPeer::h3m(rig.converter).m_hotaVer.m_ver1 = static_cast<uint32_t>(c.ver1);
        try {
            ZR_CONVERTER_STEP(rig.converter, convertH3MtoZR);
        } catch (const std::runtime_error&) {
            // An empty record does not fit its format; the database is chosen before the check.
        }
        // Set again by hand, so that this route does not depend on what the two earlier ones left
        // in the map.
        rig.converter.m_map.m_format                      = c.format;
        rig.converter.m_map.m_config.m_hotaVersion.m_ver1 = static_cast<int32_t>(c.ver1);
        EXPECT_ANY_THROW(ZR_CONVERTER_STEP(rig.converter, convertZRtoH3M));

        // Expects three entries of the same kind. A route that skipped the choice or made it twice
        // would change the length, even if the kind were right.
        EXPECT_EQ(rig.databases.m_kinds, std::vector<int>(3, c.kind)) << formatName << " " << c.ver1;
    }
}

// Covers documents whose format or version can't be read as usual. A numeric format and the
// unknown name HOTA9 fall back to kind 1 despite a version of 7. HOTA3 with an array as its config
// keeps its format but has no version, so it gets kind 2 and not 3.
TEST(MapConverterDatabase, DocumentFormsThatAreNotHotA)
{
    for (const char* doc : {R"({"format": 30, "config": {"hotaVersion": {"ver1": 7}}})",
             R"({"format": "HOTA9", "config": {"hotaVersion": {"ver1": 7}}})", R"({"format": "HOTA3", "config": []})"}) {
        ConverterRig           rig;
        MapConverter::Settings settings;
        settings.m_inputs.m_zrMap = rig.write("map.json", doc);
        rig.converter.setSettings(settings);
        try {
            rig.converter.run(Task::LoadZR, 0);
        } catch (const ConverterExpection&) { }
        // The text HOTA3 occurs only in the third document, since HOTA9 does not contain it.
        const int expected = std::string(doc).find("HOTA3") != std::string::npos ? 2 : 1;
        EXPECT_EQ(rig.databases.m_kinds, std::vector<int>{expected}) << doc;
    }
}

// Builds the converter without a rig, so neither a database nor a generator factory is supplied.
TEST(MapConverterDatabase, MissingDatabaseIsNamed)
{
    std::ostringstream log;
    MapConverter       converter(log, nullptr, nullptr, {});
    converter.m_map.m_format = MapFormat::HOTA2;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(converter, convertZRtoH3M); }),
        "Game database 'hota_base' for map format 'HOTA2' is not available");
    // The database is lacking here too, so getting this message shows that the factory is checked
    // before the database is needed.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(converter, convertZRTPLtoZR); }),
        "No random generator factory is given for the template run");
}

// Load, save, load again and save again: the two saved documents agree and the map keeps its members.
TEST(MapConverterTasks, LoadZRSaveZRRoundTrip)
{
    ConverterRig           rig;
    MapConverter::Settings settings;
    settings.m_inputs.m_zrMap = rig.write("in.json", R"({"format": "SOD", "name": "Fixture map", "descr": "small", "seed": 42})");
    // The first save goes to a separate file, because that file is the input of the second load.
    settings.m_outputs.m_zrMap = rig.dir / "out.json";
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadZR, 0);
    EXPECT_EQ(rig.converter.m_map.m_name, "Fixture map");
    EXPECT_EQ(rig.converter.m_map.m_seed, 42u);
    EXPECT_EQ(rig.converter.m_map.m_database, fixtureDatabase());
    rig.converter.run(Task::SaveZR, 0);

    settings.m_inputs.m_zrMap  = rig.dir / "out.json";
    settings.m_outputs.m_zrMap = rig.dir / "again.json";
    rig.converter.setSettings(settings);
    // Clears the map, so the description checked below must come from out.json and not from the
    // first load.
    rig.converter.m_map = ZRMap{};
    rig.converter.run(Task::LoadZR, 0);
    EXPECT_EQ(rig.converter.m_map.m_descr, "small");
    rig.converter.run(Task::SaveZR, 0);

    // Points the comparison at the two saved documents; the hand-written in.json is left out, as a
    // saved document need not match its layout. No result is read back, so only an exception from
    // run can report a difference.
    MapConverterPeer::setInput(rig.converter, rig.dir / "out.json");
    MapConverterPeer::setOutput(rig.converter, rig.dir / "again.json");
    rig.converter.run(Task::CheckJsonInputOutputEquality, 0);
    // Two loads made two requests; the saves and the comparison made none.
    EXPECT_EQ(rig.databases.m_kinds, (std::vector<int>{1, 1}));
}

// A loaded map saved again is the same document, however often: its roads and rivers are packed
// once, and one taken off the tiles before a save stays off.
TEST(MapConverterTasks, SavingALoadedMapPacksItsTilesOnce)
{
    ConverterRig rig;
    // A reference to the converter's own map, so it shows the new content after each load without
    // being fetched again.
    ZRMap&       map = rig.converter.m_map;
    map.m_format     = MapFormat::SOD;
    map.m_database   = fixtureDatabase();
    // Four by three tiles on one level. Two neighbouring tiles get a dirt road and the far corner
    // gets a river, so both kinds of packed data are present.
    map.m_tileMap    = {.m_width = 4, .m_height = 3, .m_depth = 1};
    map.m_tileMap.updateSize();
    for (auto& tile : map.m_tileMap.m_tiles)
        tile.m_terrain = fixtureDatabase()->terrains()->find("sod.terrain.grass");
    map.m_tileMap.get(1, 0, 0).m_roadType  = RoadType::Dirt;
    map.m_tileMap.get(2, 0, 0).m_roadType  = RoadType::Dirt;
    map.m_tileMap.get(3, 2, 0).m_riverType = RiverType::Water;

    // Saves with only the output path set and returns the bytes of the file, which lets whole
    // documents be compared.
    auto save = [&](const char* name) {
        MapConverter::Settings settings;
        settings.m_outputs.m_zrMap = rig.dir / name;
        rig.converter.setSettings(settings);
        rig.converter.run(Task::SaveZR, 0);
        return readBytes(rig.dir / name);
    };
    auto load = [&](const char* name) {
        MapConverter::Settings settings;
        settings.m_inputs.m_zrMap = rig.dir / name;
        rig.converter.setSettings(settings);
        rig.converter.run(Task::LoadZR, 0);
    };
    const std::string first = save("first.json");
    load("first.json");
    EXPECT_EQ(save("second.json"), first);
    load("second.json");
    EXPECT_EQ(save("third.json"), first);
    // The road was packed in three saves and still has its two tiles. Packing that added to the
    // earlier result would leave more.
    EXPECT_EQ(map.m_packedTileMap.m_roads.at(0).m_tiles.size(), 2u);

    // Changes only the tiles and leaves the packed form alone, so the next save must rebuild the
    // packed form or the old road and river would return on loading.
    map.m_tileMap.get(1, 0, 0).m_roadType  = RoadType::None;
    map.m_tileMap.get(3, 2, 0).m_riverType = RiverType::None;
    save("cut.json");
    load("cut.json");
    EXPECT_EQ(map.m_tileMap.get(1, 0, 0).m_roadType, RoadType::None);
    // The neighbouring road tile was not touched and must survive, which rules out dropping the
    // whole road.
    EXPECT_EQ(map.m_tileMap.get(2, 0, 0).m_roadType, RoadType::Dirt);
    EXPECT_EQ(map.m_tileMap.get(3, 2, 0).m_riverType, RiverType::None);
}

// The h3m JSON round trip passes on a whole map and on one without its trailer (written back
// without it), and never passes when the input's trailer is followed by more bytes, although the
// bytes written back agree with the map that was read.
namespace {

// The settings of an h3m round trip through the JSON document of the map file `input`, all files in
// the rig's folder.
MapConverter::Settings roundTripSettings(ConverterRig& rig, const std::string& input)
{
    MapConverter::Settings settings;
    // The round trip refuses to run without this flag, because it compares the uncompressed dumps.
    settings.m_dumpUncompressedBuffers            = true;
    // The only file that exists beforehand; the other paths name files for the run to write.
    settings.m_inputs.m_h3m.m_binary              = rig.write("in.h3m", input);
    settings.m_inputs.m_h3m.m_uncompressedBinary  = rig.dir / "in.raw.h3m";
    settings.m_inputs.m_h3m.m_json                = rig.dir / "in.json";
    settings.m_outputs.m_h3m.m_binary             = rig.dir / "out.h3m";
    settings.m_outputs.m_h3m.m_uncompressedBinary = rig.dir / "out.raw.h3m";
    settings.m_outputs.m_h3m.m_json               = rig.dir / "out.json";
    return settings;
}

}

TEST(MapConverterTasks, H3MRoundTripJsonNeedsNoBytesAfterTheTrailer)
{
    const auto bytes = writeMap(fixtureMap(MapFormat::SOD, 0));
    // The change in length in bytes. With 0 the map is whole, with -116 only 8 of the 124 trailer
    // bytes are left, and with 4 the word tail follows the complete trailer.
    for (const int change : {0, -116, 4}) {
        const bool   extra = change > 0;
        ConverterRig rig;
        std::string  input(bytes.begin(), bytes.end());
        if (extra)
            input += "tail";
        else
            input.resize(input.size() - size_t(-change));
        const MapConverter::Settings settings = roundTripSettings(rig, input);
        rig.converter.setSettings(settings);
        if (!extra) {
            rig.converter.run(Task::H3MRoundTripJson, 0);
            EXPECT_NE(rig.log.str().find("Round-trip binary result: PASSED"), std::string::npos) << rig.log.str();
            // Compares two truth values, so the message about lacking bytes must appear for the
            // cut map and must be absent for the whole one.
            EXPECT_EQ(rig.log.str().find("The map lacks 116 of the 124 trailer bytes") != std::string::npos, change < 0);
            // The cut map has to come back just as short; filling the trailer up to 124 bytes
            // would fail here.
            EXPECT_EQ(readBytes(settings.m_outputs.m_h3m.m_uncompressedBinary), input);
        } else {
            // The exception is of the round trip's own type, and the log gives the reason: no
            // trailer bytes missing, 4 bytes after it.
            EXPECT_THROW(rig.converter.run(Task::H3MRoundTripJson, 0), MapConverter::RoundTripException);
            EXPECT_NE(rig.log.str().find("Input map has no intact trailer (missing trailer bytes: 0, bytes after the "
                                         "trailer: 4)"),
                std::string::npos)
                << rig.log.str();
        }
    }
}

// A byte that carries nothing but is not what the writer puts there makes the round trip
// conditional; a map packed twice is named as such (the number is that of its gzip header).
TEST(MapConverterTasks, H3MRoundTripJsonOfNoiseInBytesThatCarryNothing)
{
    const auto bytes = writeMap(fixtureMap(MapFormat::SOD, 0));
    H3MMap     clean;
    // Gives the baseline: offsets already ignored in the unchanged map are no use for this test.
    readMap(clean, bytes);
    // The first skipped byte: one that a non-zero value turns into an ignored offset.
    std::string input(bytes.begin(), bytes.end());
    // The size of the map stands for not found, as no offset can reach it; the loop condition uses
    // it to stop at the first match.
    size_t      noisy = bytes.size();
    for (size_t i = 0; i < bytes.size() && noisy == bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        // XOR with a non-zero mask changes the byte whatever its value, so no offset is tried in
        // vain.
        changed[i] ^= 0x5A;
        H3MMap map;
        try {
            readMap(map, changed);
        } catch (const std::exception&) {
            // A change that makes reading fail hit a byte that carries meaning, so the search
            // moves on.
            continue;
        }
        if (map.m_ignoredOffsets.contains(int64_t(i)) && !clean.m_ignoredOffsets.contains(int64_t(i)))
            noisy = i;
    }
    // Must stop the test when nothing was found, since the next line would otherwise index one
    // past the last byte.
    ASSERT_LT(noisy, bytes.size());
    input[noisy] = char(input[noisy] ^ 0x5A);

    ConverterRig           rig;
    // The input is compressed once here, which the converter unpacks by itself; the raw form is
    // compared afterwards. The one changed byte shows up as skippedIgnored:1.
    MapConverter::Settings settings = roundTripSettings(rig, gzip(input));
    rig.converter.setSettings(settings);
    rig.converter.run(Task::H3MRoundTripJson, 0);
    EXPECT_NE(rig.log.str().find("Common part is: CONDITIONALLY EQUAL (skippedIgnored:1)\nRound-trip binary result: "
                                 "CONDITIONALLY PASSED"),
        std::string::npos)
        << rig.log.str();

    ConverterRig twice;
    // Only the input path moves to the new rig; the other paths still name files in the first
    // rig's folder.
    settings.m_inputs.m_h3m.m_binary = twice.write("twice.h3m", gzip(gzip(input)));
    twice.converter.setSettings(settings);
    const std::string message = messageOf<ConverterExpection>([&] { twice.converter.run(Task::LoadH3M, 0); });
    EXPECT_NE(message.find("The map is gzip-compressed twice"), std::string::npos) << message;
    // A gzip stream begins with the bytes 1F 8B 08 and here a flag byte of 00. Read as a
    // little-endian number they make 0x00088B1F, which is 559903, so the format check met a second
    // gzip header after unpacking once.
    EXPECT_NE(message.find("(Invalid map format:559903)"), std::string::npos) << message;
}

// A saved-game header with zeroed gaps and nothing behind the description comes back byte for byte;
// without an input JSON path the round trip reads its JSON back from where it wrote it.
TEST(MapConverterTasks, H3SVGRoundTripJsonPassesOnAHeader)
{
    H3SVGSaveGame save;
    save.m_verMajor     = 7;
    save.m_verMinor     = 3;
    save.m_format       = MapFormat::SOD;
    save.m_anyPlayers   = 1;
    save.m_tiles.m_size = 36;
    save.m_mapName      = "Isle";
    save.m_mapDescr     = "Two towns";
    Kestrum::ByteArrayHolder     bytes;
    Kestrum::ByteOrderBuffer     buffer(bytes, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    // Writes the header straight to memory, so the input file holds exactly the bytes the round
    // trip has to reproduce, without compression.
    save.writeBinary(stream);

    ConverterRig           rig;
    // The input JSON path is left unset on purpose; the round trip must then read back the
    // document it wrote at the output path.
    MapConverter::Settings settings;
    settings.m_dumpUncompressedBuffers              = true;
    settings.m_inputs.m_h3svg.m_binary              = rig.write("in.gm1", std::string(bytes.ref().begin(), bytes.ref().end()));
    settings.m_inputs.m_h3svg.m_uncompressedBinary  = rig.dir / "in.raw.gm1";
    settings.m_outputs.m_h3svg.m_binary             = rig.dir / "out.gm1";
    settings.m_outputs.m_h3svg.m_uncompressedBinary = rig.dir / "out.raw.gm1";
    settings.m_outputs.m_h3svg.m_json               = rig.dir / "out.json";
    rig.converter.setSettings(settings);
    rig.converter.run(Task::H3SVGRoundTripJson, 0);
    const std::string log = rig.log.str();
    EXPECT_NE(log.find("Round-trip binary result: PASSED"), std::string::npos) << log;
    EXPECT_NE(log.find("Saved game: only the header up to the map description is converted."), std::string::npos) << log;
    // The whole text is fixed: keys in alphabetical order, anyPlayers turned from 1 into true, and
    // a codePage that was not set above.
    EXPECT_EQ(Kestrum::readFileIntoBuffer(rig.dir / "out.json"),
        R"({"anyPlayers":true,"codePage":"Windows-1252","format":"SOD","mapDescr":"Two towns","mapName":"Isle","tiles":{"size":36,"tiles":[]},"verMajor":7,"verMinor":3})");
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "in.json"));
}

// A load that fails leaves its record marked: the save or conversion after it refuses, and the
// file at its output stays as it was. A load that succeeds clears the mark.
TEST(MapConverterTasks, NothingIsWrittenOfARecordWhoseLoadFailed)
{
    ConverterRig rig;
    // Serves as the failing input for the campaign, legacy map and native map loads alike, as it
    // is none of them.
    const auto   broken = rig.write("broken.bin", "not a map, not a campaign");
    // The output of the refused saves. Its text is compared after every case, so opening it for
    // writing before the refusal would already be noticed.
    const auto   kept   = rig.write("kept.out", "the user's file");

    struct Case {
        Task                                         load;
        Task                                         save;
        std::function<void(MapConverter::Settings&)> paths;
        // The word the refusal uses for the record. Legacy and native maps share the word map, so
        // a failed LoadH3M also blocks SaveZR, and a failed LoadZR blocks SaveH3M.
        std::string                                  record;
    };
    const Case cases[] = {
        {Task::LoadH3C, Task::SaveH3C, [&](auto& s) { s.m_inputs.m_h3c.m_binary = broken, s.m_outputs.m_h3c.m_binary = kept; },
            "campaign"},
        {Task::LoadH3C, Task::ConvertH3CToFolderList, [&](auto& s) { s.m_inputs.m_h3c.m_binary = broken; }, "campaign"},
        {Task::LoadFolder, Task::SaveFolder, [&](auto& s) { s.m_inputs.m_folder = rig.dir.path(), s.m_outputs.m_folder = kept; },
            "folder list"},
        {Task::LoadH3M, Task::SaveZR, [&](auto& s) { s.m_inputs.m_h3m.m_binary = broken, s.m_outputs.m_zrMap = kept; }, "map"},
        {Task::LoadZR, Task::SaveH3M, [&](auto& s) { s.m_inputs.m_zrMap = broken, s.m_outputs.m_h3m.m_binary = kept; }, "map"},
        // A missing input fails the load as well.
        {Task::LoadZR, Task::SaveZR, [&](auto& s) { s.m_inputs.m_zrMap = rig.dir / "none.json", s.m_outputs.m_zrMap = kept; },
            "map"},
    };
    // All cases share one converter, and each makes its own load fail first, so the refusal
    // concerns the record named in that case.
    for (const Case& c : cases) {
        MapConverter::Settings settings;
        c.paths(settings);
        rig.converter.setSettings(settings);
        EXPECT_THROW(rig.converter.run(c.load, 0), ConverterExpection);
        EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(c.save, 0); }),
            "Exception thrown during execution of task '" + MapConverter::taskToString(c.save) + "': No " + c.record
                + " is loaded: the last task that loaded one failed")
            << MapConverter::taskToString(c.load);
        EXPECT_EQ(readBytes(kept), "the user's file");
    }

    // The last case left the map marked as failed, so this save can only work if the successful
    // load before it cleared the mark.
    MapConverter::Settings settings;
    settings.m_inputs.m_zrMap  = rig.write("map.json", R"({"format": "SOD"})");
    settings.m_outputs.m_zrMap = rig.dir / "saved.json";
    rig.converter.setSettings(settings);
    rig.converter.run(Task::LoadZR, 0);
    rig.converter.run(Task::SaveZR, 0);
    EXPECT_TRUE(std::filesystem::exists(rig.dir / "saved.json"));
}

// The check takes a list of tasks and settings and needs no converter. It follows which records
// earlier tasks in the list would load, and reports the first task that lacks a path or a record.
TEST(MapConverterTasks, TheFirstTaskThatCannotRunIsFoundBeforeAnyRuns)
{
    MapConverter::Settings paths;
    paths.m_inputs.m_h3m.m_binary  = "in.h3m";
    paths.m_inputs.m_h3c.m_binary  = "in.h3c";
    paths.m_outputs.m_zrMap        = "out.json";
    paths.m_outputs.m_h3c.m_binary = "out.h3c";
    // The same paths with the JSON dump switched on, which makes a further path necessary for
    // LoadH3M.
    MapConverter::Settings dumps   = paths;
    dumps.m_dumpJson               = true;

    using Record = MapConverter::Record;
    struct Case {
        std::vector<Task>        tasks;
        MapConverter::Settings   settings;
        // The position of the task that can't run; a value equal to the number of tasks means that
        // the whole list can run.
        size_t                   index;
        std::vector<std::string> missing;
        Record                   record;
    };
    // Order counts: SaveH3C before LoadH3C fails at 0 for want of a campaign, although the list
    // does contain its load. In the H3MToZRMap case the map is already there for SaveH3M, so only
    // the output path is reported.
    const Case cases[] = {
        {{Task::LoadH3M, Task::SaveZR, Task::LoadH3C, Task::SaveH3C}, paths, 4, {}, Record::None},
        {{Task::LoadH3M, Task::SaveH3M}, paths, 1, {"m_outputs.m_h3m.m_binary"}, Record::None},
        // The dumps the flags ask for are paths the task needs.
        {{Task::LoadH3M}, dumps, 0, {"m_inputs.m_h3m.m_json"}, Record::None},
        {{Task::ZRTplToZRMap}, paths, 0, {"m_inputs.m_zrTemplate"}, Record::None},
        {{Task::SaveZR}, paths, 0, {}, Record::Map},
        {{Task::LoadH3C, Task::ConvertH3CToFolderList, Task::SaveFolder}, paths, 2, {"m_outputs.m_folder"}, Record::None},
        {{Task::SaveH3C, Task::LoadH3C}, paths, 0, {}, Record::Campaign},
        // A composite task loads what its save takes.
        {{Task::H3MToZRMap, Task::SaveH3M}, paths, 1, {"m_outputs.m_h3m.m_binary"}, Record::None},
        {{Task::CheckBinaryInputOutputEquality}, {}, 1, {}, Record::None},
    };
    for (const Case& c : cases) {
        const auto problem = MapConverter::firstUnrunnable(c.tasks, c.settings);
        SCOPED_TRACE(c.index);
        if (c.index == c.tasks.size()) {
            EXPECT_FALSE(problem.has_value());
            // There is no problem to look into, and reading the empty optional below would be
            // undefined.
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->m_index, c.index);
        EXPECT_EQ(problem->m_task, c.tasks[c.index]);
        // Missing paths and a missing record are reported separately, so each case also checks
        // that the other part stays empty.
        EXPECT_EQ(problem->m_missingSettings, c.missing);
        EXPECT_EQ(problem->m_missingRecord, c.record);
    }
}
