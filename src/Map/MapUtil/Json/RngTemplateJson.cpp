// The template section of the map document and the user random settings.

#include "Json/RngTemplateJson.hpp"

#include "Json/RngTemplateFields.hpp"

#include "Json/MapJsonEngine.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibraryTerrain.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zarovia::MapJson {

namespace {

using Kestrum::PropertyTree;

// Flattens zone inheritance in a template's property tree, reads templates and user settings into
// structs, and checks their ranges. resolveZoneInheritance has to run on the node before
// readRngTemplate, because the struct reader and the zone checks look at each zone on its own and
// follow no base. Both read functions fill a copy and assign it to the output only after the last
// check, so a throw leaves the caller's object as it was. dropUnreadableUserSettings works
// earlier, on the raw settings tree, and removes entries instead of throwing.
std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

// The base a zone names, when it names one.
std::optional<std::string> baseOf(const PropertyTree& zone)
{
    if (!zone.contains("base"))
        return std::nullopt;
    return zone["base"].getScalar().toString();
}

// Owns the base zones and caches their merged form by name. The set of normal zones is held by
// reference and serves only to word an error, so it must outlive this object.
class ZoneBases {
public:
    ZoneBases(std::map<std::string, PropertyTree> bases, const std::set<std::string>& normalZones)
        : m_bases(std::move(bases))
        , m_normalZones(normalZones)
    { }

    // The base with its own chain of bases merged in; every base is resolved once.
    const PropertyTree& resolved(const std::string& name)
    {
        // The names still to be merged, from the requested base up to its furthest unresolved
        // ancestor. With a based on b and b on c, this becomes a, b, c.
        std::vector<std::string> chain;
        std::set<std::string>    onChain;
        std::string              current = name;
        // Stops at the first ancestor already in the cache, so a chain shared by several bases is
        // walked once. The requested name must itself be a base, or the lookup by at() throws
        // std::out_of_range.
        while (!m_resolved.contains(current)) {
            chain.push_back(current);
            onChain.insert(current);
            const std::optional<std::string> parent = baseOf(m_bases.at(current));
            if (!parent)
                break;
            // Nothing enters the cache during this walk, so a cycle would never end the loop by
            // itself; meeting a name already on the chain does.
            if (onChain.contains(*parent)) {
                std::string cycle;
                bool        inCycle = false;
                // Names before the cycle are left out of the message. For a based on b, b on c and
                // c on b, the chain is a, b, c and the text reads 'b' -> 'c' -> 'b'.
                for (const std::string& zone : chain) {
                    inCycle = inCycle || zone == *parent;
                    if (inCycle)
                        cycle += quoted(zone) + " -> ";
                }
                throw std::runtime_error("Template zone bases form a cycle: " + cycle + quoted(*parent));
            }
            requireBase(current, *parent);
            current = *parent;
        }
        // Runs from the furthest ancestor back to the requested name, so each parent is in the
        // cache before its child looks it up.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const PropertyTree&              own    = m_bases.at(*it);
            const std::optional<std::string> parent = baseOf(own);
            // A copy, since the parent's cached tree may serve other children. The child is the
            // patch, so its own keys win over inherited ones.
            PropertyTree                     result = parent ? m_resolved.at(*parent) : PropertyTree();
            if (parent)
                PropertyTree::mergePatch(result, own);
            else
                result = own;
            m_resolved.emplace(*it, std::move(result));
        }
        // The reference stays valid while further bases are resolved, because inserting into a
        // std::map does not move its elements.
        return m_resolved.at(name);
    }

    void requireBase(const std::string& zone, const std::string& base) const
    {
        // Each zone name is either in the bases or in the normal zones, so the second lookup only
        // chooses the more helpful message.
        if (m_bases.contains(base))
            return;
        if (m_normalZones.contains(base))
            throw std::runtime_error("Template zone " + quoted(zone) + " names the normal zone " + quoted(base)
                + " as its base; only zones without \"isNormal\" are bases");
        throw std::runtime_error("Template zone " + quoted(zone) + " names the base " + quoted(base) + ", which does not exist");
    }

    const std::map<std::string, PropertyTree>& bases() const { return m_bases; }

private:
    std::map<std::string, PropertyTree> m_bases;
    std::map<std::string, PropertyTree> m_resolved;
    const std::set<std::string>&        m_normalZones;
};

// ---------------------------------------------------------------- refusals

[[noreturn]] void refuse(const std::string& where, const char* key, int64_t value, const char* limit)
{
    throw std::runtime_error(where + ": \"" + key + "\" is " + std::to_string(value) + ", " + limit);
}

void requireAtLeast(const std::string& where, const char* key, int64_t value, int64_t minimum, const char* limit)
{
    if (value < minimum)
        refuse(where, key, value, limit);
}

// Banks and visitables take -1 for the database record's own frequency.
template<class R>
constexpr int64_t lowestFrequency()
{
    return std::is_same_v<R, RecordBank> || std::is_same_v<R, RecordVisitable> ? -1 : 0;
}

// The record type is deduced from the generator's own map, and it alone decides the lowest
// frequency allowed: -1 for banks and visitables, 0 for the other kinds.
template<class G>
void checkRecords(const std::string& zoneWhere, const char* kind, const G& generator)
{
    using R                 = typename decltype(generator.m_records)::mapped_type;
    constexpr int64_t floor = lowestFrequency<R>();
    for (const auto& [name, record] : generator.m_records) {
        const std::string where = zoneWhere + ", generator \"" + kind + "\" record " + quoted(name);
        requireAtLeast(where, "frequency", record.m_frequency, floor, floor < 0 ? "expected -1 or more" : "expected 0 or more");
    }
}

void checkZone(const std::string& name, const ZRRngZone& zone)
{
    const std::string where       = "Template zone " + quoted(name);
    const char*       notNegative = "expected 0 or more";
    requireAtLeast(where, "centerDispersion.x", zone.m_centerDispersion.m_x, 0, notNegative);
    requireAtLeast(where, "centerDispersion.y", zone.m_centerDispersion.m_y, 0, notNegative);
    requireAtLeast(where, "centerDispersion.z", zone.m_centerDispersion.m_z, 0, notNegative);
    requireAtLeast(where, "relativeSizeDispersion", zone.m_relativeSizeDispersion, 0, notNegative);
    requireAtLeast(where, "zoneGuardDispersion", zone.m_zoneGuardDispersion, 0, notNegative);

    // The heat levels and the segments are sized from these.
    constexpr int64_t maxTiles = int64_t(ZRTileMap::s_maxSide) * ZRTileMap::s_maxSide * ZRTileMap::s_maxDepth;
    // The limit's text is a temporary string that lives until the full expression ends, which is
    // long enough for refuse to copy it into the exception.
    if (zone.m_maxHeat < 1 || zone.m_maxHeat > maxTiles)
        refuse(where, "maxHeat", zone.m_maxHeat, ("expected 1 to " + std::to_string(maxTiles)).c_str());
    requireAtLeast(where, "segmentAreaSize", zone.m_segmentAreaSize, 1, "expected 1 or more");

    const ZRRngZone::Generators& g = zone.m_generators;
    checkRecords(where, "banks", g.m_banks);
    checkRecords(where, "artifacts", g.m_artifacts);
    checkRecords(where, "resources", g.m_resources);
    checkRecords(where, "pandoras", g.m_pandoras);
    checkRecords(where, "shrines", g.m_shrines);
    checkRecords(where, "scrolls", g.m_scrolls);
    checkRecords(where, "dwellings", g.m_dwellings);
    checkRecords(where, "visitables", g.m_visitables);
    checkRecords(where, "mines", g.m_mines);
    // Skill huts carry one frequency on the generator itself and are checked directly, not through
    // checkRecords.
    requireAtLeast(where + ", generator \"skillHuts\"", "frequency", g.m_skillHuts.m_frequency, 0, notNegative);
}

}

// Meant to run once per node: the bases are erased here while the remaining zones keep their
// "base" key, so a second run would report those bases as not existing.
void resolveZoneInheritance(Kestrum::PropertyTree& templateNode)
{
    Kestrum::PropertyTreeMap& zones = templateNode["zones"].getMap();

    std::map<std::string, PropertyTree> bases;
    std::set<std::string>               normalZones;
    for (auto it = zones.begin(); it != zones.end();) {
        // Only the presence of the key counts; a zone with "isNormal" set to false is still a
        // normal zone.
        if (it->second.contains("isNormal")) {
            normalZones.insert(it->first);
            ++it;
        } else {
            bases.emplace(it->first, std::move(it->second));
            // erase returns the next element, so the iterator is advanced by hand only in the
            // other branch.
            it = zones.erase(it);
        }
    }

    ZoneBases resolver(std::move(bases), normalZones);
    // Resolves bases that no zone uses too, so a cycle or a missing parent among them is also
    // reported. The loop may call resolved because that adds to the cache and leaves the iterated
    // map alone.
    for (const auto& [name, base] : resolver.bases())
        resolver.resolved(name);

    for (auto& [name, zone] : zones) {
        const std::optional<std::string> parent = baseOf(zone);
        if (!parent)
            continue;
        // Must precede resolved, which expects an existing base and would otherwise fail without
        // naming the zones.
        resolver.requireBase(name, *parent);
        // Copied so that several zones can share one base; the zone is then laid over the copy and
        // replaced by it.
        PropertyTree merged = resolver.resolved(*parent);
        PropertyTree::mergePatch(merged, zone);
        zone = std::move(merged);
    }
}

void readRngTemplate(const Reader& reader, const Kestrum::PropertyTree& templateNode, ZRRngTemplate& out)
{
    // Starts from the current value, so members the reader does not touch are carried over.
    ZRRngTemplate result = out;
    reader.engine().readStruct(templateNode, result);
    for (const auto& [name, zone] : result.m_zones)
        checkZone(name, zone);
    out = std::move(result);
}

void readRngUserSettings(const Reader& reader, const Kestrum::PropertyTree& settings, ZRRngUserSettings& out)
{
    ZRRngUserSettings result = out;
    reader.engine().readStruct(settings, result);
    for (const auto& [key, road] : {std::pair{"defaultRoad", result.m_defaultRoad}, std::pair{"innerRoad", result.m_innerRoad},
             std::pair{"borderRoad", result.m_borderRoad}}) {
        if (road == RoadType::Invalid) {
            // The enum no longer holds what was written, so the message takes the text from the
            // document.
            const PropertyTree& node = settings[key];
            throw std::runtime_error(std::string("Random map settings: \"") + key + "\" is "
                + (node.isScalar() ? quoted(node.getScalar().toString()) : std::string("not a text"))
                + ", expected None, Dirt, Gravel or Cobblestone");
        }
    }
    if (result.m_mapSize < 1 || result.m_mapSize > ZRTileMap::s_maxSide)
        throw std::runtime_error("Random map settings: \"mapSize\" is " + std::to_string(result.m_mapSize) + ", expected 1 to "
            + std::to_string(ZRTileMap::s_maxSide));
    out = std::move(result);
}

std::vector<std::string> dropUnreadableUserSettings(PropertyTree& settings, const Core::IGameDatabase& database)
{
    std::vector<std::string> dropped;
    if (!settings.isMap())
        return dropped;
    auto& root = settings.getMap();
    // Gives an empty string for anything that is not a text, so callers need no type check of
    // their own.
    auto  text = [](const PropertyTree& node) {
        return node.isScalar() && node.getScalar().isString() ? node.getScalar().toString() : std::string();
    };
    if (auto it = root.find("players"); it != root.end() && it->second.isMap()) {
        auto& players = it->second.getMap();
        for (auto player = players.begin(); player != players.end();) {
            // An entry with an empty name is kept without a database lookup.
            if (!player->first.empty() && !database.players()->find(player->first)) {
                // The line is built before the erase, which destroys the name it quotes.
                dropped.push_back("player " + quoted(player->first) + " is not in the game database");
                player = players.erase(player);
                continue;
            }
            if (player->second.isMap()) {
                auto& entry = player->second.getMap();
                // The key is a std::string, so the comparison with "faction" below compares
                // characters and not pointers. Factions are looked up in one table, both hero keys
                // in the other.
                for (const std::string key : {"faction", "startingHero", "extraHero"}) {
                    const auto link = entry.find(key);
                    if (link == entry.end() || !link->second.isScalar())
                        continue;
                    const std::string id = text(link->second);
                    if (id.empty()
                        || (key == "faction" ? database.factions()->find(id) != nullptr : database.heroes()->find(id) != nullptr))
                        continue;
                    dropped.push_back(
                        "\"" + key + "\" " + quoted(id) + " of player " + quoted(player->first) + " is not in the game database");
                    // Erasing is harmless to the loop, which runs over the fixed key names and not
                    // over the entry.
                    entry.erase(link);
                }
            }
            ++player;
        }
    }
    for (const std::string key : {"defaultRoad", "innerRoad", "borderRoad"}) {
        const auto road = root.find(key);
        if (road == root.end()
            || Kestrum::Reflection::EnumNames<RoadType>::s_table.fromName(text(road->second)) != RoadType::Invalid)
            continue;
        dropped.push_back("\"" + key + "\" is not a road name (None, Dirt, Gravel or Cobblestone)");
        root.erase(road);
    }
    if (const auto size = root.find("mapSize"); size != root.end()) {
        // The type tests come first, so toInt is called only on an integer; a text or a fraction
        // counts as out of range. Both limits are allowed.
        const auto& node    = size->second;
        const bool  inRange = node.isScalar() && node.getScalar().isInt() && node.getScalar().toInt() >= 1
            && node.getScalar().toInt() <= ZRTileMap::s_maxSide;
        if (!inRange) {
            dropped.push_back("\"mapSize\" is not a size from 1 to " + std::to_string(ZRTileMap::s_maxSide));
            root.erase(size);
        }
    }
    // Lines come in the order of the passes: players with their links, then roads, then the map
    // size.
    return dropped;
}

void writeRngUserSettings(const Writer& writer, const ZRRngUserSettings& settings, Kestrum::PropertyTree& out)
{
    writer.engine().writeStruct(settings, out);
}

}
