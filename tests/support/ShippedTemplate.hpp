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

// One template document for two players, red against blue, on a map of the given side; each
// generation writes the native map and, when asked, the h3m into a temporary folder.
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

    ShippedTemplateRun(const Kestrum::PropertyTree& doc, int64_t side)
    {
        Kestrum::writeFileFromBuffer(templatePath, Kestrum::writeJsonToBuffer(doc, false));
        Kestrum::writeFileFromBuffer(settingsPath,
            R"({"players": {"sod.player.red": {"enabled": true, "team": 0}, "sod.player.blue": {"enabled": true, "team": 1}},)"
            R"( "mapSize": )"
                + std::to_string(side) + "}");
        MapConverter::Settings paths;
        paths.m_inputs.m_zrTemplate    = templatePath;
        paths.m_outputs.m_zrMap        = mapPath;
        paths.m_outputs.m_h3m.m_binary = h3mPath;
        converter.setSettings(paths);
    }

    // The saved native map of one run; a failure leaves as the converter's exception.
    std::string generate(uint64_t seed, bool saveH3m = false)
    {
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
