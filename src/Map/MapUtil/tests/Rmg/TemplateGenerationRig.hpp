/*
 * Runs the converter's template task on the fixture files and hands the generated map back to a
 * test. TemplateRun first writes its own template and settings through the rig and points the
 * converter at them; a generate() call then sets the seed and the stage settings, runs the task
 * and returns the saved JSON text. loadGeneratedMap() turns that text into a ZRMap, and
 * forEachObjectPos() walks its objects. One TemplateRun can serve several generate() calls, one
 * after the other.
 */
#pragma once

#include "Converter/MapConverterTestUtils.hpp"
#include "Model/ZRMap.hpp"

#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace Zarovia::Testing {

inline std::filesystem::path fixtureTemplatePath()
{
    return std::filesystem::path(ZR_TEST_DATA_DIR) / "rmg" / "fixture_template.json";
}

// Zones of the lower level and their connection, added to the fixture template for two-level maps.
inline std::filesystem::path fixtureUndergroundZonesPath()
{
    return std::filesystem::path(ZR_TEST_DATA_DIR) / "rmg" / "fixture_underground_zones.json";
}

inline std::filesystem::path fixtureUserSettingsPath()
{
    return std::filesystem::path(ZR_TEST_DATA_DIR) / "rmg" / "fixture_user_settings.json";
}

// The fixture template and user settings at a chosen map side and depth, generated through the
// converter's template task into a temporary folder. Two-level maps get the lower level's zones.
struct TemplateRun {
    ConverterRig          rig;
    std::filesystem::path templatePath;
    std::filesystem::path settingsPath;
    std::filesystem::path outputPath;

    explicit TemplateRun(int64_t side = 72, int64_t depth = 1)
    {
        Kestrum::PropertyTree doc = Kestrum::readJsonFromBuffer(readBytes(fixtureTemplatePath()));
        // Depth and, further down, map size replace the values read from the fixture files, so one
        // pair of fixtures serves several map shapes.
        doc["tileMap"]["depth"]   = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(depth));
        if (depth > 1) {
            const Kestrum::PropertyTree lower = Kestrum::readJsonFromBuffer(readBytes(fixtureUndergroundZonesPath()));
            // The lower level's entries are merged in by id. An id that the fixture template
            // already uses would replace the entry there, so the ids must differ between the two
            // files.
            for (const char* key : {"zones", "connections"})
                for (const auto& [id, value] : lower[key].getMap())
                    doc["template"][key][id] = value;
        }
        templatePath = rig.write("template.json", Kestrum::writeJsonToBuffer(doc, false));

        Kestrum::PropertyTree settings = Kestrum::readJsonFromBuffer(readBytes(fixtureUserSettingsPath()));
        settings["mapSize"]            = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(side));
        settingsPath                   = rig.write("settings.json", Kestrum::writeJsonToBuffer(settings, false));

        outputPath = rig.dir / "map.json";
        MapConverter::Settings paths;
        paths.m_inputs.m_zrTemplate = templatePath;
        paths.m_outputs.m_zrMap     = outputPath;
        rig.converter.setSettings(paths);
    }

    // The saved map document of one run; a failure leaves as ConverterExpection.
    std::string generate(uint64_t seed, MapConverter::TemplateSettings settings = {})
    {
        // Seed and user settings path are overwritten here, whatever the caller put into them; the
        // other settings pass through.
        settings.m_seed             = seed;
        settings.m_userSettingsPath = settingsPath;
        // The log is emptied so that a test finds only the lines of the latest run in it.
        rig.log.str("");
        // Without this, a run that saved nothing could return the map of the run before.
        std::filesystem::remove(outputPath);
        rig.converter.setTemplateSettings(settings);
        rig.converter.run(MapConverter::Task::ZRTplToZRMap, 0);
        return readBytes(outputPath);
    }
};

// A generated document read back on the fixture database.
inline ZRMap loadGeneratedMap(const std::string& json)
{
    ZRMap map;
    // The database is set before the document is read, so that the players and factions of the map
    // are the records of fixtureDatabase(), which the tests compare by pointer.
    map.m_database = fixtureDatabase();
    map.fromJson(Kestrum::readJsonFromBuffer(json));
    return map;
}

// Every position of an object of the map's object lists, with the list's key.
inline void forEachObjectPos(const ZRMap::Objects& objects, const std::function<void(const char*, const ZRPos&)>& visit)
{
    // A generic lambda, since the lists may hold different types; an element only needs an m_pos.
    // Towns and wandering heroes are not visited here and need a loop of their own.
    auto each = [&](const char* name, const auto& list) {
        for (const auto& object : list)
            visit(name, object.m_pos);
    };
    each("resources", objects.m_resources);
    each("resourcesRandom", objects.m_resourcesRandom);
    each("artifacts", objects.m_artifacts);
    each("artifactsRandom", objects.m_artifactsRandom);
    each("monsters", objects.m_monsters);
    each("dwellings", objects.m_dwellings);
    each("randomDwellings", objects.m_randomDwellings);
    each("banks", objects.m_banks);
    each("obstacles", objects.m_obstacles);
    each("visitables", objects.m_visitables);
    each("controlledVisitables", objects.m_controlledVisitables);
    each("mines", objects.m_mines);
    each("abandonedMines", objects.m_abandonedMines);
    each("pandoras", objects.m_pandoras);
    each("shrines", objects.m_shrines);
    each("skillHuts", objects.m_skillHuts);
    each("scholars", objects.m_scholars);
    each("questHuts", objects.m_questHuts);
    each("questGuards", objects.m_questGuards);
    each("localEvents", objects.m_localEvents);
    each("signs", objects.m_signs);
    each("garisons", objects.m_garisons);
    each("heroPlaceholders", objects.m_heroPlaceholders);
    each("grails", objects.m_grails);
    each("unknownObjects", objects.m_unknownObjects);
}

}
