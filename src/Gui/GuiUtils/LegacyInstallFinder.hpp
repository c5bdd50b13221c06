#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <filesystem>

namespace Zarovia {

// Finds the folder of an installed copy of the legacy game, or returns an empty path.
// Candidates, in order; the first one that holds an entry "Data", "DATA" or "data" wins:
//  1. the value "paths/heroesRoot" of the settings file appConfigFolder()/"Zarovia.ini";
//  2. the environment variable ZAROVIA_HEROES_ROOT;
//  3. the install locations recorded in the registry store (see DesktopPlatform.hpp); the
//     uninstall entry of the combined HotA and HD installation only when withHota is true;
//  4. the usual install folders under drive_c of each Wine prefix;
//  5. the usual install folders in the home folder.
// Writes no log and throws nothing; file-system errors count as absent entries.
ZRGUIUTILS_EXPORT std::filesystem::path findHeroes3Installation(bool withHota);

}
