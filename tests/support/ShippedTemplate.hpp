#pragma once

// The random-map templates the programs ship, generated on the shipped databases through the map
// converter's template task, as the map tool runs them.

#include "ContentDatabase.hpp"
#include "TestUtils.hpp"

#include "Converter/MapConverter.hpp"
#include "RandomGeneratorFactory.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

namespace Zarovia::Testing {

inline Kestrum::PropertyTree shippedTemplate(const std::string& key)
{
    return Kestrum::readJsonFromBuffer(
        Kestrum::readFileIntoBuffer(std::filesystem::path(ZR_CONTENT_TEMPLATES_DIR) / (key + ".json")));
}

// The template at the depth. The generator joins map levels nowhere and the legacy templates put
// no zone on the lower level, so for two levels the template's zones and connections are taken a
// second time on the lower level ("u" before their ids), owned by nobody, with their own towns only.
inline Kestrum::PropertyTree shippedTemplateAtDepth(const std::string& key, int64_t depth)
{
    using Kestrum::PropertyTree;
    using Kestrum::PropertyTreeScalar;
    PropertyTree doc               = shippedTemplate(key);
    doc["tileMap"]["depth"]        = PropertyTree(PropertyTreeScalar(depth));
    PropertyTree&      zones       = doc["template"]["zones"];
    PropertyTree&      connections = doc["template"]["connections"];
    const PropertyTree upperZones = zones, upperConnections = connections;
    if (depth < 2)
        return doc;
    for (const auto& [id, zone] : upperZones.getMap()) {
        if (!zone.contains("isNormal"))
            continue;
        PropertyTree lower      = zone;
        lower["centerAvg"]["z"] = PropertyTree(PropertyTreeScalar(int64_t(1)));
        lower["player"]         = PropertyTree(PropertyTreeScalar(std::string()));
        if (lower.contains("towns"))
            for (auto& [name, town] : lower["towns"].getMap()) {
                town["playerControlled"] = PropertyTree(PropertyTreeScalar(false));
                town["town"]["isMain"]   = PropertyTree(PropertyTreeScalar(false));
            }
        zones["u" + id] = lower;
    }
    for (const auto& [id, connection] : upperConnections.getMap()) {
        PropertyTree lower    = connection;
        lower["from"]         = PropertyTree(PropertyTreeScalar("u" + connection["from"].getScalar().toString()));
        lower["to"]           = PropertyTree(PropertyTreeScalar("u" + connection["to"].getScalar().toString()));
        connections["u" + id] = lower;
    }
    return doc;
}

// One template document for the first players of the colour order (two: red against blue), each
// in a team of their own, on a map of the given side, with the guards at guardPercent when it is
// given; each generation writes the native map and, when asked, the h3m into a temporary folder.
struct ShippedTemplateRun {
    std::ostringstream           log;
    ContentDatabases             content;
    Core::RandomGeneratorFactory rngFactory;
    TempDir                      dir;
    MapConverter                 converter{log, content.container.get(), &rngFactory, {}};
    std::filesystem::path        templatePath = dir / "template.json";
    std::filesystem::path        settingsPath = dir / "settings.json";
    std::filesystem::path        mapPath      = dir / "map.json";
    std::filesystem::path        h3mPath      = dir / "map.h3m";

    ShippedTemplateRun(const Kestrum::PropertyTree& doc, int64_t side, int players = 2, int guardPercent = 0)
    {
        static const char* const colours[] = {"red", "blue", "tan", "green", "orange", "purple", "teal", "pink"};
        std::string              settings  = R"({"players": {)";
        for (int i = 0; i < players && i < 8; ++i)
            settings += std::string(i ? ", " : "") + R"("sod.player.)" + colours[i] + R"(": {"enabled": true, "team": )"
                + std::to_string(i) + "}";
        settings += R"(}, "mapSize": )" + std::to_string(side);
        if (guardPercent > 0)
            settings += R"(, "difficulty": {"minGuardsPercent": )" + std::to_string(guardPercent) + R"(, "maxGuardsPercent": )"
                + std::to_string(guardPercent) + "}";
        Kestrum::writeFileFromBuffer(templatePath, Kestrum::writeJsonToBuffer(doc, false));
        Kestrum::writeFileFromBuffer(settingsPath, settings + "}");
    }

    // The saved native map of one run, whatever the converter ran in between; a failure leaves as
    // the converter's exception.
    std::string generate(uint64_t seed, bool saveH3m = false)
    {
        MapConverter::Settings paths;
        paths.m_inputs.m_zrTemplate    = templatePath;
        paths.m_outputs.m_zrMap        = mapPath;
        paths.m_outputs.m_h3m.m_binary = h3mPath;
        converter.setSettings(paths);
        MapConverter::TemplateSettings settings;
        settings.m_seed             = seed;
        settings.m_userSettingsPath = settingsPath;
        log.str("");
        std::filesystem::remove(mapPath);
        std::filesystem::remove(h3mPath);
        converter.setTemplateSettings(settings);
        converter.run(MapConverter::Task::ZRTplToZRMap, 0);
        if (saveH3m)
            converter.run(MapConverter::Task::SaveH3M, 0);
        return Kestrum::readFileIntoBuffer(mapPath);
    }
};

}
