#pragma once

// Whole legacy maps built by the tests, and their binary form.

#include "Legacy/H3MMap.hpp"

#include "H3MObjectBytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zarovia::Testing {

// A map of one edition with every part filled: players of each kind, conditions, hero lists,
// hero settings, a small two-level tile map, the object bodies of bodyCases() whose edition has
// the map's features, rumors and events.
H3MMap fixtureMap(MapFormat format, uint32_t ver1, int32_t size = 5);

std::vector<uint8_t> writeMap(const H3MMap& map);
// Reads the bytes into `map`; the failure's message gets ", offset=" and the read offset.
void readMap(H3MMap& map, const std::vector<uint8_t>& bytes);
// Reads the bytes with `codePage` (none: the one found) or, with `decode` false, leaves the texts raw
// as the versions before UTF-8 kept them.
void readMap(H3MMap& map, const std::vector<uint8_t>& bytes, std::optional<CodePage> codePage, bool decode);
// The unpacked bytes of a map of the test data ("maps/<name>").
std::vector<uint8_t> unpackedTestMap(const std::string& name);

// The text a document holds at a key as the writers name refused texts ("objects[3].impl.message",
// "players[\"red\"].name"); nothing when no text is there.
std::optional<std::string> textAtKey(const Kestrum::PropertyTree& document, const std::string& key);

}
