// Random-map template: any JSON text either fails with a runtime error or resolves to normal zones
// only and reads every one of them on the fixture database.

#include "Json/RngTemplateJson.hpp"

#include "FixtureDatabase.hpp"

#include "JsonUtils.hpp"
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Zarovia::Core::IGameDatabase* database = [] {
        ZrFuzz::silenceLogging();
        return Zarovia::Testing::fixtureDatabase();
    }();

    Kestrum::PropertyTree node;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), node))
        return 0;
    Zarovia::ZRRngTemplate tpl;
    try {
        Zarovia::MapJson::resolveZoneInheritance(node);
        for (const auto& [name, zone] : node["zones"].getMap()) {
            if (!zone.contains("isNormal")) {
                std::fprintf(stderr, "base zone '%s' left after resolution\n", name.c_str());
                std::abort();
            }
        }
        Zarovia::MapJson::readRngTemplate({.fillMissing = true, .database = database}, node, tpl);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (tpl.m_zones.size() != node["zones"].getMap().size()) {
        std::fprintf(stderr, "read %zu zones of %zu\n", tpl.m_zones.size(), node["zones"].getMap().size());
        std::abort();
    }
    return 0;
}
