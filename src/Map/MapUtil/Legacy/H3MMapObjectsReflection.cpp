/*
 * Converts the map's object records to and from JSON, as a property tree or as text, and finds the
 * texts they hold, by running the Kestrum reflection reader and writer over the field tables in
 * the header. ZR_OBJECT_JSON_WRITE generates the writing and text methods of a class from one form
 * name, while fromJson is written by hand because classes differ in what must survive a reset.
 * Reading generally resets the object first and then applies the node, so that nothing from an
 * earlier state shows through where a key is absent. The writer and the reader chosen for a class
 * have to agree on whether defaults may be left out.
 */
#include "Legacy/H3MMapObjectsReflection.hpp"

#include "Json/MapJsonEngine.hpp"

// The same twelve types stand in the KESTRUM_REFLECTION_EXTERN list that closes the header; keep
// the two lists in step when adding or removing one.
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MSecSkill)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MResourceSet)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MArtSet)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MSpellSet)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MPrimSkillSet)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MStackSet)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MStackList)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MMessage)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MReward)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::MapQuest)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MSeerHutEntry)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::H3MTownEvent)

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;
using Reader = Kestrum::Reflection::PropertyTreeReader;
using Writer = Kestrum::Reflection::PropertyTreeWriter;

// Records with a default instance: the node is emptied, members equal to the default are left out;
// absent keys take the default's value.
constexpr Writer s_recordWriter{.resetTarget = true, .omitDefaults = true};
// Counterpart of s_recordWriter: a MapResource whose amount equals the default is stored without
// "amount", and reading has to bring that default back.
constexpr Reader s_recordReader{.fillDefaults = true};
// Records without one write every member and leave absent keys at the reset value.
constexpr Reader s_resetReader{.fillDefaults = false};
// Direct forms set their keys in the caller's node and require them on reading.
constexpr Writer s_directWriter{.resetTarget = false, .omitDefaults = false};

// Both overloads share one name so that ZR_OBJECT_JSON_WRITE can take a single word and let the
// second argument select the tree or the text version. A new form needs both overloads.
template<class T>
void writeRecord(const T& value, PropertyTree& data)
{
    s_recordWriter.writeStruct(value, data);
}
template<class T>
void writeRecord(const T& value, Kestrum::JsonTextWriter& out)
{
    Kestrum::Reflection::writeStructText(s_recordWriter, value, out);
}

template<class T>
void writeDirect(const T& value, PropertyTree& data)
{
    // Defaults are written too, because the matching keys are FieldRequired: a MapGrail whose
    // radius equals its default still gets a "radius" key, which its fromJson demands.
    s_directWriter.writeStruct(value, data);
}
template<class T>
void writeDirect(const T& value, Kestrum::JsonTextWriter& out)
{
    Kestrum::Reflection::writeStructText(s_directWriter, value, out);
}

// The node of a bottle is its message alone.
void writeBottle(const MapSignBottle& value, PropertyTree& data)
{
    // writeValue rather than writeStruct puts the message in the node itself, with no "message"
    // key around it; MapSignBottle::fromJson reads it back the same way.
    s_recordWriter.writeValue(value.m_message, data);
}
void writeBottle(const MapSignBottle& value, Kestrum::JsonTextWriter& out)
{
    Kestrum::Reflection::writeValueText(s_recordWriter, value.m_message, out);
}

// Back to a freshly made object, keeping what the factory set, then reads the node.
template<class T>
void readRecord(T& value, const PropertyTree& data, const Reader& reader = s_recordReader)
{
    // Replaces the whole object, so state passed to a constructor is lost here. MapArtifact,
    // MapDwelling and MapVisitableWithReward therefore do their own reset instead of calling this.
    value = T();
    reader.readStruct(data, value);
}

// The texts that the field table reaches.
template<class T>
void addTexts(T& value, std::vector<LegacyText*>& texts)
{
    // The pointers aim into the object itself, so they must not outlive it or be used after a read
    // has replaced its contents. Entries are appended, which lets a caller gather several objects
    // into one vector.
    auto add = [&texts](LegacyText& text) { texts.push_back(&text); };
    Kestrum::Reflection::forEachMember<LegacyText>(value, add);
}

// MapSignBottle has no field table, so this plain overload, which wins over the template, names
// its one text directly.
void addTexts(MapSignBottle& value, std::vector<LegacyText*>& texts)
{
    texts.push_back(&value.m_message);
}

// The path of a text that the field table reaches, as the node names it.
template<class T>
bool findTextIn(const T& value, const LegacyText* text, std::string& key)
{
    return Kestrum::Reflection::findMemberKey<LegacyText>(value, text, key);
}

bool findTextIn(const MapSignBottle& value, const LegacyText* text, std::string&)
{
    // Compares addresses, not contents, so an equal text held elsewhere does not match. The key is
    // left untouched, since the bottle's node has no key to name.
    return text == &value.m_message;
}

// One written form per object data class, as a tree node and as text.
#define ZR_OBJECT_JSON_WRITE(Class, form)                                                                                        \
    void Class::toJson(PropertyTree& data) const                                                                                 \
    {                                                                                                                            \
        form(*this, data);                                                                                                       \
    }                                                                                                                            \
    void Class::toJsonText(Kestrum::JsonTextWriter& out) const                                                                   \
    {                                                                                                                            \
        form(*this, out);                                                                                                        \
    }                                                                                                                            \
    void Class::collectTexts(std::vector<LegacyText*>& texts)                                                                    \
    {                                                                                                                            \
        addTexts(*this, texts);                                                                                                  \
    }                                                                                                                            \
    bool Class::findTextKey(const LegacyText* text, std::string& key) const                                                      \
    {                                                                                                                            \
        return findTextIn(*this, text, key);                                                                                     \
    }

}

// Expands to toJson, toJsonText, collectTexts and findTextKey. It has to be used out here, after
// the unnamed namespace closes, because member functions can be defined only in a namespace that
// encloses their class.
ZR_OBJECT_JSON_WRITE(MapObjectWithOwner, writeDirect)

void MapObjectWithOwner::fromJson(const Kestrum::PropertyTree& data)
{
    // No reset comes first: the table's single member is required, so a successful read replaces
    // it anyway.
    s_resetReader.readStruct(data, *this);
}

ZR_OBJECT_JSON_WRITE(MapShrine, writeDirect)

void MapShrine::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

ZR_OBJECT_JSON_WRITE(MapScholar, writeDirect)

void MapScholar::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

ZR_OBJECT_JSON_WRITE(MapGrail, writeDirect)

void MapGrail::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

// The unused bits only where the map stores some.
ZR_OBJECT_JSON_WRITE(MapWitchHut, writeRecord)

void MapWitchHut::fromJson(const Kestrum::PropertyTree& data)
{
    // Both members are reset by hand because s_resetReader leaves absent members alone.
    // "unusedSkillBits" is omitted when it equals the default, so without this step the bits from
    // an earlier read would stay.
    m_allowedSkills.clear();
    m_unusedSkillBits = 0;
    s_resetReader.readStruct(data, *this);
}

// The node is the text itself.
ZR_OBJECT_JSON_WRITE(MapSignBottle, writeBottle)

void MapSignBottle::fromJson(const Kestrum::PropertyTree& data)
{
    s_recordReader.readValue(data, m_message);
}

ZR_OBJECT_JSON_WRITE(MapQuestGuard, writeRecord)

void MapQuestGuard::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapSeerHut, writeRecord)

void MapSeerHut::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapAbandonedMine, writeRecord)

void MapAbandonedMine::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapArtifact, writeRecord)

void MapArtifact::fromJson(const Kestrum::PropertyTree& data)
{
    // The flag is carried over the reset as the constructor argument. "isSpell" is also in the
    // field table, so a node that holds the key then overrides the carried value.
    const bool isSpell = m_isSpell;
    *this              = MapArtifact(isSpell);
    s_resetReader.readStruct(data, *this);
}

ZR_OBJECT_JSON_WRITE(MapDwelling, writeRecord)

void MapDwelling::fromJson(const Kestrum::PropertyTree& data)
{
    *this = MapDwelling(m_hasFaction, m_hasLevel);
    // The two flags passed to the constructor are not in the node, so the object must already have
    // the right ones when fromJson is called.
    s_resetReader.readStruct(data, *this);
}

ZR_OBJECT_JSON_WRITE(MapVisitableWithReward, writeRecord)

void MapVisitableWithReward::fromJson(const Kestrum::PropertyTree& data)
{
    // The field selectors are not stored, so they are taken out before the assignment overwrites
    // the object. Moving them is fine because the emptied member is replaced by the next
    // statement.
    std::vector<uint32_t> fields = std::move(m_rewardFields);
    *this                        = MapVisitableWithReward(std::move(fields));
    s_resetReader.readStruct(data, *this);
}

ZR_OBJECT_JSON_WRITE(MapEvent, writeRecord)

void MapEvent::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapGarison, writeRecord)

void MapGarison::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapPandora, writeRecord)

void MapPandora::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapResource, writeRecord)

void MapResource::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapHero, writeRecord)

void MapHero::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapHeroPlaceholder, writeRecord)

void MapHeroPlaceholder::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapMonster, writeRecord)

void MapMonster::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapObjectCreatureBank, writeRecord)

void MapObjectCreatureBank::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

ZR_OBJECT_JSON_WRITE(MapTown, writeRecord)

void MapTown::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

// MapQuest gets just the two text methods here; its JSON form comes from its field table when a
// record such as MapQuestGuard holds it.
void MapQuest::collectTexts(std::vector<LegacyText*>& texts)
{
    addTexts(*this, texts);
}

bool MapQuest::findTextKey(const LegacyText* text, std::string& key) const
{
    return findTextIn(*this, text, key);
}

// Adds nothing to the list, and findTextKey below accordingly reports no match and leaves the key
// as it was.
void MapObjectSimple::collectTexts(std::vector<LegacyText*>&) { }

bool MapObjectSimple::findTextKey(const LegacyText*, std::string&) const
{
    return false;
}

}
