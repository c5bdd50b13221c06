// Reader and writer instances of the adventure, battle-plan and replay forms.

// GCC 12 reports the destructor of the empty resource map inside the static default squad as
// "maybe uninitialized" when it inlines it; it is initialised by value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Reflection/ReflectionImpl.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureHero.hpp"
#include "Rules/AdventureSquad.hpp"
#include "Rules/AdventureStack.hpp"
#include "Battle/BattlePlan.hpp"
#include "Battle/BattlePosition.hpp"
#include "Battle/BattleReplayData.hpp"
#include "Values/HeroSkill.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using Zarovia::Core::BattlePosition;
using Zarovia::Core::BattlePositionExtended;

// The three stored properties of a place, read and written as one plain struct.
struct StoredPlace {
    BattlePosition                main;
    BattlePositionExtended::Sight sight = BattlePositionExtended::Sight::tr;
    bool                          large = false;

    // Reads through the public getters, and applyTo goes back through the setters, so the
    // reflection code needs no access to the place's own members.
    static StoredPlace of(const BattlePositionExtended& place) { return {place.getMainPos(), place.getSight(), place.isLarge()}; }
    void               applyTo(BattlePositionExtended& place) const
    {
        place.setMainPos(main);
        place.setSight(sight);
        place.setLarge(large);
    }
};

}

// The field names here are the keys of the stored form, so renaming one changes what the reader
// and writer agree on.
template<>
struct Kestrum::Reflection::MetaInfo<StoredPlace> {
    using T = StoredPlace;
    // Being a template on Self makes the member pointers dependent, so they are resolved when
    // fields() is instantiated.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"main", &T::main}, Field{"sight", &T::sight}, Field{"large", &T::large}};
    }
    // Takes the defaults from a default BattlePositionExtended, not from the initialisers above,
    // so both forms agree on what a default place is.
    static T makeDefault() { return T::of(defaultValue<BattlePositionExtended>()); }
};

void Kestrum::Reflection::MetaInfo<BattlePositionExtended>::readValue(
    const PropertyTreeReader& reader, const PropertyTree& node, T& value)
{
    // Starts from the current value, so a property that readStruct leaves alone is written back
    // unchanged.
    StoredPlace stored = StoredPlace::of(value);
    try {
        reader.readStruct(node, stored);
    } catch (...) {
        stored.applyTo(value); // what was read before the error stays
        throw;
    }
    stored.applyTo(value);
}

void Kestrum::Reflection::MetaInfo<BattlePositionExtended>::writeValue(
    const PropertyTreeWriter& writer, const T& value, PropertyTree& node)
{
    // Writes the same StoredPlace form that readValue takes, which keeps both directions on one
    // field list.
    writer.writeStruct(StoredPlace::of(value), node);
}

namespace Zarovia::Core {

// Accepts a scalar string that names an event type exactly; anything else throws and leaves value
// as it was.
void readReplayEventType(
    const Kestrum::Reflection::PropertyTreeReader&, const Kestrum::PropertyTree& node, BattleReplayData::EventType& value)
{
    using Kestrum::Reflection::enumFromName;
    using Kestrum::Reflection::enumToName;
    if (node.isScalar() && node.getScalar().isString()) {
        const std::string&                name = node.getScalar().toString();
        const BattleReplayData::EventType type = enumFromName<BattleReplayData::EventType>(name);
        // The name goes to an enum and back, and only identical text is accepted, so whatever
        // enumFromName gives for an unknown name cannot pass as a match: "wait" must come back as
        // "wait". The empty name is refused separately, even if some value had empty text.
        if (!name.empty() && enumToName(type) == name) {
            value = type;
            return;
        }
    }
    // Describes the rejected node for the message: a scalar is printed, other nodes are named by
    // their kind.
    std::ostringstream shown;
    if (node.isScalar())
        node.getScalar().print(shown, true, true);
    else
        shown << (node.isList() ? "a list" : node.isMap() ? "a map" : "null");
    throw std::runtime_error("Invalid event type " + shown.str()
        + " in the replay record, expected one of "
          "\"guard\", \"wait\", \"move\", \"cast\"");
}

}

// The template bodies come from ReflectionImpl.hpp; instantiating them here with the export macro
// lets other modules link to them.
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureStack)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureSquad)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureHero)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureArmy)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePlanMoveParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePlanAttackParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePlanCastParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattleReplayData::EventRecord)

template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeStruct<Zarovia::Core::HeroSkill>(
    const Zarovia::Core::HeroSkill&, Kestrum::PropertyTree&) const;
