#pragma once

#include "ZRMapUtilExport.hpp"

#include "Json/MapJson.hpp"
#include "Model/ZRRngTemplate.hpp"

#include "PropertyTree.hpp"

#include <string>
#include <vector>

namespace Zarovia::MapJson {

// Resolves the base zones inside a template node's "zones" in place. A zone without "isNormal" is a
// base and is removed; a zone naming a "base" becomes a copy of that base, itself resolved first
// (chains of any depth), merge-patched with the zone's own keys. Fails naming the zones when a base
// is missing, is a normal zone or the bases form a cycle; "zones" must be an object.
ZRMAPUTIL_EXPORT void resolveZoneInheritance(Kestrum::PropertyTree& templateNode);

// Reads the template members from a template node whose inheritance is resolved. The user settings
// are kept. Refuses negative frequencies and dispersions and heat or segment sizes below 1; on a
// failure out is unchanged.
ZRMAPUTIL_EXPORT void readRngTemplate(const Reader& reader, const Kestrum::PropertyTree& templateNode, ZRRngTemplate& out);

// Reads a user-settings document: absent keys take their defaults, named players replace their
// entries and the others stay. Refuses a map size outside the tile map's limits and a road that is
// not a road name; on a failure out is unchanged.
ZRMAPUTIL_EXPORT void readRngUserSettings(const Reader& reader, const Kestrum::PropertyTree& settings, ZRRngUserSettings& out);

// Removes from a user-settings document what readRngUserSettings would refuse for the database at
// hand: players, factions and heroes it lacks, roads that are not road names and map sizes out of
// range. Returns one line per removal, naming the key and the value.
ZRMAPUTIL_EXPORT std::vector<std::string> dropUnreadableUserSettings(
    Kestrum::PropertyTree& settings, const Core::IGameDatabase& database);

// Writes a user-settings document, the form readRngUserSettings reads.
ZRMAPUTIL_EXPORT void writeRngUserSettings(const Writer& writer, const ZRRngUserSettings& settings, Kestrum::PropertyTree& out);

}
