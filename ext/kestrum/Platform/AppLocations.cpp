/*
 * Finds a program's folders from environment variables, the /proc link to the executable and the
 * password database, and creates the data and temporary folders on the way. A getter fills its
 * cached path when that is empty, so later changes of the environment go unnoticed once a path is
 * found, while a failed lookup is tried again on the next call. The const getters write these
 * caches without a lock, so threads that share an object must synchronise their calls. Errors from
 * creating folders are not reported, so a returned path does not prove that the folder exists.
 */
#include "AppLocations.hpp"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrum {

namespace {

// Empty values count as unset.
std::string envValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path executablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0)
            return {};
        // readlink writes no terminator and does not report truncation, so only a count below the
        // buffer size proves a whole path. A path of 255 bytes fits the first buffer; one of 256
        // fills it and is read again with 512.
        if (static_cast<size_t>(got) < buffer.size())
            return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(got)));
        // Possibly truncated: retry with more room.
        if (buffer.size() >= (size_t(1) << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path passwdHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd            pw{};
    passwd*           found = nullptr;
    // A user without an entry gives return value 0 and a null found, so both have to be tested.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    // pw_dir points into the local buffer, so the path must copy it before returning.
    return std::filesystem::path(found->pw_dir);
}

// A real folder (not a link to one) that only we can enter.
bool isPrivateDir(const std::filesystem::path& path)
{
    struct stat st { };
    // lstat describes a link itself, where stat would describe the folder behind it.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // The mask 07777 also covers the setuid, setgid and sticky bits, so mode 01700 is refused just
    // as 0755 is.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

// A per-user folder that no other user can have made or can write into:
// the session runtime folder when it is sound, else "kestrum-<uid>" in the
// system temporary folder, else a fresh uniquely named folder there.
std::filesystem::path privateTempRoot()
{
    const std::filesystem::path runtime = envValue("XDG_RUNTIME_DIR");
    if (runtime.is_absolute() && isPrivateDir(runtime))
        return runtime;

    std::error_code       ec;
    std::filesystem::path systemTemp = std::filesystem::temp_directory_path(ec);
    if (ec || systemTemp.empty())
        systemTemp = "/tmp";

    const std::string           prefix = "kestrum-" + std::to_string(::getuid());
    const std::filesystem::path fixed  = systemTemp / prefix;
    ::mkdir(fixed.c_str(), 0700);
    // This check decides, not the result of mkdir, which also fails when the folder exists from an
    // earlier run.
    if (isPrivateDir(fixed))
        return fixed;

    // The usual name is taken by something we must not use.
    std::string pattern = (systemTemp / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the final name into the pattern, which therefore must be a modifiable string.
    // The name is new each time, so two objects that get here use different folders.
    if (::mkdtemp(pattern.data()) && isPrivateDir(pattern))
        return std::filesystem::path(pattern);
    return {};
}

}

AppLocations::AppLocations(std::string organisation, std::string application)
    : m_organisation(std::move(organisation))
    , m_application(std::move(application))
{ }

AppLocations::AppLocations(const AppLocations& other) = default;

// The names are const, so they are copied and the source keeps them; only the cached paths are
// moved.
AppLocations::AppLocations(AppLocations&& other) noexcept
    : m_organisation(other.m_organisation)
    , m_application(other.m_application)
    , m_tempDir(std::move(other.m_tempDir))
    , m_binPath(std::move(other.m_binPath))
    , m_homeDir(std::move(other.m_homeDir))
    , m_appdataDir(std::move(other.m_appdataDir))
{ }

AppLocations::~AppLocations() = default;

std::filesystem::path AppLocations::getBinDir() const
{
    // The cache holds the path of the executable itself. If that cannot be read, the parent of an
    // empty path is empty too.
    if (m_binPath.empty())
        m_binPath = executablePath();
    return m_binPath.parent_path();
}

std::filesystem::path AppLocations::getHomeDir() const
{
    if (m_homeDir.empty()) {
        if (const char* profile = std::getenv("USERPROFILE"))
            m_homeDir = profile;
        else if (const char* drive = std::getenv("HOMEDRIVE"), *path = std::getenv("HOMEPATH"); drive && path)
            m_homeDir = std::string(drive) + path;
        else if (const char* home = std::getenv("HOME"))
            m_homeDir = home;
    }
    return m_homeDir;
}

std::filesystem::path AppLocations::getAppdataDir() const
{
    if (m_appdataDir.empty()) {
        std::filesystem::path base = envValue("LOCALAPPDATA");
        if (base.empty()) {
            // Relative values of XDG_DATA_HOME are invalid and ignored.
            base = envValue("XDG_DATA_HOME");
            // An unset variable gives an empty path, which is not absolute either, so one test
            // covers both cases. With HOME=/home/u the base becomes /home/u/.local/share; the
            // password database helps when the environment names no home.
            if (!base.is_absolute()) {
                std::filesystem::path home = getHomeDir();
                if (home.empty())
                    home = passwdHome();
                base = home.empty() ? std::filesystem::path() : home / ".local" / "share";
            }
        }
        if (base.empty())
            return {};
        m_appdataDir = base / m_organisation;
        std::error_code ec;
        std::filesystem::create_directories(m_appdataDir, ec);
    }
    return m_appdataDir;
}

std::filesystem::path AppLocations::getTempDir() const
{
    if (m_tempDir.empty()) {
        std::filesystem::path root = privateTempRoot();
        if (root.empty())
            return {};
        root /= m_organisation;
        // Appending an empty path would leave a trailing separator.
        if (!m_application.empty())
            root /= m_application;
        m_tempDir = root;
        std::error_code ec;
        std::filesystem::create_directories(m_tempDir, ec);
    }
    return m_tempDir;
}

}
