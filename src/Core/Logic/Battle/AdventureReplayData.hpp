#pragma once

#include "Rules/AdventureArmy.hpp"
#include "Battle/BattleFieldPreset.hpp"
#include "Battle/BattleReplayData.hpp"
#include "Database/IGameDatabase.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Zarovia::Core {

// Everything that sets one battle up again: both armies, field, terrain, seed and the commands.
// Links point into a game database that must outlive the record.
struct ZRCORELOGIC_EXPORT AdventureReplayData {
    BattleReplayData       bat;
    AdventureArmy          att;
    AdventureArmy          def;
    LibraryTerrainConstPtr terrain = nullptr;
    uint64_t               seed    = 0;
    BattleFieldPreset      field;
    LibraryMapBankConstPtr mapBank        = nullptr; // not stored
    int32_t                mapBankVariant = 0;       // not stored

    // Appends the file's commands and overwrites the other stored members. False when the file
    // cannot be read or is no JSON, with the reason in the error text. A document of the wrong
    // structure raises a runtime error that names the member and what is missing or wrong in it
    // ("The member \"bat\" is missing"); what was read before it stays.
    bool load(const std::filesystem::path& path, const IGameDatabase* database, std::string* error = nullptr);
    // Compact JSON, written atomically; false when the text or the file could not be written.
    bool save(const std::filesystem::path& path) const;
};

}
