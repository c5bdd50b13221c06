// Container, link, enum and scalar instances of the map JSON codec.

#include "Json/MapJson.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureStack.hpp"
#include "Values/ArtifactEnums.hpp"
#include "Values/HeroSkill.hpp"
#include "Records/Reward.hpp"
#include "Values/ScoreAttr.hpp"
#include "Values/UnitWithCount.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using Kestrum::PropertyTree;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;
using namespace Zarovia;
using namespace Zarovia::Core;

#define MAPJSON_READ(KIND, ...)                                                                                                  \
    template ZRMAPUTIL_EXPORT void PropertyTreeReader::read##KIND<__VA_ARGS__>(const PropertyTree&, __VA_ARGS__&) const;
#define MAPJSON_WRITE(KIND, ...)                                                                                                 \
    template ZRMAPUTIL_EXPORT void PropertyTreeWriter::write##KIND<__VA_ARGS__>(const __VA_ARGS__&, PropertyTree&) const;
#define MAPJSON_BOTH(KIND, ...) MAPJSON_READ(KIND, __VA_ARGS__) MAPJSON_WRITE(KIND, __VA_ARGS__)
#define MAPJSON_READ_LINK(R) template ZRMAPUTIL_EXPORT void PropertyTreeReader::readLink<R>(const PropertyTree&, const R*&) const;
#define MAPJSON_WRITE_LINK(R) template ZRMAPUTIL_EXPORT void PropertyTreeWriter::writeLink<R>(const R*, PropertyTree&) const;
#define MAPJSON_WRITE_ENUM(E) template ZRMAPUTIL_EXPORT void PropertyTreeWriter::writeEnum<E>(E, PropertyTree&) const;

// Links. The core library provides the readers of spells, units and artifacts.
MAPJSON_READ_LINK(LibraryBuilding)
MAPJSON_READ_LINK(LibraryDwelling)
MAPJSON_READ_LINK(LibraryFaction)
MAPJSON_READ_LINK(LibraryHero)
MAPJSON_READ_LINK(LibraryMapBank)
MAPJSON_READ_LINK(LibraryMapObstacle)
MAPJSON_READ_LINK(LibraryMapVisitable)
MAPJSON_READ_LINK(LibraryObjectDef)
MAPJSON_READ_LINK(LibraryPlayer)
MAPJSON_READ_LINK(LibraryResource)
MAPJSON_READ_LINK(LibrarySecondarySkill)
MAPJSON_READ_LINK(LibraryTerrain)
MAPJSON_WRITE_LINK(LibraryArtifact)
MAPJSON_WRITE_LINK(LibraryBuilding)
MAPJSON_WRITE_LINK(LibraryDwelling)
MAPJSON_WRITE_LINK(LibraryFaction)
MAPJSON_WRITE_LINK(LibraryHero)
MAPJSON_WRITE_LINK(LibraryMapBank)
MAPJSON_WRITE_LINK(LibraryMapObstacle)
MAPJSON_WRITE_LINK(LibraryMapVisitable)
MAPJSON_WRITE_LINK(LibraryObjectDef)
MAPJSON_WRITE_LINK(LibraryPlayer)
MAPJSON_WRITE_LINK(LibraryResource)
MAPJSON_WRITE_LINK(LibrarySecondarySkill)
MAPJSON_WRITE_LINK(LibrarySpell)
MAPJSON_WRITE_LINK(LibraryTerrain)
MAPJSON_WRITE_LINK(LibraryUnit)

// Lists of links (the artifact list reader is the core library's).
MAPJSON_WRITE(List, std::vector<const LibraryArtifact*>)
MAPJSON_BOTH(List, std::vector<const LibraryBuilding*>)
MAPJSON_BOTH(List, std::vector<const LibraryFaction*>)
MAPJSON_BOTH(List, std::vector<const LibraryHero*>)
MAPJSON_BOTH(List, std::vector<const LibraryPlayer*>)
MAPJSON_BOTH(List, std::vector<const LibraryResource*>)
MAPJSON_BOTH(List, std::vector<const LibrarySecondarySkill*>)
MAPJSON_BOTH(List, std::vector<const LibrarySpell*>)
MAPJSON_BOTH(List, std::vector<const LibraryTerrain*>)

// The spell book and the record-keyed maps.
MAPJSON_BOTH(Set, std::set<const LibrarySpell*>)
MAPJSON_BOTH(Map, std::map<const LibraryArtifact*, bool>)
MAPJSON_BOTH(Map, std::map<const LibraryHero*, bool>)
MAPJSON_BOTH(Map, std::map<const LibraryMapBank*, bool>)
MAPJSON_BOTH(Map, std::map<const LibrarySecondarySkill*, bool>)
MAPJSON_BOTH(Map, std::map<const LibrarySpell*, bool>)
MAPJSON_READ(Map, std::map<const LibraryFaction*, int32_t>)
MAPJSON_READ(Map, std::map<const LibraryResource*, int32_t>)
MAPJSON_BOTH(KeyValueList, std::map<const LibraryArtifact*, int32_t>)
MAPJSON_BOTH(KeyValueList, std::map<ArtifactSlotType, const LibraryArtifact*>)

// Containers of scalars and structs.
MAPJSON_BOTH(Map, std::map<ScoreAttr, int64_t>)
MAPJSON_READ(Set, std::set<std::string>)
MAPJSON_BOTH(List, std::vector<uint8_t>)
MAPJSON_READ(List, std::vector<int32_t>)
MAPJSON_BOTH(List, std::vector<AdventureStack>)
MAPJSON_BOTH(List, std::vector<ArtifactFilter>)
MAPJSON_BOTH(List, std::vector<ZRDebugTile>)
MAPJSON_BOTH(List, std::vector<ZRHeroData>)
MAPJSON_BOTH(List, std::vector<ZRPos>)
MAPJSON_WRITE(List, std::vector<HeroSkill>) // the reader is the core library's
MAPJSON_BOTH(List, std::vector<RandomUnitGroup>)
MAPJSON_BOTH(List, std::vector<UnitWithCount>)
MAPJSON_WRITE(List, std::vector<MagicSchool>)
MAPJSON_WRITE(List, std::vector<ArtifactTag>)
MAPJSON_WRITE(List, std::vector<SpellTag>)
MAPJSON_WRITE(List, std::vector<ArtifactClass>)

// Lists of map objects and of the structs they hold.
MAPJSON_BOTH(List, std::vector<ZRResource>)
MAPJSON_BOTH(List, std::vector<ZRRandomResource>)
MAPJSON_BOTH(List, std::vector<ZRArtifact>)
MAPJSON_BOTH(List, std::vector<ZRRandomArtifact>)
MAPJSON_BOTH(List, std::vector<ZRMonster>)
MAPJSON_BOTH(List, std::vector<ZRDwelling>)
MAPJSON_BOTH(List, std::vector<ZRRandomDwelling>)
MAPJSON_BOTH(List, std::vector<ZRBank>)
MAPJSON_BOTH(List, std::vector<ZRObstacle>)
MAPJSON_BOTH(List, std::vector<ZRVisitable>)
MAPJSON_BOTH(List, std::vector<ZRControlledVisitable>)
MAPJSON_BOTH(List, std::vector<ZRMine>)
MAPJSON_BOTH(List, std::vector<ZRAbandonedMine>)
MAPJSON_BOTH(List, std::vector<ZRPandora>)
MAPJSON_BOTH(List, std::vector<ZRShrine>)
MAPJSON_BOTH(List, std::vector<ZRSkillHut>)
MAPJSON_BOTH(List, std::vector<ZRScholar>)
MAPJSON_BOTH(List, std::vector<ZRQuestHut>)
MAPJSON_BOTH(List, std::vector<ZRQuestGuard>)
MAPJSON_BOTH(List, std::vector<ZRLocalEvent>)
MAPJSON_BOTH(List, std::vector<ZRSign>)
MAPJSON_BOTH(List, std::vector<ZRGarison>)
MAPJSON_BOTH(List, std::vector<ZRHeroPlaceholder>)
MAPJSON_BOTH(List, std::vector<ZRGrail>)
MAPJSON_BOTH(List, std::vector<ZRUnknownObject>)
MAPJSON_BOTH(List, std::vector<ZRHero>)
MAPJSON_BOTH(List, std::vector<ZRTown>)
MAPJSON_BOTH(List, std::vector<ZRCustomHeroDataExt>)
MAPJSON_BOTH(List, std::vector<ZRQuestWithReward>)
MAPJSON_BOTH(List, std::vector<ZRTownEvent>)
MAPJSON_BOTH(List, std::vector<uint16_t>)
MAPJSON_BOTH(List, std::vector<ZRPlayer::HeroName>)
MAPJSON_BOTH(Map, std::map<const LibraryPlayer*, ZRPlayer>)

// Enums: every table is read, the names of the written members are written.
MAPJSON_READ(Enum, ZRPlayer::AiTactic)
MAPJSON_READ(Enum, ArtifactSlotType)
MAPJSON_READ(Enum, RiverType)
MAPJSON_READ(Enum, RoadType)
MAPJSON_READ(Enum, ZRRngHeroGeneration)
MAPJSON_READ(Enum, HeroPrimaryParamType)
MAPJSON_READ(Enum, MagicSchool)
MAPJSON_READ(Enum, MapFormat)
MAPJSON_READ(Enum, Reward::MovePointsMode)
MAPJSON_READ(Enum, ZRRngConnectionPath::Road)
MAPJSON_READ(Enum, ScoreAttr)
MAPJSON_READ(Enum, ZRMonster::SplitStackType)
MAPJSON_READ(Enum, ArtifactTag)
MAPJSON_READ(Enum, SpellTag)
MAPJSON_READ(Enum, ArtifactClass)
MAPJSON_READ(Enum, ZRLossCondition::Type)
MAPJSON_READ(Enum, ZRQuest::Type)
MAPJSON_READ(Enum, ZRRandomArtifact::Type)
MAPJSON_READ(Enum, ZRScholar::Type)
MAPJSON_READ(Enum, ZRVictoryCondition::Type)
MAPJSON_READ(Enum, ZRBank::UpgradedStack)
MAPJSON_READ(Enum, ZRMonster::UpgradedStack)
MAPJSON_READ(Enum, ZRScoreSettings::ObjectType)
MAPJSON_WRITE_ENUM(ZRPlayer::AiTactic)
MAPJSON_WRITE_ENUM(RiverType)
MAPJSON_WRITE_ENUM(RoadType)
MAPJSON_WRITE_ENUM(HeroPrimaryParamType)
MAPJSON_WRITE_ENUM(MapFormat)
MAPJSON_WRITE_ENUM(Reward::MovePointsMode)
MAPJSON_WRITE_ENUM(ZRMonster::SplitStackType)
MAPJSON_WRITE_ENUM(ZRLossCondition::Type)
MAPJSON_WRITE_ENUM(ZRQuest::Type)
MAPJSON_WRITE_ENUM(ZRRandomArtifact::Type)
MAPJSON_WRITE_ENUM(ZRScholar::Type)
MAPJSON_WRITE_ENUM(ZRVictoryCondition::Type)
MAPJSON_WRITE_ENUM(ZRBank::UpgradedStack)
MAPJSON_WRITE_ENUM(ZRMonster::UpgradedStack)

// Scalars.
MAPJSON_WRITE(Value, bool)
MAPJSON_WRITE(Value, uint8_t)
MAPJSON_WRITE(Value, uint16_t)
MAPJSON_WRITE(Value, int32_t)
MAPJSON_WRITE(Value, uint32_t)
MAPJSON_WRITE(Value, int64_t)
MAPJSON_WRITE(Value, std::string)
