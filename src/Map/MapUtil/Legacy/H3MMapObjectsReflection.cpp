#include "Legacy/H3MMapObjectsReflection.hpp"

#include "Json/MapJsonEngine.hpp"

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
constexpr Reader s_recordReader{.fillDefaults = true};
// Records without one write every member and leave absent keys at the reset value.
constexpr Reader s_resetReader{.fillDefaults = false};
// Direct forms set their keys in the caller's node and require them on reading.
constexpr Writer s_directWriter{.resetTarget = false, .omitDefaults = false};

template<class T>
void writeRecord(const T& value, PropertyTree& data)
{
    s_recordWriter.writeStruct(value, data);
}

// Back to a freshly made object, keeping what the factory set, then reads the node.
template<class T>
void readRecord(T& value, const PropertyTree& data, const Reader& reader = s_recordReader)
{
    value = T();
    reader.readStruct(data, value);
}

}

void MapObjectWithOwner::toJson(Kestrum::PropertyTree& data) const
{
    s_directWriter.writeStruct(*this, data);
}

void MapObjectWithOwner::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

void MapShrine::toJson(Kestrum::PropertyTree& data) const
{
    s_directWriter.writeStruct(*this, data);
}

void MapShrine::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

void MapScholar::toJson(Kestrum::PropertyTree& data) const
{
    s_directWriter.writeStruct(*this, data);
}

void MapScholar::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

void MapGrail::toJson(Kestrum::PropertyTree& data) const
{
    s_directWriter.writeStruct(*this, data);
}

void MapGrail::fromJson(const Kestrum::PropertyTree& data)
{
    s_resetReader.readStruct(data, *this);
}

void MapWitchHut::toJson(Kestrum::PropertyTree& data) const
{
    s_directWriter.writeStruct(*this, data);
}

void MapWitchHut::fromJson(const Kestrum::PropertyTree& data)
{
    m_allowedSkills.clear();
    s_resetReader.readStruct(data, *this);
}

// The node is the text itself.
void MapSignBottle::toJson(Kestrum::PropertyTree& data) const
{
    s_recordWriter.writeValue(m_message, data);
}

void MapSignBottle::fromJson(const Kestrum::PropertyTree& data)
{
    s_recordReader.readValue(data, m_message);
}

void MapQuestGuard::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapQuestGuard::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapSeerHut::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapSeerHut::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapAbandonedMine::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapAbandonedMine::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapArtifact::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapArtifact::fromJson(const Kestrum::PropertyTree& data)
{
    const bool isSpell = m_isSpell;
    *this              = MapArtifact(isSpell);
    s_resetReader.readStruct(data, *this);
}

void MapDwelling::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapDwelling::fromJson(const Kestrum::PropertyTree& data)
{
    *this = MapDwelling(m_hasFaction, m_hasLevel);
    s_resetReader.readStruct(data, *this);
}

void MapVisitableWithReward::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapVisitableWithReward::fromJson(const Kestrum::PropertyTree& data)
{
    std::vector<uint32_t> fields = std::move(m_rewardFields);
    *this                        = MapVisitableWithReward(std::move(fields));
    s_resetReader.readStruct(data, *this);
}

void MapEvent::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapEvent::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapGarison::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapGarison::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapPandora::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapPandora::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapResource::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapResource::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapHero::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapHero::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapHeroPlaceholder::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapHeroPlaceholder::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapMonster::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapMonster::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapObjectCreatureBank::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapObjectCreatureBank::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

void MapTown::toJson(Kestrum::PropertyTree& data) const
{
    writeRecord(*this, data);
}

void MapTown::fromJson(const Kestrum::PropertyTree& data)
{
    readRecord(*this, data);
}

}
