/*
 * Loads LibraryHero and LibraryHeroSpec records from property trees through explicitly
 * instantiated readers that fill defaults and are given the caller's database. A StartStack may
 * also be written as one line of text, which transformTreeRead expands into a map.
 */
#include "ReflectionImpl.hpp"

#include "CompactText.hpp"
#include "LibraryHero.hpp"
#include "StringUtils.hpp"

#include <limits>

// Faction, unit, skill and resource records are completed elsewhere; the writers need their ids.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryHero>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryHero&) const;
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryHeroSpec>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryHeroSpec&) const;

// Returns true once out holds the expanded map, false when the input is no valid short form. The
// text "pikeman=10-20" gives id "pikeman" with stackSize min 10 and max 20, while "pikeman" alone
// gives just the id.
bool Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryHero::StartStack>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    const std::vector<std::string> parts = splitLine(in.getScalar().toString(), '=', true);
    if (parts.size() == 1) {
        out       = PropertyTree();
        out["id"] = PropertyTree(PropertyTreeScalar(parts[0]));
        return true;
    }
    if (parts.size() != 2)
        return false;
    const std::vector<std::string> range = splitLine(parts[1], '-', true);
    if (range.size() != 2)
        return false;
    const int64_t min = leadingInteger(range[0]);
    const int64_t max = leadingInteger(range[1]);
    // The bounds are tested as 64-bit values, so zero, a negative number or 2147483648 is refused
    // here instead of being narrowed to int32_t later.
    auto          fits = [](int64_t n) { return n > 0 && n <= std::numeric_limits<int32_t>::max(); };
    if (!fits(min) || !fits(max))
        return false;
    // Written after the last check, so a rejected text leaves out as the caller passed it.
    out                         = PropertyTree();
    out["id"]                   = PropertyTree(PropertyTreeScalar(parts[0]));
    out["stackSize"]["min"] = PropertyTree(PropertyTreeScalar(min));
    out["stackSize"]["max"] = PropertyTree(PropertyTreeScalar(max));
    return true;
}

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryHero& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

void readRecord(const IGameDatabase* database, LibraryHeroSpec& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
