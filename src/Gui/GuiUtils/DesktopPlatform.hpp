#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <QString>

#include <filesystem>
#include <vector>

namespace Zarovia {

// What Linux lacks of the Windows desktop, in a small layer of our own:
// the per-user folders of the XDG base-directory rules and an INI file
// standing in for the registry.

// $HOME, empty when unset.
ZRGUIUTILS_EXPORT std::filesystem::path homeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty without either.
ZRGUIUTILS_EXPORT std::filesystem::path xdgConfigHome();

// The desktop folder: XDG_DESKTOP_DIR of the user-dirs setting (xdgConfigHome()/"user-dirs.dirs",
// a value "$HOME/..." or an absolute path), else $HOME/Desktop; empty without a home. The folder
// need not exist.
ZRGUIUTILS_EXPORT std::filesystem::path desktopFolder();

// Our own configuration folder: xdgConfigHome()/"Zarovia"; empty without a config home.
ZRGUIUTILS_EXPORT std::filesystem::path appConfigFolder();

// The Wine prefixes to look into, in order: $WINEPREFIX, then $HOME/.wine. Only existing
// folders, each once.
ZRGUIUTILS_EXPORT std::vector<std::filesystem::path> winePrefixes();

// A registry value from the INI store appConfigFolder()/"registry.ini".
// The key is written as in the registry ("HKEY_LOCAL_MACHINE\SOFTWARE\..."); in the file its
// first part is the section and the rest, with the value name, the key inside it.
// Empty text when the store, the key or the value is missing.
ZRGUIUTILS_EXPORT QString readRegistryValue(const QString& key, const QString& valueName);

// Writes a registry value into the same INI store, creating the store and its folder; false when
// there is no config home or the store can not be written.
ZRGUIUTILS_EXPORT bool writeRegistryValue(const QString& key, const QString& valueName, const QString& value);

}
