#include "Model/ZRMap.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

template<class T>
const T* findLink(const Core::IGameDatabase::ContainerInterface<T>* container, const std::string& id)
{
    if (id.empty())
        return nullptr;
    const T* record = container ? container->find(id) : nullptr;
    if (!record)
        throw std::runtime_error("Invalid object key '" + id + "' in the link.");
    return record;
}

template<class T>
const T* readLink(const Core::IGameDatabase::ContainerInterface<T>* container, const Kestrum::PropertyTree& node)
{
    return findLink(container, node.getScalar().toString());
}

int32_t readInt(const Kestrum::PropertyTree& node)
{
    return static_cast<int32_t>(node.getScalar().toInt());
}

template<Kestrum::Reflection::NamedEnum E>
E readEnum(const Kestrum::PropertyTree& node)
{
    const std::string name = node.isScalar() ? node.getScalar().toString() : std::string();
    return Kestrum::Reflection::enumFromName<E>(name);
}

// Reads the member under key when present, otherwise resets it to its default.
template<class T, class Read>
void readOrReset(const Kestrum::PropertyTreeMap& map, const char* key, T& member, const T& def, Read read)
{
    auto it = map.find(key);
    if (it == map.end())
        member = def;
    else
        member = read(it->second);
}

const Core::IGameDatabase& requireDatabase(const Core::IGameDatabase* database)
{
    if (!database)
        throw std::runtime_error("Random map settings need the map's game database to resolve links");
    return *database;
}

}

void ZRRngTemplate::rescaleToSize(int32_t newSize, int32_t oldWidth, int32_t oldHeight)
{
    if (newSize <= 0 || oldWidth <= 0 || oldHeight <= 0)
        throw std::runtime_error("Cannot rescale the template from " + std::to_string(oldWidth) + " x "
            + std::to_string(oldHeight) + " to size " + std::to_string(newSize) + ": sizes must be positive");
    for (auto& [name, zone] : m_zones) {
        zone.m_centerAvg.m_x        = newSize * zone.m_centerAvg.m_x / oldWidth;
        zone.m_centerAvg.m_y        = newSize * zone.m_centerAvg.m_y / oldHeight;
        zone.m_centerDispersion.m_x = newSize * zone.m_centerDispersion.m_x / oldWidth;
        zone.m_centerDispersion.m_y = newSize * zone.m_centerDispersion.m_y / oldHeight;
    }
}

std::string ZRScoreSettings::attrToString(Core::ScoreAttr attr)
{
    return std::string(Kestrum::Reflection::enumToName(attr));
}

void ZRMap::applyRngUserSettings(const Kestrum::PropertyTree& settings)
{
    const Kestrum::PropertyTreeMap& map = settings.getMap();
    ZRRngUserSettings&              us  = m_rngTemplate.m_userSettings;
    const ZRRngUserSettings         def;

    if (auto it = map.find("players"); it == map.end()) {
        us.m_players.clear();
    } else {
        const Core::IGameDatabase& db = requireDatabase(m_database);
        for (const auto& [id, playerNode] : it->second.getMap()) {
            Core::LibraryPlayerConstPtr   player = findLink(db.players(), id);
            ZRRngUserPlayerSettings       entry;
            const auto&                   fields = playerNode.getMap();
            const ZRRngUserPlayerSettings pdef;
            readOrReset(
                fields, "faction", entry.m_faction, pdef.m_faction, [&](const auto& n) { return readLink(db.factions(), n); });
            readOrReset(fields, "startingHero", entry.m_startingHero, pdef.m_startingHero,
                [&](const auto& n) { return readLink(db.heroes(), n); });
            readOrReset(fields, "extraHero", entry.m_extraHero, pdef.m_extraHero,
                [&](const auto& n) { return readLink(db.heroes(), n); });
            readOrReset(
                fields, "startingHeroGen", entry.m_startingHeroGen, pdef.m_startingHeroGen, readEnum<ZRRngHeroGeneration>);
            readOrReset(fields, "extraHeroGen", entry.m_extraHeroGen, pdef.m_extraHeroGen, readEnum<ZRRngHeroGeneration>);
            readOrReset(fields, "team", entry.m_team, pdef.m_team, readInt);
            readOrReset(fields, "enabled", entry.m_enabled, pdef.m_enabled, [](const auto& n) { return n.getScalar().toBool(); });
            us.m_players[player] = entry;
        }
    }

    if (auto it = map.find("difficulty"); it == map.end()) {
        us.m_difficulty = def.m_difficulty;
    } else {
        const auto&                         fields = it->second.getMap();
        const ZRRngUserSettings::Difficulty ddef;
        auto&                               d = us.m_difficulty;
        readOrReset(fields, "minGuardsPercent", d.m_minGuardsPercent, ddef.m_minGuardsPercent, readInt);
        readOrReset(fields, "maxGuardsPercent", d.m_maxGuardsPercent, ddef.m_maxGuardsPercent, readInt);
        readOrReset(fields, "minArmyPercent", d.m_minArmyPercent, ddef.m_minArmyPercent, readInt);
        readOrReset(fields, "maxArmyPercent", d.m_maxArmyPercent, ddef.m_maxArmyPercent, readInt);
        readOrReset(fields, "minGoldPercent", d.m_minGoldPercent, ddef.m_minGoldPercent, readInt);
        readOrReset(fields, "maxGoldPercent", d.m_maxGoldPercent, ddef.m_maxGoldPercent, readInt);
    }
    readOrReset(map, "difficultyScale", us.m_difficultyScale, def.m_difficultyScale, readInt);
    readOrReset(map, "defaultRoad", us.m_defaultRoad, def.m_defaultRoad, readEnum<RoadType>);
    readOrReset(map, "innerRoad", us.m_innerRoad, def.m_innerRoad, readEnum<RoadType>);
    readOrReset(map, "borderRoad", us.m_borderRoad, def.m_borderRoad, readEnum<RoadType>);
    readOrReset(map, "mapSize", us.m_mapSize, def.m_mapSize, readInt);
    readOrReset(
        map, "hasUnderground", us.m_hasUnderground, def.m_hasUnderground, [](const auto& n) { return n.getScalar().toBool(); });
}

void ZRMap::rescaleToUserSize()
{
    const int32_t size = m_rngTemplate.m_userSettings.m_mapSize;
    if (size <= 0 || size > ZRTileMap::s_maxSide)
        throw std::runtime_error(
            "Invalid random map size " + std::to_string(size) + ": expected 1 to " + std::to_string(ZRTileMap::s_maxSide));
    m_rngTemplate.rescaleToSize(size, m_tileMap.m_width, m_tileMap.m_height);
    m_tileMap.m_width  = size;
    m_tileMap.m_height = size;
}

}
