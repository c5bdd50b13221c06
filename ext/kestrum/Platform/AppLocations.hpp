#pragma once

#include "KestrumPlatformExport.hpp"

#include <filesystem>
#include <string>

namespace Kestrum {

// Where one program's files live. Each folder is computed on first request and
// cached; an empty cached path means "not computed yet".
class KESTRUMPLATFORM_EXPORT AppLocations {
public:
    AppLocations(std::string organisation, std::string application);
    AppLocations(const AppLocations& other);
    AppLocations(AppLocations&& other) noexcept;
    ~AppLocations();

    // Folder of the running executable.
    std::filesystem::path getBinDir() const;
    // USERPROFILE, else HOMEDRIVE+HOMEPATH, else HOME; empty when none is set.
    std::filesystem::path getHomeDir() const;
    // Per-user data folder plus the organisation name; created if missing.
    std::filesystem::path getAppdataDir() const;
    // Organisation and application folders inside a private per-user temporary
    // folder; created if missing. Empty when no private folder can be had.
    std::filesystem::path getTempDir() const;

private:
    const std::string m_organisation;
    const std::string m_application;

    mutable std::filesystem::path m_tempDir;
    mutable std::filesystem::path m_binPath;
    mutable std::filesystem::path m_homeDir;
    mutable std::filesystem::path m_appdataDir;
};

}
