#pragma once

#include "KestrumPlatformExport.hpp"

#include <filesystem>
#include <string>

namespace Kestrum {

// Writes the launcher "<linkFolder>/<linkName>.desktop" that starts
// targetFolder/targetFile with the given arguments in targetFolder, shown with
// the icon (an icon file or a name of the icon theme; none when empty).
// The arguments are split at spaces and tabs; double quotes group words.
// An existing launcher of that name is replaced. False when the link folder
// does not exist or the file cannot be written.
KESTRUMPLATFORM_EXPORT bool createShortCut(const std::filesystem::path& linkFolder, const std::string& linkName,
    const std::filesystem::path& targetFolder, const std::string& targetFile, const std::string& arguments,
    const std::string& icon = {});

// Opens an existing folder in the desktop's file manager (through "xdg-open"
// found on PATH). False for anything that is not a folder and when the opener
// cannot be started or reports failure.
KESTRUMPLATFORM_EXPORT bool showFolderInFileManager(const std::filesystem::path& folder);

}
