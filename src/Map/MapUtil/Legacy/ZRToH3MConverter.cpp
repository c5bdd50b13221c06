/*
 * Turns a native map into the record of a legacy map and hands such a record to its binary writer.
 * The conversion runs in a fixed order: the format and version come first, as they settle the
 * features and through them the list lengths; tiles, players and teams follow; then the objects go
 * one by one to a shared placer, each with the source of its def; the def list is taken once they
 * are all placed. Database records become numbers through their legacy ids. Small helpers name an
 * object in errors, find its owner byte and choose its def, and a value that the checks refuse
 * ends the conversion with an exception.
 */
#include "Legacy/ZRToH3MConverter.hpp"

#include "Legacy/H3MDefRegistry.hpp"
#include "Legacy/LegacyValueConversion.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Zarovia {

using LegacyConversion::legacyIdByte;
using LegacyConversion::legacyIndex;
using LegacyConversion::requiredLegacyId;
using LegacyConversion::setAtLegacyId;

namespace {

// The label of an object in error texts, such as "Town at " and its position. eachObject makes it
// before the conversion of the object starts, so a failure anywhere in that conversion can be
// traced to a place on the map.
std::string describe(const char* kind, const ZRCommonObject& object)
{
    return std::string(kind) + " at " + object.m_pos.toPrintableString();
}

// The owner as the legacy map's single byte. The id is signed until the cast, so an id of -1
// becomes 255, the byte that a prison gets for having no owner.
uint8_t ownerByte(Core::LibraryPlayerConstPtr player, const std::string& what)
{
    return static_cast<uint8_t>(requiredLegacyId(player, what + ": the owner"));
}

// The owner byte of an object that may keep a legacy map's byte naming no player: that byte while
// the object has no owner.
uint8_t ownerByte(Core::LibraryPlayerConstPtr player, int32_t legacyOwner, const std::string& what)
{
    // The kept byte counts only where the player is null or has the legacy id 255. With a kept
    // byte of 9, an object without a player gives 9, while one that now belongs to the player of
    // id 2 gives 2. A negative legacyOwner means that no byte was kept.
    if (legacyOwner < 0 || (player && player->legacyId != 255))
        return ownerByte(player, what);
    // Checked before the cast, which would otherwise wrap silently: 256 would become 0, the byte
    // of another owner. The message leaves the object out because eachObject puts its label in
    // front.
    if (legacyOwner > 255)
        throw std::out_of_range("the legacy owner " + std::to_string(legacyOwner) + " does not fit the owner byte");
    return static_cast<uint8_t>(legacyOwner);
}

// Runs f on every object of the list; errors name the object.
template<class List, class F>
void eachObject(const char* kind, const List& list, F&& f)
{
    // The list is walked in its own order, and the first failure stops the conversion: the
    // exception leaves the loop, so later objects are not tried.
    for (const auto& object : list) {
        const std::string what = describe(kind, object);
        // The label is added in one place for every kind of object, so the callbacks can throw
        // short texts such as "no bank record".
        try {
            // The callback gets the label too, for the helpers that want to name the object in a
            // message of their own.
            f(object, what);
        } catch (const std::out_of_range& e) {
            // out_of_range is caught first because it is itself a std::exception: in the other
            // order it would reach callers as a runtime_error. Any other exception type is turned
            // into runtime_error, with its text kept.
            throw std::out_of_range(what + ": " + e.what());
        } catch (const std::exception& e) {
            throw std::runtime_error(what + ": " + e.what());
        }
    }
}

// The def of an object that has a database record: the object's own m_defIndex picks one among the
// mappings of the record. Callers test the record for null before they reach into its mappings.
ObjectDefSource recordDefs(const Core::ObjectDefMappings& mappings, const ZRCommonObject& object)
{
    return ObjectDefSource::ofDef(mappings.get(object.m_defIndex));
}

// The def of a unit for the default index, whatever index the object carries. Monsters of a fixed
// kind and opened Pandora boxes use it; a null unit is refused here since the callers pass theirs
// on unchecked.
ObjectDefSource defaultDef(Core::LibraryUnitConstPtr unit, const std::string& what)
{
    if (!unit)
        throw std::runtime_error(what + " has no unit record");
    return ObjectDefSource::ofDef(unit->objectDefs.get({}));
}

// The def of a visitable object: through its record where it has one, otherwise the def fixed on
// the object itself. Many kinds below share it, from mines without an owner to garrisons, so a
// change here reaches all of them.
ObjectDefSource visitableSource(const ZRCommonVisitable& object)
{
    if (object.m_visitableId)
        return recordDefs(object.m_visitableId->objectDefs, object);
    return ObjectDefSource::ofDef(object.m_fixedDef);
}

// Whether a record is off on this map. An entry in the map's own list decides in either direction,
// so a stored false enables a record that is off by default. The record must not be null, as its
// flags are read when there is no entry.
template<class T>
bool isDisabled(const ZRDisabledMap<T>& map, bool waterMap, const T* record)
{
    if (auto it = map.m_data.find(record); it != map.m_data.end())
        return it->second;
    // Without an entry the record's default holds, for land content on every map and for water
    // content on water maps.
    if (waterMap || !record->isWaterContent)
        return !record->isEnabledByDefault;
    // What is left is water content on a map without water: it is disabled even if the record is
    // enabled by default.
    return true;
}

}

// A null database is refused at construction, so convertMap can use the pointer without testing
// it. The converter does not copy the database, which therefore has to outlive it.
ZRToH3MConverter::ZRToH3MConverter(const Core::IGameDatabase* database)
    : m_database(database)
{
    if (!database)
        throw std::runtime_error("The legacy map conversion needs a game database");
}

// Fills dest from src. Steps rely on earlier ones: lists are sized before flags are set in them by
// id, and players exist before towns and heroes mark their owners. There is no rollback: after an
// exception dest holds whatever was converted up to then and should be thrown away.
void ZRToH3MConverter::convertMap(const ZRMap& src, H3MMap& dest) const
{
    // Starts from an empty record because rumors, heroes, events and other lists are appended to
    // below: a dest used before would keep its old entries in front of the new ones.
    dest              = H3MMap();
    dest.m_mapName    = src.m_name;
    dest.m_mapDescr   = src.m_descr;
    dest.m_codePage   = legacyCodePage(src.m_legacyCodePage);
    dest.m_difficulty = src.m_difficulty;

    // Tile map.
    const ZRTileMap& tileMap = src.m_tileMap;
    // The legacy record has one m_size for both directions, so the map must be square; the zero
    // test also keeps the size from becoming a huge number in the unsigned cast below.
    if (!(tileMap.m_width == tileMap.m_height && tileMap.m_width > 0))
        throw std::runtime_error(
            "src.m_tileMap.m_width == src.m_tileMap.m_height && src.m_tileMap.m_width > 0 - violated, invalid ZR map provided.");
    // The legacy record keeps the levels as one yes-or-no flag, m_hasUnderground, so a third level
    // has no place in it.
    if (tileMap.m_depth < 1 || tileMap.m_depth > 2)
        throw std::runtime_error(
            "The native map has " + std::to_string(tileMap.m_depth) + " levels; the legacy map holds one or two");
    const size_t size = static_cast<size_t>(tileMap.m_width);
    // The tile loop visits every position of the map, so the list must hold exactly that many
    // tiles: a size of 36 with two levels needs 36 * 36 * 2 = 2592. A shorter list would be read
    // past its end.
    if (tileMap.m_tiles.size() != size * size * static_cast<size_t>(tileMap.m_depth))
        throw std::runtime_error("The native tile list holds " + std::to_string(tileMap.m_tiles.size())
            + " tiles, the map size needs " + std::to_string(size * size * static_cast<size_t>(tileMap.m_depth)));
    // The format is set ahead of updateFeatures, which takes no arguments and so has to find the
    // format and the version in dest.
    dest.m_format                 = src.m_format;
    dest.m_anyPlayers             = src.m_anyPlayers;
    dest.m_tiles.m_size           = tileMap.m_width;
    dest.m_tiles.m_hasUnderground = tileMap.m_depth > 1;
    // Sized in full here, since the tile loop writes by computed index and does not append.
    dest.m_tiles.m_tiles.resize(size * size * static_cast<size_t>(tileMap.m_depth));

    // Version, features and list sizes.
    const ZRMap::Config& config = src.m_config;
    dest.m_hotaVer.m_ver1       = static_cast<uint32_t>(config.m_hotaVersion.m_ver1);
    dest.m_hotaVer.m_ver2       = static_cast<uint16_t>(config.m_hotaVersion.m_ver2);
    dest.m_hotaVer.m_ver3       = static_cast<uint32_t>(config.m_hotaVersion.m_ver3);
    // Needs the format and the three version numbers set above. The features it settles decide
    // which lists exist and how long they are, so a version changed after this call would leave
    // them out of step.
    dest.updateFeatures();
    // Comes after updateFeatures and before the explicit resizes below, which replace the lengths
    // it gives where the legacy map stored its own.
    dest.prepareArrays();
    // A reference into dest, read until the end of the conversion: dest must not be reset or have
    // its features replaced from here on.
    const MapFormatFeatures& features = *dest.m_features;
    // The lengths of the legacy map this one was read from, where its layout stores them; the
    // flags of its entries without a record are checked to fit before anything is sized.
    using LegacyConversion::legacyListLength;
    using LegacyConversion::recordedIds;
    // One flag per legacy id, telling whether the database has a record for it. The same four
    // lists serve twice: for the length checks here and for applyUnrecordedFlags once the disabled
    // records are cleared, so both go by the same set of ids.
    const std::vector<bool> recordedHeroes    = recordedIds(m_database->heroes()->legacyOrderedRecords());
    const std::vector<bool> recordedArtifacts = recordedIds(m_database->artifacts()->legacyOrderedRecords());
    const std::vector<bool> recordedSpells    = recordedIds(m_database->spells()->legacyOrderedRecords());
    const std::vector<bool> recordedSkills    = recordedIds(m_database->secSkills()->legacyOrderedRecords());
    // The length comes from the count the map kept, whether this format stores a count, and the
    // features' own count; the flags of ids without a record are passed along so that they can be
    // checked against it.
    dest.m_allowedHeroes.resize(legacyListLength(config.m_allowedHeroesCount, features.m_allowedHeroesSized,
        features.m_heroesCount, config.m_allowedHeroesUnrecorded, recordedHeroes, "allowedHeroes"));
    if (features.m_allowedArtifacts)
        dest.m_allowedArtifacts.resize(legacyListLength(config.m_allowedArtifactsCount, features.m_allowedArtifactsSized,
            features.m_artifactsCount, config.m_allowedArtifactsUnrecorded, recordedArtifacts, "allowedArtifacts"));
    // The returned length is dropped on purpose: no count is kept for spells, hence -1 and false,
    // and the call is made for its check of the flags of unrecorded spells. The secondary skills
    // below are handled alike.
    if (features.m_allowedSpells)
        legacyListLength(-1, false, features.m_spellsCount, config.m_allowedSpellsUnrecorded, recordedSpells, "allowedSpells");
    if (features.m_allowedSecSkills)
        legacyListLength(
            -1, false, features.m_secondarySkillsCount, config.m_allowedSkillsUnrecorded, recordedSkills, "allowedSkills");
    if (features.m_customHeroData) {
        // A hero's settings are converted from an entry that names a database record, so a '1' for
        // a hero without one would enable settings whose contents are nowhere in the map. The
        // allowed lists differ: there the flag is all there is.
        if (config.m_heroSettingsUnrecorded.find('1') != std::string::npos)
            throw std::runtime_error("The map's heroSettingsUnrecorded enables hero settings without a database record");
        dest.m_customHeroData.resize(legacyListLength(config.m_heroSettingsCount, features.m_customHeroDataSized,
            features.m_heroesCount, config.m_heroSettingsUnrecorded, recordedHeroes, "heroSettings"));
        // The extension entries run parallel to the hero settings, one for each. Their number is
        // the limit that the map's own extension entries are checked against near the end.
        if (features.m_customHeroDataSized)
            dest.m_customHeroDataExt.resize(dest.m_customHeroData.size());
    }

    dest.m_hotaVer.m_allowSpecialWeeks   = config.m_allowSpecialWeeks ? 1 : 0;
    // Without a round limit the "none" value is written, whatever number m_roundLimit still holds.
    dest.m_hotaVer.m_roundLimit          = config.m_hasRoundLimit ? static_cast<uint32_t>(config.m_roundLimit) : s_h3mNone;
    dest.m_levelLimit                    = static_cast<uint8_t>(config.m_levelLimit);
    dest.m_hotaVer.m_unknown1            = static_cast<uint32_t>(config.m_unknown1);
    dest.m_hotaVer.m_unknown3            = static_cast<uint32_t>(config.m_unknown3);
    dest.m_hotaVer.m_unknown4            = static_cast<uint32_t>(config.m_unknown4);
    dest.m_hotaVer.m_allowedDifficulties = config.m_allowedDifficulties;

    // Conditions.
    {
        const ZRVictoryCondition& vc  = src.m_victoryCondition;
        H3MVictoryCondition&      out = dest.m_victoryCondition;
        // The type is carried over by its number, so the native and the legacy enum must keep the
        // same values. The loss condition and the players' AI tactic rely on the same.
        out.m_type                    = static_cast<H3MVictoryCondition::Type>(vc.m_type);
        out.m_allowNormalVictory      = vc.m_allowNormalVictory;
        out.m_appliesToAI             = vc.m_appliesToAI;
        // Where the condition names no artifact, creature or resource a 0 is written. The number
        // alone does not tell this from a record whose legacy id is 0, so the field has meaning
        // only together with the condition's type.
        out.m_artID                   = vc.m_artID ? legacyArtifactId(vc.m_artID) : 0;
        out.m_creatureID              = vc.m_creature.id ? static_cast<uint32_t>(vc.m_creature.id->legacyId) : 0;
        out.m_creatureCount           = static_cast<uint32_t>(vc.m_creature.n);
        out.m_resourceID              = vc.m_resourceID ? static_cast<uint8_t>(vc.m_resourceID->legacyId) : 0;
        out.m_resourceAmount          = static_cast<uint32_t>(vc.m_resourceAmount);
        // Each coordinate is cut to one byte, so a position of -1 comes out as 255. The loss
        // condition's position is written the same way.
        out.m_pos = {static_cast<uint8_t>(vc.m_pos.m_x), static_cast<uint8_t>(vc.m_pos.m_y), static_cast<uint8_t>(vc.m_pos.m_z)};
        out.m_hallLevel             = vc.m_hallLevel;
        out.m_castleLevel           = vc.m_castleLevel;
        out.m_days                  = static_cast<uint32_t>(vc.m_days);
        const ZRLossCondition& lc   = src.m_lossCondition;
        dest.m_lossCondition.m_type = static_cast<H3MLossCondition::Type>(lc.m_type);
        dest.m_lossCondition.m_days = lc.m_days;
        dest.m_lossCondition.m_pos  = {
             static_cast<uint8_t>(lc.m_pos.m_x), static_cast<uint8_t>(lc.m_pos.m_y), static_cast<uint8_t>(lc.m_pos.m_z)};
    }

    for (const ZRRumor& rumor : src.m_rumors)
        dest.m_rumors.push_back({rumor.m_name, rumor.m_text});

    // Tiles.
    for (int32_t z = 0; z < tileMap.m_depth; ++z) {
        for (int32_t y = 0; y < tileMap.m_height; ++y) {
            for (int32_t x = 0; x < tileMap.m_width; ++x) {
                const ZRTileMap::Tile& tile = tileMap.get(x, y, z);
                // Tiles lie row by row and then level by level. With a size of 36, the tile x 5, y
                // 2 on the second level is at 5 + 36 * (2 + 1 * 36) = 1373.
                H3MTile&               out  = dest.m_tiles.m_tiles[size_t(x) + size * (size_t(y) + size_t(z) * size)];
                // Tiles are not converted under eachObject, so the position is put into the label
                // here; otherwise an error about a terrain would not say which tile has it.
                out.m_terType =
                    static_cast<uint8_t>(requiredLegacyId(tile.m_terrain, "Tile " + ZRPos(x, y, z).toPrintableString()));
                out.m_terView       = tile.m_terrainView.m_view;
                // The native "invalid" river means that there is none and is written as 0; other
                // types go by their enum number. Roads follow the same rule.
                out.m_riverType     = tile.m_riverType == RiverType::Invalid ? 0 : static_cast<uint8_t>(tile.m_riverType);
                out.m_riverDir      = tile.m_riverView.m_view;
                out.m_roadType      = tile.m_roadType == RoadType::Invalid ? 0 : static_cast<uint8_t>(tile.m_roadType);
                out.m_roadDir       = tile.m_roadView.m_view;
                out.m_flipHor       = tile.m_terrainView.m_flipHor;
                out.m_flipVert      = tile.m_terrainView.m_flipVert;
                out.m_riverFlipHor  = tile.m_riverView.m_flipHor;
                out.m_riverFlipVert = tile.m_riverView.m_flipVert;
                out.m_roadFlipHor   = tile.m_roadView.m_flipHor;
                out.m_roadFlipVert  = tile.m_roadView.m_flipVert;
                out.m_coastal       = tile.m_coastal;
            }
        }
    }

    // Players and teams.
    const bool teamsInUse =
        std::any_of(src.m_players.begin(), src.m_players.end(), [](const auto& entry) { return entry.second.m_team >= 0; });
    // Starts at 0, so the count made from it is at least 1 once teams are in use, even if all
    // players end up in team 0.
    int32_t maxTeam = 0;
    for (const auto& [record, player] : src.m_players) {
        // The slot follows the player's legacy id and not the order of the map's list. Slots of
        // players that the map does not list keep the defaults of the empty record.
        H3MPlayerInfo& out             = dest.m_players[legacyIndex(record, dest.m_players.size(), "the players")];
        out.m_canHumanPlay             = player.m_humanPossible;
        out.m_canComputerPlay          = player.m_aiPossible;
        out.m_aiTactic                 = static_cast<H3MPlayerInfo::AiTactic>(player.m_aiTactic);
        out.m_isFactionRandom          = player.m_isFactionRandom ? 1 : 0;
        out.m_hasRandomHero            = player.m_hasRandomHero;
        out.m_generateHeroAtMainTown   = player.m_generateHeroAtMainTown;
        out.m_generatedHeroTownFaction = player.m_generatedHeroTownFaction;
        out.m_mainCustomHeroPortrait   = player.m_mainCustomHeroPortrait;
        out.m_mainCustomHeroName       = player.m_mainCustomHeroName;
        out.m_unused1                  = player.m_unused1;
        out.m_placeholder              = player.m_placeholder;
        // One flag per faction the format knows, all 0 at first; it has to be sized before
        // setAtLegacyId writes to it by id. A negative count is taken as 0, since the unsigned
        // cast would make it enormous.
        out.m_allowedFactionsBitmask.resize(static_cast<size_t>(std::max(features.m_factionsCount, 0)));
        for (Core::LibraryFactionConstPtr faction : player.m_startingFactions) {
            if (!faction)
                throw std::runtime_error("faction != nullptr - violated, invalid ZR map provided.");
            setAtLegacyId(out.m_allowedFactionsBitmask, faction, uint8_t(1), "the allowed factions of '" + record->id + "'");
        }
        // These names keep the order of the player's list, and each needs a hero record, as the
        // legacy entry is a hero number and a name.
        for (const ZRPlayer::HeroName& name : player.m_heroesNames)
            out.m_heroesNames.push_back(
                {static_cast<uint8_t>(requiredLegacyId(name.m_hero, "A hero name of '" + record->id + "'")), name.m_name});
        // Teams are written when at least one player has one. Players without a team then join
        // team 0: the teams -1, 0 and 2 become 0, 0 and 2, with maxTeam 2.
        if (teamsInUse) {
            const int32_t team = std::max(player.m_team, 0);
            out.m_team         = static_cast<uint8_t>(team);
            maxTeam            = std::max(maxTeam, team);
        }
    }
    if (teamsInUse) {
        // The count is the highest team number plus one and not the number of different teams:
        // with only teams 0 and 2 in use it is 3, so that team 2 is still within it.
        dest.m_teamCount = static_cast<uint8_t>(maxTeam + 1);
        // A player the map does not list is in team 0 like one without a team, never outside the count.
        for (H3MPlayerInfo& out : dest.m_players)
            if (out.m_team == 255)
                out.m_team = 0;
    }
    // The trailer as the legacy map held it.
    if (config.m_missingTrailerBytes < 0 || config.m_missingTrailerBytes > 124
        || (!config.m_trailer.empty() && config.m_trailer.size() != size_t(124 - config.m_missingTrailerBytes)))
        throw std::runtime_error("The map's trailer holds " + std::to_string(config.m_trailer.size()) + " bytes and lacks "
            + std::to_string(config.m_missingTrailerBytes) + " of the 124");
    // By now the bytes held and the bytes missing are known to add up to 124: with 24 missing, a
    // trailer has to hold 100. An empty trailer passes with any missing count from 0 to 124.
    dest.m_missingTrailerBytes = config.m_missingTrailerBytes;
    dest.m_trailer             = config.m_trailer;
    // The count the legacy map stored where its teams give another.
    if (config.m_teamCount != -1) {
        // The value -1 stands for "nothing kept" and has been ruled out already, so other negative
        // numbers are errors, as are those that do not fit the byte.
        if (config.m_teamCount < 0 || config.m_teamCount > 255)
            throw std::runtime_error(
                "The map's teamCount is " + std::to_string(config.m_teamCount) + ", the legacy map stores 0 to 255");
        // Comes after the count worked out from the teams so that the kept one replaces it. The
        // players' own team numbers stay as they were set.
        dest.m_teamCount = static_cast<uint8_t>(config.m_teamCount);
    }

    // One registry and one placer serve all the objects, so that def numbers count through a
    // single list. The map's own defs go in before anything is placed; the placer is given the
    // addresses of dest and of the registry, so both have to stay where they are until the last
    // object.
    ObjectDefRegistry registry(m_database);
    registry.initFromMapDefs(src.m_objectDefs);
    ObjectPlacer placer(&dest, &registry);

    // Whether an object stands on a water tile, which changes the def of heroes and Pandora boxes.
    // It throws for a position outside the map, and eachObject adds the object's label to that.
    auto onWater = [&tileMap](const ZRCommonObject& object) {
        const ZRPos& pos = object.m_pos;
        // inBounds is given x and y alone, so the level is tested here as well. This has to
        // precede tileMap.get, which is called with the position as it is.
        if (!tileMap.inBounds(pos.m_x, pos.m_y) || pos.m_z < 0 || pos.m_z >= tileMap.m_depth)
            throw std::out_of_range("the position is outside the map");
        const Core::LibraryTerrainConstPtr terrain = tileMap.get(pos).m_terrain;
        // A tile without a terrain record counts as land.
        return terrain && terrain->id == "sod.terrain.water";
    };
    // Gives an army the number of slots the format has, before convertSquad or a message
    // conversion fills it. A negative count is taken as 0.
    auto armySized = [&features](H3MStackSet& army) {
        army.m_stacks.resize(static_cast<size_t>(std::max(features.m_armySlotsCount, 0)));
    };
    // For records whose message is not sized by prepareArrays: resources and artifacts. Pandora
    // boxes and local events call prepareArrays and then convertMessageWithBattle directly.
    auto messageOf = [&](const ZRMessageWithBattle& message, H3MMessage& out) {
        armySized(out.m_guards.m_creatures);
        convertMessageWithBattle(message, out);
    };

    // Towns.
    eachObject("Town", src.m_towns, [&](const ZRTown& town, const std::string& what) {
        // Kept signed because a neutral owner has to be told from a player: the test for the main
        // town needs the negative id, which the owner byte below turns into 255 when it is -1.
        const int32_t playerId = requiredLegacyId(town.m_player, what + ": the owner");
        // Only a player of the map has a main town; a neutral town marked main is a plain town.
        if (town.m_isMain && playerId >= 0 && size_t(playerId) < dest.m_players.size()) {
            H3MPlayerInfo& player  = dest.m_players[legacyIndex(town.m_player, dest.m_players.size(), "the players")];
            // Marks the town in its owner's slot. If a player has several towns marked main, the
            // last in the list sets the position.
            player.m_hasMainTown   = true;
            // The player's entry stores the main town two columns to the left of the town's own
            // position: a town at x 10 is recorded at 8. The town object itself is placed at its
            // position unchanged.
            player.m_posOfMainTown = {static_cast<uint8_t>(town.m_pos.m_x - 2), static_cast<uint8_t>(town.m_pos.m_y),
                static_cast<uint8_t>(town.m_pos.m_z)};
        }
        auto record                  = std::make_unique<MapTown>();
        record->m_playerOwner        = static_cast<uint8_t>(playerId);
        record->m_hasFort            = town.m_hasFort;
        record->m_questIdentifier    = town.m_questIdentifier;
        record->m_spellResearch      = town.m_spellResearch;
        record->m_hasCustomBuildings = town.m_hasCustomBuildings;
        record->m_hasGarison         = town.m_hasGarison;
        record->m_hasName            = town.m_hasName;
        record->m_name               = town.m_name;
        record->m_alignment          = static_cast<uint8_t>(town.m_alignment);
        record->m_formation          = town.m_groupedFormation ? 1 : 0;
        record->m_obligatorySpells   = town.m_obligatorySpells;
        record->m_possibleSpells     = town.m_possibleSpells;
        // Sizes the record's lists for this format, so it has to come before any building is
        // flagged by its id.
        record->prepareArrays(features);
        if (town.m_hasCustomBuildings) {
            // Built and forbidden buildings are flagged only for a town with custom buildings;
            // without them both lists stay as prepareArrays left them, even if the native town
            // lists some.
            for (Core::LibraryBuildingConstPtr building : town.m_buildings)
                setAtLegacyId(record->m_builtBuildings, building, uint8_t(1), "the built buildings");
            for (Core::LibraryBuildingConstPtr building : town.m_forbiddenBuildings)
                setAtLegacyId(record->m_forbiddenBuildings, building, uint8_t(1), "the forbidden buildings");
        }
        record->m_somethingBuildingRelated = town.m_somethingBuildingRelated;
        // The resources go through a conversion, while the event's buildings and creature amounts
        // are copied as they stand: the native event already keeps them in the legacy form, not as
        // database records.
        for (const ZRTownEvent& event : town.m_events) {
            H3MTownEvent out;
            out.m_name                         = event.m_name;
            out.m_message                      = event.m_message;
            out.m_resourceSet.m_resourceAmount = convertResourceSet(event.m_resources);
            out.m_players                      = event.m_players;
            out.m_humanAffected                = event.m_humanAffected;
            out.m_computerAffected             = event.m_computerAffected;
            out.m_firstOccurence               = event.m_firstOccurence;
            out.m_nextOccurence                = event.m_nextOccurence;
            out.m_buildings                    = event.m_buildings;
            out.m_creaturesAmounts             = event.m_creaturesAmounts;
            out.m_unknown1                     = event.m_unknown1;
            out.m_unknown2                     = event.m_unknown2;
            out.m_unknown3                     = event.m_unknown3;
            out.m_unknown4                     = static_cast<uint16_t>(event.m_unknown4);
            record->m_events.push_back(std::move(out));
        }
        // The garrison is converted only when the flag says there is one, so stacks left in a town
        // without the flag are not written.
        if (town.m_hasGarison)
            convertSquad(town.m_garison, record->m_garison);
        ObjectDefSource source;
        // A random town takes the def it was given, and a town of a known faction takes one from
        // the faction's mappings by its def index. With neither, the source goes to the placer
        // empty.
        if (town.m_randomTown)
            source = ObjectDefSource::ofDef(town.m_randomId);
        else if (town.m_factionId)
            source = recordDefs(town.m_factionId->objectDefs, town);
        // The record is handed over here, so nothing may use it after the call. This holds for
        // each kind of object below.
        placer.place(town, std::move(record), source, false);
    });

    // Wandering heroes.
    eachObject("Hero", src.m_wanderingHeroes, [&](const ZRHero& hero, const std::string& what) {
        const Core::LibraryHeroConstPtr heroRecord = hero.m_data.m_army.hero.library;
        auto                            record     = std::make_unique<MapHero>();
        // Set before the owner is dealt with, because a main hero copies this number into the
        // player's entry.
        record->m_subID                            = legacyIdByte(heroRecord, "The hero");
        record->m_questIdentifier                  = hero.m_questIdentifier;
        record->m_unknown1                         = static_cast<uint16_t>(hero.m_unknown1);
        record->m_unknown2                         = hero.m_unknown2;
        record->m_formation                        = hero.m_groupedFormation ? 1 : 0;
        record->m_patrolRadius                     = static_cast<uint8_t>(hero.m_patrolRadius);
        // A prison has no owner: its byte is 255, and the hero in it does not become a player's
        // main hero, even if it is marked so.
        if (hero.m_isPrison) {
            record->m_playerOwner = 255;
        } else {
            record->m_playerOwner = ownerByte(hero.m_player, what);
            if (hero.m_isMain)
                dest.m_players[legacyIndex(hero.m_player, dest.m_players.size(), "the players")].m_mainCustomHeroId =
                    record->m_subID;
        }
        // The hero's lists need their sizes before convertHeroData fills them.
        record->prepareArrays(features);
        convertHeroData(hero.m_data, *record, features);
        // A hero of a legacy map keeps the map's own def, which the content may lack (a hero of a
        // class without a boat sprite on a boat).
        ObjectDefSource source;
        // A negative forcedIndex means that the hero has no def of its own kept; its def name then
        // depends on whether it stands on water. The tile is looked up at the hero's real
        // position, before the shift by a column below.
        if (hero.m_defIndex.forcedIndex < 0)
            source = ObjectDefSource::ofName(hero.getDefId(onWater(hero)));
        // A prison is placed where it stands, without the shift that wandering heroes get.
        if (hero.m_isPrison) {
            placer.place(hero, std::move(record), source, true);
        } else {
            // The format stores a hero one column right of where it stands.
            ZRCommonObject stored = hero;
            // The shift is made on a copy, as the source map is const: a hero at x 7 is stored at
            // 8. The copy holds just the common part of the hero, which is all that place needs;
            // the hero's own data is in the record by now.
            stored.m_pos.m_x += 1;
            placer.place(stored, std::move(record), source, false);
        }
    });

    // Allowed lists, placeholder and disposed heroes.
    std::fill(dest.m_allowedHeroes.begin(), dest.m_allowedHeroes.end(), uint8_t(1));
    // The allowed lists are made in three steps: everything is allowed, the disabled records are
    // cleared, and the flags of ids without a record are applied. Filling later would wipe out the
    // other two; an id that neither of them touches stays allowed.
    std::fill(dest.m_allowedArtifacts.begin(), dest.m_allowedArtifacts.end(), uint8_t(1));
    std::fill(dest.m_allowedSpells.begin(), dest.m_allowedSpells.end(), uint8_t(1));
    std::fill(dest.m_allowedSecSkills.begin(), dest.m_allowedSecSkills.end(), uint8_t(1));
    for (Core::LibraryHeroConstPtr hero : src.m_placeholderHeroes)
        dest.m_placeholderHeroes.push_back(static_cast<uint8_t>(requiredLegacyId(hero, "A placeholder hero")));
    for (const ZRDisposedHero& hero : src.m_disposedHeroes) {
        H3MDisposedHero out;
        out.m_heroId   = static_cast<uint8_t>(requiredLegacyId(hero.m_heroId, "A disposed hero"));
        // The portrait is cut to a byte, so a value of -1 is written as 255.
        out.m_portrait = static_cast<uint8_t>(hero.m_portrait);
        out.m_name     = hero.m_name;
        // One flag per player of the format, sized before the players are flagged by their ids.
        out.m_players.resize(static_cast<size_t>(std::max(features.m_playersCount, 0)));
        for (Core::LibraryPlayerConstPtr player : hero.m_players)
            setAtLegacyId(out.m_players, player, uint8_t(1), "the disposed hero's players");
        dest.m_disposedHeroes.push_back(std::move(out));
    }

    // Disabled records.
    auto clearDisabled = [&src](const auto* container, const auto& disabled, std::vector<uint8_t>& allowed) {
        // Walks the database and not the map's disabled list, because records that the map does
        // not mention can be off too, by default or as water content.
        for (const auto* record : container->records()) {
            // Records without a legacy id, or with one beyond the list, are passed over without an
            // error, as the format has no flag for them: in a list of 144 entries the id 150 is
            // ignored. An empty list, of a format that lacks it, is left empty.
            if (record->legacyId >= 0 && static_cast<size_t>(record->legacyId) < allowed.size()
                && isDisabled(disabled, src.m_isWaterMap, record))
                allowed[static_cast<size_t>(record->legacyId)] = 0;
        }
    };
    clearDisabled(m_database->heroes(), src.m_disabledHeroes, dest.m_allowedHeroes);
    clearDisabled(m_database->artifacts(), src.m_disabledArtifacts, dest.m_allowedArtifacts);
    clearDisabled(m_database->spells(), src.m_disabledSpells, dest.m_allowedSpells);
    clearDisabled(m_database->secSkills(), src.m_disabledSkills, dest.m_allowedSecSkills);
    using LegacyConversion::applyUnrecordedFlags;
    // The steps above reach ids through database records, so ids without a record get their flags
    // from the strings that the map kept. The same recorded lists were used to check those strings
    // before the lists were sized.
    applyUnrecordedFlags(dest.m_allowedHeroes, config.m_allowedHeroesUnrecorded, recordedHeroes);
    applyUnrecordedFlags(dest.m_allowedArtifacts, config.m_allowedArtifactsUnrecorded, recordedArtifacts);
    applyUnrecordedFlags(dest.m_allowedSpells, config.m_allowedSpellsUnrecorded, recordedSpells);
    applyUnrecordedFlags(dest.m_allowedSecSkills, config.m_allowedSkillsUnrecorded, recordedSkills);

    // Custom heroes.
    for (const ZRHeroData& data : src.m_customHeroes) {
        const Core::LibraryHeroConstPtr hero = data.m_army.hero.library;
        // The entry is found by the hero's legacy id, within the length settled at the start.
        // Heroes that the map has no settings for keep entries that are not enabled here.
        H3MCustomHeroData& out = dest.m_customHeroData[legacyIndex(hero, dest.m_customHeroData.size(), "the hero settings")];
        // Sizes the lists of this one entry, which convertHeroData then fills; the entries of
        // other heroes are left alone.
        out.prepareArrays(features);
        out.m_enabled = 1;
        convertHeroData(data, out);
    }

    // Every other object, kind by kind.
    const ZRMap::Objects& objects = src.m_objects;
    eachObject("Resource", objects.m_resources, [&](const ZRResource& object, const std::string& what) {
        if (!object.m_id)
            throw std::runtime_error("no resource record");
        // Also guards the division below, where a pile size of 0 would be undefined.
        if (object.m_id->pileSize <= 0)
            throw std::runtime_error(
                "resource '" + object.m_id->id + "' has the pile size " + std::to_string(object.m_id->pileSize));
        auto record      = std::make_unique<MapResource>();
        // The native amount counts single units and the legacy one piles: 1500 at a pile size of
        // 100 is written as 15. The division drops a remainder, so 1550 gives 15 too.
        record->m_amount = object.m_amount / static_cast<uint32_t>(object.m_id->pileSize);
        messageOf(object.m_messageWithBattle, record->m_message);
        placer.place(object, std::move(record), recordDefs(object.m_id->objectDefs, object), false);
    });
    eachObject("Random resource", objects.m_resourcesRandom, [&](const ZRRandomResource& object, const std::string& what) {
        auto record      = std::make_unique<MapResource>();
        // Written undivided, unlike a known resource: without a resource record there is no pile
        // size to divide by.
        record->m_amount = object.m_amount;
        messageOf(object.m_messageWithBattle, record->m_message);
        placer.place(object, std::move(record), ObjectDefSource::ofName("avtrndm0"), false);
    });
    eachObject("Artifact", objects.m_artifacts, [&](const ZRArtifact& object, const std::string& what) {
        if (!object.m_id)
            throw std::runtime_error("no artifact record");
        auto record = std::make_unique<MapArtifact>();
        // An artifact record that carries a spell is a scroll: the legacy map stores the spell's
        // number beside the object, while the def still comes from the artifact's own mappings.
        if (object.m_id->scrollSpell) {
            record->m_spellId = static_cast<uint32_t>(object.m_id->scrollSpell->legacyId);
            record->m_isSpell = true;
        }
        messageOf(object.m_messageWithBattle, record->m_message);
        record->m_pickupCondition1 = object.m_pickupCondition1;
        record->m_pickupCondition2 = object.m_pickupCondition2;
        placer.place(object, std::move(record), recordDefs(object.m_id->objectDefs, object), false);
    });
    eachObject("Random artifact", objects.m_artifactsRandom, [&](const ZRRandomArtifact& object, const std::string& what) {
        static const char* const names[] = {"avarand", "avarnd1", "avarnd2", "avarnd3", "avarnd4"};
        const int32_t            type    = static_cast<int32_t>(object.m_type);
        // The types start at 1 and the names at index 0, so type 1 takes "avarand" and type 3
        // takes "avarnd2". The test has to come before the lookup, which would read outside the
        // array for any other type.
        if (type < 1 || type > 5)
            throw std::runtime_error("random artifact type " + std::to_string(type) + " has no object def");
        auto record = std::make_unique<MapArtifact>();
        messageOf(object.m_messageWithBattle, record->m_message);
        record->m_pickupCondition1 = object.m_pickupCondition1;
        record->m_pickupCondition2 = object.m_pickupCondition2;
        placer.place(object, std::move(record), ObjectDefSource::ofName(names[type - 1]), false);
    });
    eachObject("Monster", objects.m_monsters, [&](const ZRMonster& object, const std::string& what) {
        auto record = std::make_unique<MapMonster>();
        // Comes first so that the fields set below are not laid out again after they have been
        // filled.
        record->prepareArrays(features);
        record->m_count           = static_cast<uint16_t>(object.m_count);
        record->m_questIdentifier = object.m_questIdentifier;
        // The native map holds the aggression as a range, the legacy one as an appeal number. The
        // ranges map as 0-0 to 0, 1-7 to 1, 1-10 to 2, 4-10 to 3 and 10-10 to 4; any other single
        // value becomes appeal 5 with that value beside it, so 6-6 gives 5 and 6. A range such as
        // 5-9 has no number and is refused.
        const int32_t lo = object.m_aggressionMin, hi = object.m_aggressionMax;
        // A kept exact aggression that the range still names is the exact appeal it came from.
        const uint32_t kept = object.m_aggressionExact;
        // The first test must stay first: 10-10 alone means appeal 4, but with a kept exact value
        // of 10 it came from appeal 5 and goes back to it. A kept value that no longer matches the
        // range is passed over, so 6-6 with 3 kept gives 5 and 6.
        if (kept != s_h3mNone && lo == hi && static_cast<int64_t>(kept) == lo)
            record->m_joinAppeal = 5, record->m_aggressionExact = kept;
        else if (lo == 0 && hi == 0)
            record->m_joinAppeal = 0;
        else if (lo == 10 && hi == 10)
            record->m_joinAppeal = 4;
        else if (lo == hi)
            record->m_joinAppeal = 5, record->m_aggressionExact = static_cast<uint32_t>(lo);
        else if (lo == 1 && hi == 7)
            record->m_joinAppeal = 1;
        else if (lo == 1 && hi == 10)
            record->m_joinAppeal = 2;
        else if (lo == 4 && hi == 10)
            record->m_joinAppeal = 3;
        else
            throw std::runtime_error("unsupported monster appeal");
        // The other appeals do not use the exact value, but the field is still written: the kept
        // number goes back, as with 3 kept beside the range 1-7, which gives appeal 1 and the
        // field 3.
        if (record->m_joinAppeal != 5)
            record->m_aggressionExact = kept;
        record->m_joinOnlyForMoney = object.m_joinOnlyForMoney;
        record->m_joinPercent      = static_cast<uint32_t>(object.m_joinPercent);
        record->m_neverFlees       = object.m_neverFlees;
        record->m_notGrowingTeam   = object.m_notGrowingTeam;
        // Any state other than No and Yes leaves the field at the record's default.
        if (object.m_upgradedStack == ZRMonster::UpgradedStack::No)
            record->m_upgradedStack = 0;
        else if (object.m_upgradedStack == ZRMonster::UpgradedStack::Yes)
            record->m_upgradedStack = 1;
        // One number holds either an exact count of stacks or a code for the rule: 0 for one more,
        // 0xFFFFFFFE for one less and 0xFFFFFFFD for the average. An exact count of 0 is thus
        // written just like "one more". For other types the record's default stays.
        switch (object.m_splitStackType) {
            case ZRMonster::SplitStackType::Exact: record->m_splitStack = static_cast<uint32_t>(object.m_splitStackExact); break;
            case ZRMonster::SplitStackType::Average: record->m_splitStack = 0xFFFFFFFDu; break;
            case ZRMonster::SplitStackType::OneMore: record->m_splitStack = 0; break;
            case ZRMonster::SplitStackType::OneLess: record->m_splitStack = 0xFFFFFFFEu; break;
            default: break;
        }
        // Set ahead of the message, so that a monster without a message, or with a reward that has
        // no artifact, says "none" and not artifact 0.
        record->m_artID             = s_h3mNone;
        record->m_quantityMode      = object.m_quantityMode;
        record->m_quantityByAiValue = object.m_quantityByAiValue;
        record->m_hasMessage        = object.m_hasMessage;
        // The reward hangs on the message flag: without it neither the text nor the resources nor
        // the artifact are written.
        if (object.m_hasMessage) {
            record->m_message                      = object.m_message;
            record->m_resourceSet.m_resourceAmount = convertResourceSet(object.m_reward.resources);
            // The record has room for one artifact, so the first entry of the first filter is
            // taken. That filter may be empty, which is tested before front() is called on it, as
            // that is undefined for an empty list.
            if (!object.m_reward.artifacts.empty()) {
                const auto& only = object.m_reward.artifacts.front().only;
                if (only.empty())
                    throw std::out_of_range("the reward's first artifact filter lists no artifact");
                record->m_artID = legacyArtifactId(only.front());
            }
        }
        ObjectDefSource source;
        // A negative level means a monster of a known kind, with the def of its unit. Level 0
        // takes "avwmrnd0", level 3 takes "avwmon3", and 8 or more is refused.
        if (object.m_randomLevel < 0) {
            source = defaultDef(object.m_id, what);
        } else if (object.m_randomLevel == 0) {
            source = ObjectDefSource::ofName("avwmrnd0");
        } else if (object.m_randomLevel <= 7) {
            source = ObjectDefSource::ofName("avwmon" + std::to_string(object.m_randomLevel));
        } else {
            throw std::runtime_error("random level " + std::to_string(object.m_randomLevel) + " has no object def");
        }
        placer.place(object, std::move(record), source, true);
    });
    eachObject("Dwelling", objects.m_dwellings, [&](const ZRDwelling& object, const std::string& what) {
        if (!object.m_id)
            throw std::runtime_error("no dwelling record");
        std::unique_ptr<IMapObject> record;
        // The kind of dwelling, not the object's player, decides the shape of the record: an owned
        // kind without a player still writes an owner byte, and a kind without owners writes none
        // even if a player is set.
        if (object.m_id->hasPlayer) {
            auto owned     = std::make_unique<MapObjectWithOwner>();
            owned->m_owner = ownerByte(object.m_player, object.m_legacyOwner, what);
            record         = std::move(owned);
        } else {
            record = std::make_unique<MapObjectSimple>();
        }
        placer.place(object, std::move(record), recordDefs(object.m_id->objectDefs, object), false);
    });
    eachObject("Random dwelling", objects.m_randomDwellings, [&](const ZRRandomDwelling& object, const std::string& what) {
        // The two flags go to the constructor, and the faction and level fields are filled
        // whatever they say.
        auto record           = std::make_unique<MapDwelling>(object.m_hasFaction, object.m_hasLevel);
        record->m_owner       = ownerByte(object.m_player, what);
        record->m_factionId   = object.m_factionId;
        record->m_factionMask = object.m_factionMask;
        record->m_minLevel    = object.m_minLevel;
        record->m_maxLevel    = object.m_maxLevel;
        placer.place(object, std::move(record), ObjectDefSource::ofDef(object.m_id), false);
    });
    eachObject("Mine", objects.m_mines, [&](const ZRMine& object, const std::string& what) {
        if (!object.m_id)
            throw std::runtime_error("no resource record");
        auto record     = std::make_unique<MapObjectWithOwner>();
        record->m_owner = ownerByte(object.m_player, object.m_legacyOwner, what);
        // The record of a mine is its resource, which has two sets of defs: minesDefs for the mine
        // and objectDefs for the pile lying on the map.
        placer.place(object, std::move(record), recordDefs(object.m_id->minesDefs, object), false);
    });
    eachObject("Abandoned mine", objects.m_abandonedMines, [&](const ZRAbandonedMine& object, const std::string& what) {
        auto record = std::make_unique<MapAbandonedMine>();
        // The flags are a fixed 32, whatever number of resources the format has, unlike most lists
        // here, which are sized from the features.
        record->m_resourceBits.resize(32);
        for (Core::LibraryResourceConstPtr resource : object.m_resources)
            setAtLegacyId(record->m_resourceBits, resource, uint8_t(1), "the mine's resource flags");
        record->m_customGuards = object.m_customGuards ? 1 : 0;
        record->m_creatureId   = object.m_creatureId;
        record->m_countMin     = object.m_countMin;
        record->m_countMax     = object.m_countMax;
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Bank", objects.m_banks, [&](const ZRBank& object, const std::string& what) {
        if (!object.m_id)
            throw std::runtime_error("no bank record");
        auto record = std::make_unique<MapObjectCreatureBank>();
        // A variant of -1 means that none was chosen; the content and the upgrade then keep the
        // record's defaults.
        if (object.m_guardsVariant != -1) {
            record->m_content = static_cast<uint32_t>(object.m_guardsVariant);
            // The upgrade is written only for a bank whose record names a stack that can be
            // upgraded, and only when the object says yes or no.
            if (object.m_id->upgradedStackIndex != -1) {
                if (object.m_upgradedStack == ZRBank::UpgradedStack::No)
                    record->m_upgraded = 0;
                else if (object.m_upgradedStack == ZRBank::UpgradedStack::Yes)
                    record->m_upgraded = 1;
            }
        }
        for (Core::LibraryArtifactConstPtr artifact : object.m_artifacts)
            record->m_artifacts.push_back(legacyArtifactId(artifact));
        placer.place(object, std::move(record), recordDefs(object.m_id->objectDefs, object), false);
    });
    eachObject("Obstacle", objects.m_obstacles, [&](const ZRObstacle& object, const std::string& what) {
        if (!object.m_id)
            throw std::runtime_error("no obstacle record");
        placer.place(object, std::make_unique<MapObjectSimple>(), recordDefs(object.m_id->objectDefs, object), false);
    });
    eachObject("Visitable", objects.m_visitables, [&](const ZRVisitable& object, const std::string& what) {
        const ObjectDefSource          source = visitableSource(object);
        Core::LibraryObjectDefConstPtr def    = source.def;
        // An object with a forced index may be placed with another def than its source names. The
        // placer is asked which one it will be, so that the record made below has the class of the
        // def that really goes into the map.
        if (object.m_defIndex.forcedIndex >= 0)
            def = &registry.nativeDef(static_cast<size_t>(placer.defnumFor(object, source)));
        // Reached when no index is forced and the visitable has neither a record def nor a fixed
        // one; the class numbers below are read through this pointer.
        if (!def)
            throw std::runtime_error("no object def");
        std::unique_ptr<IMapObject> record = createMapObject(def->objId, def->subId);
        // createMapObject decides the type from the def's class and subclass, and the cast finds
        // out whether it is one that carries rewards. For the others there is nothing more to
        // fill.
        if (auto* rewards = dynamic_cast<MapVisitableWithReward*>(record.get())) {
            if (features.m_visitableRewards) {
                // Both lists are sized before the rewards are converted into them, and only in
                // formats that store such rewards; the conversion itself runs either way.
                rewards->m_artifactsForSale.resize(7);
                rewards->m_skillsToLearn.resize(static_cast<size_t>(std::max(features.m_secondarySkillsCount, 0)));
            }
            convertVisitableRewards(object, *rewards);
        }
        placer.place(object, std::move(record), source, false);
    });
    eachObject("Controlled visitable", objects.m_controlledVisitables,
        [&](const ZRControlledVisitable& object, const std::string& what) {
            auto record     = std::make_unique<MapObjectWithOwner>();
            record->m_owner = ownerByte(object.m_player, object.m_legacyOwner, what);
            placer.place(object, std::move(record), visitableSource(object), false);
        });
    eachObject("Shrine", objects.m_shrines, [&](const ZRShrine& object, const std::string& what) {
        auto record     = std::make_unique<MapShrine>();
        record->m_spell = legacyIdByte(object.m_spellId, "The shrine's spell");
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Skill hut", objects.m_skillHuts, [&](const ZRSkillHut& object, const std::string& what) {
        auto record = std::make_unique<MapWitchHut>();
        // One flag per secondary skill of the format, sized before the skills are flagged by id.
        record->m_allowedSkills.resize(static_cast<size_t>(std::max(features.m_secondarySkillsCount, 0)));
        for (Core::LibrarySecondarySkillConstPtr skill : object.m_skillIds)
            setAtLegacyId(record->m_allowedSkills, skill, uint8_t(1), "the hut's skill flags");
        // Carried over apart from the flags, since these bits belong to no skill record that could
        // set them.
        record->m_unusedSkillBits = object.m_unusedSkillBits;
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Scholar", objects.m_scholars, [&](const ZRScholar& object, const std::string& what) {
        auto record = std::make_unique<MapScholar>();
        // The kind of bonus is written as 0, 1 or 2, and it decides what m_bonusId means: a
        // primary skill, a secondary skill or a spell. Any other type is written as 255 and leaves
        // the id at its default.
        switch (object.m_type) {
            case ZRScholar::Type::Primary:
                record->m_bonusType = 0;
                record->m_bonusId   = static_cast<uint8_t>(object.m_primaryType);
                break;
            case ZRScholar::Type::Secondary:
                record->m_bonusType = 1;
                record->m_bonusId   = static_cast<uint8_t>(requiredLegacyId(object.m_skillId, "the scholar's skill"));
                break;
            case ZRScholar::Type::Spell:
                record->m_bonusType = 2;
                record->m_bonusId   = static_cast<uint8_t>(requiredLegacyId(object.m_spellId, "the scholar's spell"));
                break;
            default: record->m_bonusType = 255; break;
        }
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    // Gives a quest its lists before convertQuest fills them; seer huts and quest guards both need
    // it. The class list has two entries per faction, so 9 factions make 18.
    auto sizedQuest = [&features](MapQuest& quest) {
        quest.m_2stats.resize(static_cast<size_t>(std::max(features.m_primarySkillsCount, 0)));
        quest.m_7resources.resize(static_cast<size_t>(std::max(features.m_resourcesCount, 0)));
        quest.m_expectClasses.resize(2 * static_cast<size_t>(std::max(features.m_factionsCount, 0)));
    };
    eachObject("Quest hut", objects.m_questHuts, [&](const ZRQuestHut& object, const std::string& what) {
        auto record  = std::make_unique<MapSeerHut>();
        // One conversion for both lists of the hut. Each legacy entry holds the reward in itself
        // and the quest in m_quest, so the two parts are converted by separate calls into the same
        // entry.
        auto convert = [&](const std::vector<ZRQuestWithReward>& list, std::vector<H3MSeerHutEntry>& out) {
            for (const ZRQuestWithReward& entry : list) {
                H3MSeerHutEntry legacy;
                // Has to precede convertQuest, which works on the sized lists.
                sizedQuest(legacy.m_quest);
                convertSeerReward(entry.m_reward, legacy);
                convertQuest(entry.m_quest, legacy.m_quest);
                out.push_back(std::move(legacy));
            }
        };
        convert(object.m_questsOneTime, record->m_questsOneTime);
        convert(object.m_questsRecurring, record->m_questsRecurring);
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Quest guard", objects.m_questGuards, [&](const ZRQuestGuard& object, const std::string& what) {
        auto record = std::make_unique<MapQuestGuard>();
        sizedQuest(record->m_quest);
        convertQuest(object.m_quest, record->m_quest);
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Pandora box", objects.m_pandoras, [&](const ZRPandora& object, const std::string& what) {
        // An opened box with units is written as a monster standing in its place: the first unit
        // gives the count and the def, the appeal is 0, and the rest of the reward and the message
        // are not carried over. An opened box without units goes on as an ordinary box.
        if (object.m_openPandora && !object.m_reward.units.empty()) {
            const Core::UnitWithCount& first  = object.m_reward.units.front();
            auto                       record = std::make_unique<MapMonster>();
            record->m_count                   = static_cast<uint16_t>(first.n);
            record->m_joinAppeal              = 0;
            record->m_upgradedStack           = 0;
            placer.place(object, std::move(record), defaultDef(first.id, what), true);
            return;
        }
        auto record = std::make_unique<MapPandora>();
        // Sizes both the reward and the guards in the message, so it comes before the two
        // conversions.
        record->prepareArrays(features);
        convertReward(object.m_reward, record->m_reward);
        convertMessageWithBattle(object.m_messageWithBattle, record->m_message);
        record->m_unknown1 = object.m_unknown1;
        // The def depends on the tile: "ava0128w" on water, "ava0128" elsewhere. The lookup also
        // refuses a box outside the map.
        placer.place(object, std::move(record), ObjectDefSource::ofName(onWater(object) ? "ava0128w" : "ava0128"), false);
    });
    eachObject("Local event", objects.m_localEvents, [&](const ZRLocalEvent& object, const std::string& what) {
        auto record = std::make_unique<MapEvent>();
        record->prepareArrays(features);
        convertMessageWithBattle(object.m_message, record->m_message);
        convertReward(object.m_reward, record->m_reward);
        // A player is flagged by legacy id in the list that prepareArrays has sized; players that
        // the event does not name keep the value set there.
        for (Core::LibraryPlayerConstPtr player : object.m_players)
            setAtLegacyId(record->m_players, player, uint8_t(1), "the event's player flags");
        record->m_computerActivate = object.m_computerActivate ? 1 : 0;
        record->m_removeAfterVisit = object.m_removeAfterVisit ? 1 : 0;
        record->m_humanActivate    = object.m_humanActivate ? 1 : 0;
        placer.place(object, std::move(record), ObjectDefSource::ofName("avzevnt0"), false);
    });
    eachObject("Sign", objects.m_signs, [&](const ZRSign& object, const std::string& what) {
        auto record       = std::make_unique<MapSignBottle>();
        record->m_message = object.m_text;
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Garrison", objects.m_garisons, [&](const ZRGarison& object, const std::string& what) {
        auto record = std::make_unique<MapGarison>();
        // A garrison has no prepareArrays call here, so its slots are made by hand before the
        // squad is converted.
        armySized(record->m_garison);
        convertSquad(object.m_garison, record->m_garison);
        record->m_owner          = ownerByte(object.m_player, what);
        record->m_removableUnits = object.m_removableUnits;
        placer.place(object, std::move(record), visitableSource(object), false);
    });
    eachObject("Hero placeholder", objects.m_heroPlaceholders, [&](const ZRHeroPlaceholder& object, const std::string& what) {
        auto record         = std::make_unique<MapHeroPlaceholder>();
        record->m_owner     = ownerByte(object.m_player, what);
        record->m_hero      = object.m_hero;
        record->m_powerRank = object.m_powerRank;
        // Written on its own, as the flag does not decide below whether the army is converted.
        record->m_hasArmy   = object.m_hasArmy;
        // The formats that store the army store it with or without the flag; the others store
        // neither the army nor the artifacts.
        if (features.m_placeholderArmy) {
            armySized(record->m_garison);
            convertSquad(object.m_garison, record->m_garison);
            for (Core::LibraryArtifactConstPtr artifact : object.m_bagSlots)
                record->m_bagSlots.push_back(legacyArtifactId(artifact));
        }
        placer.place(object, std::move(record), ObjectDefSource::ofName("ahplace"), false);
    });
    eachObject("Grail", objects.m_grails, [&](const ZRGrail& object, const std::string& what) {
        auto record      = std::make_unique<MapGrail>();
        record->m_radius = static_cast<uint32_t>(object.m_radius);
        placer.place(object, std::move(record), ObjectDefSource::ofName("avzgrail"), false);
    });
    eachObject("Unknown object", objects.m_unknownObjects, [&](const ZRUnknownObject& object, const std::string& what) {
        const ObjectDefSource         source = ObjectDefSource::ofName(object.m_defId);
        // The def has to be known before the object is placed, because its class and subclass
        // decide what record is created.
        const Core::LibraryObjectDef& def    = registry.nativeDef(static_cast<size_t>(placer.defnumFor(object, source)));
        std::unique_ptr<IMapObject>   record = createMapObject(def.objId, def.subId);
        // The data kept from the legacy map is read back into the new record. Without it just a
        // MapObjectSimple is accepted, as it has no data to lose; for any other type the record
        // would be written with made-up defaults, so the conversion stops and names the def.
        if (!object.m_legacyData.isNull())
            record->fromJson(object.m_legacyData);
        else if (!dynamic_cast<const MapObjectSimple*>(record.get()))
            throw std::runtime_error("the def '" + def.id + "' (object class " + std::to_string(def.objId) + ", subclass "
                + std::to_string(def.subId) + ") needs object data that the native map does not hold");
        placer.place(object, std::move(record), source, false);
    });

    // Timed events and hero extension entries.
    for (const ZRGlobalMapEvent& event : src.m_globalEvents) {
        H3MGlobalEvent out;
        // Sizes the event's lists for the format before the conversion fills them.
        out.prepareArrays(features);
        convertGlobalEvent(event, out);
        dest.m_globalEvents.push_back(std::move(out));
    }
    // The legacy list was sized together with the hero settings, so the map may have fewer entries
    // than it but not more. A list without entries makes any extension entry an error, which keeps
    // the loop below within bounds.
    if (src.m_customHeroDataExt.size() > dest.m_customHeroDataExt.size())
        throw std::out_of_range("The map has " + std::to_string(src.m_customHeroDataExt.size())
            + " hero extension entries, the format holds " + std::to_string(dest.m_customHeroDataExt.size()));
    for (size_t i = 0; i < src.m_customHeroDataExt.size(); ++i)
        dest.m_customHeroDataExt[i] = {static_cast<uint16_t>(src.m_customHeroDataExt[i].m_unknown1),
            static_cast<uint32_t>(src.m_customHeroDataExt[i].m_unknown2)};

    // Taken once the last object is placed, since placing gives objects their def numbers; nothing
    // may be placed or looked up in the registry after this.
    dest.m_objectDefs = registry.takeLegacyDefs();
    // Equal orders keep their placement order, so the same map always gives the same list.
    std::stable_sort(dest.m_objects.begin(), dest.m_objects.end(),
        [](const H3MObject& a, const H3MObject& b) { return a.m_order < b.m_order; });
}

// Converts with the database that the map itself points to; a map without one is refused by the
// converter's constructor, before dest is touched.
void convertZRToH3M(const ZRMap& src, H3MMap& dest)
{
    ZRToH3MConverter converter(src.m_database);
    converter.convertMap(src, dest);
}

// Writes a legacy record, asking for a key for each text on the way. The keys of the native map
// come first, so record should be the one converted from this map.
void writeLegacyRecordOfMap(const ZRMap& map, const H3MMap& record, Kestrum::ByteOrderDataStream& stream)
{
    record.writeBinary(stream, [&](const LegacyText* text) {
        const std::string key = map.textKey(*text);
        // An empty key means that the native map knows none for the text; the key that the record
        // itself gives is used then.
        return key.empty() ? record.textKey(text) : key;
    });
}

}
