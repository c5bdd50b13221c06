// Random-map user settings: any JSON object, once its unreadable entries are dropped, either reads
// or fails with a runtime error that changes nothing; what reads writes back to the same settings,
// and a second drop finds nothing.

#include "Json/RngTemplateJson.hpp"

#include "FixtureDatabase.hpp"

#include "FuzzSupport.hpp"
#include "JsonUtils.hpp"

#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Zarovia::Core::IGameDatabase* database = [] {
        ZrFuzz::silenceLogging();
        return Zarovia::Testing::fixtureDatabase();
    }();
    using namespace Zarovia;

    Kestrum::PropertyTree node;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), node) || !node.isMap())
        return 0;
    MapJson::dropUnreadableUserSettings(node, *database);
    ZrFuzz::check(MapJson::dropUnreadableUserSettings(node, *database).empty(), "a second drop found more");

    const MapJson::Reader reader{.fillMissing = true, .database = database};
    ZRRngUserSettings     settings;
    settings.m_difficultyScale = 7;
    try {
        MapJson::readRngUserSettings(reader, node, settings);
    } catch (const std::runtime_error&) {
        ZrFuzz::check(settings.m_difficultyScale == 7 && settings.m_players.empty(), "a failed read changed the settings");
        return 0;
    }
    Kestrum::PropertyTree written;
    written.convertToMap();
    MapJson::writeRngUserSettings({.resetNode = true, .omitDefaults = true}, settings, written);
    ZRRngUserSettings again;
    MapJson::readRngUserSettings(reader, written, again);
    ZrFuzz::check(again == settings, "written settings read back differently");
    return 0;
}
