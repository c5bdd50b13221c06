/*
 * Finds pack folders below given roots and merges their files into one lookup library. scanForMods
 * walks a root and records each pack by id; create then indexes all recorded packs, lays their
 * indexes over each other and moves the result into a new library. Roots therefore have to be
 * scanned before create. Folder listings are sorted and later entries replace earlier ones, which
 * makes the outcome repeatable. Folders and entries that can not be read are logged and passed
 * over.
 */
#include "ResourceLibraryFactory.hpp"

#include "Logger.hpp"
#include "ResourceLibrary.hpp"
#include "StringUtils.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace Zarovia::Core {

namespace fs = std::filesystem;

IResourceLibraryFactory::~IResourceLibraryFactory() = default;

namespace {

void logMessage(int level, const std::string& text)
{
    Kestrum::Logger(level) << text;
}

// A folder is a pack when its name, cut at every '.', gives exactly the two pieces "<id>" and "zrmod".
std::optional<std::string> packIdFromFolderName(std::string_view name)
{
    auto pieces = Kestrum::splitLine(std::string(name), '.', false);
    // The count is tested first, so that pieces[1] is read only when it exists.
    if (pieces.size() != 2 || pieces[1] != "zrmod")
        return std::nullopt;
    return std::move(pieces[0]);
}

// Splits a file name into id and suffix by taking extensions off the end while there are any.
// "." and ".." have no extension, and a leading '.' does not start one.
std::pair<std::string_view, std::string_view> splitFileName(std::string_view name)
{
    // Start of the suffix, moved left one extension at a time. For "units.zrdb.json" it goes from
    // 15 to 10 to 5, which gives "units" and ".zrdb.json".
    size_t cut = name.size();
    for (;;) {
        const std::string_view rest = name.substr(0, cut);
        if (rest == "." || rest == "..")
            break;
        const size_t dot = rest.rfind('.');
        // Because a dot at 0 ends the loop, ".hidden.wav" gives ".hidden" and ".wav", while ".wav"
        // is all id and has an empty suffix.
        if (dot == std::string_view::npos || dot == 0)
            break;
        cut = dot;
    }
    return {name.substr(0, cut), name.substr(cut)};
}

// The result is a view into the text of the path, so the path must outlive it.
std::string_view fileNameOf(const fs::path& path)
{
    const std::string& text  = path.native();
    const size_t       slash = text.rfind('/');
    return slash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(slash + 1);
}

// The entries of one folder, sorted by name byte-wise so that the outcome of a scan never
// depends on the order in which the file system lists them. A folder that can not be listed
// is logged and skipped.
bool listFolderSorted(const fs::path& folder, std::vector<fs::directory_entry>& entries)
{
    entries.clear();
    std::error_code        ec;
    fs::directory_iterator it(folder, ec);
    // A failure can come from opening the folder or from any later step; both end the loop through
    // ec.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back(*it);
    if (ec) {
        logMessage(Kestrum::LogLevel::Warning, "Skipped folder '" + folder.string() + "', it can not be listed: " + ec.message());
        // Entries read before the failure are dropped too, so a folder is used completely or not
        // at all.
        entries.clear();
        return false;
    }
    // Entries share the folder prefix, so comparing whole paths compares the names.
    std::sort(entries.begin(), entries.end(),
        [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().native() < b.path().native(); });
    return true;
}

// Links to folders are kept apart from real folders because the pack search follows them and the
// indexing of a pack does not.
enum class EntryKind
{
    File,
    Folder,
    FolderLink,
    Other,
    // Passed over in silence, whereas Unreadable leads to a warning.
    Absent,
    Unreadable,
};

// The kind of an entry after following links; uses the type the listing gave where it can.
EntryKind classifyEntry(const fs::directory_entry& entry, std::error_code& ec)
{
    if (entry.is_regular_file(ec))
        return EntryKind::File;
    // A failed query also returns false, so ec has to be tested before false can mean "not a
    // regular file".
    if (!ec && entry.is_directory(ec)) {
        // A separate error code keeps ec clear, since the entry is already known to be a folder.
        std::error_code linkEc;
        return entry.is_symlink(linkEc) ? EntryKind::FolderLink : EntryKind::Folder;
    }
    if (!ec)
        return EntryKind::Other;
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return EntryKind::Absent; // a dangling link
    return EntryKind::Unreadable;
}

void logUnreadableEntry(const fs::directory_entry& entry, const std::error_code& ec)
{
    logMessage(
        Kestrum::LogLevel::Warning, "Skipped '" + entry.path().string() + "', its status can not be read: " + ec.message());
}

// Device and inode together tell whether two paths lead to the same folder; an inode number is
// unique only within its device.
struct FolderId {
    dev_t device                            = 0;
    ino_t inode                             = 0;
    bool  operator==(const FolderId&) const = default;
};

// stat follows links, so a link gets the id of its target. The loop check in walkForMods relies on
// this.
std::optional<FolderId> folderIdOf(const fs::path& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

}

struct ResourceLibraryFactory::Impl {
    // Ordered by id; create depends on this for the sequence of the packs that were not requested.
    std::map<std::string, ModInfo> m_mods;

    void registerMod(std::string id, const fs::path& path)
    {
        const auto it = m_mods.find(id);
        if (it != m_mods.end())
            logMessage(Kestrum::LogLevel::Error,
                "Found duplicate paths for mod id '" + id + "', both '" + it->second.m_path.string() + "' and '" + path.string()
                    + "'");
        logMessage(Kestrum::LogLevel::Info, "Registered mod '" + id + "' at '" + path.string() + "'");
        // Replaces an older entry of the same id together with its index, so two folders with one
        // id are never merged. The id is moved away here, hence the log lines come first.
        m_mods.insert_or_assign(std::move(id), ModInfo{path, {}});
    }

    // Walks folders below the root, following links; a folder already on the walk's path
    // (reached again through a link or a mount) is not entered a second time.
    void walkForMods(const fs::path& folder, std::vector<FolderId>& ancestors)
    {
        std::vector<fs::directory_entry> entries;
        if (!listFolderSorted(folder, entries))
            return;
        for (const auto& entry : entries) {
            std::error_code ec;
            const EntryKind kind = classifyEntry(entry, ec);
            if (kind == EntryKind::Unreadable) {
                logUnreadableEntry(entry, ec);
                continue;
            }
            if (kind != EntryKind::Folder && kind != EntryKind::FolderLink)
                continue;

            // A pack is registered and not walked further, which is why packs inside it are never
            // found.
            if (auto id = packIdFromFolderName(fileNameOf(entry.path()))) {
                registerMod(std::move(*id), entry.path());
                continue;
            }
            const auto folderId = folderIdOf(entry.path());
            if (!folderId) {
                logMessage(
                    Kestrum::LogLevel::Warning, "Skipped folder '" + entry.path().string() + "', its status can not be read");
                continue;
            }
            // Holds only the folders from the root down to this one, not all that were visited. A
            // folder reached through two separate links is thus walked twice, and only a real loop
            // is refused.
            if (std::find(ancestors.begin(), ancestors.end(), *folderId) != ancestors.end()) {
                logMessage(Kestrum::LogLevel::Warning,
                    "Skipped folder '" + entry.path().string() + "', it leads back into a folder being scanned");
                continue;
            }
            ancestors.push_back(*folderId);
            walkForMods(entry.path(), ancestors);
            // Removed again so that the siblings of this folder see only their own ancestors.
            ancestors.pop_back();
        }
    }

    // Indexes the files below a pack folder; folder links are not entered.
    static void indexFolder(const fs::path& folder, ResourceIndex& index)
    {
        std::vector<fs::directory_entry> entries;
        if (!listFolderSorted(folder, entries))
            return;
        for (const auto& entry : entries) {
            std::error_code ec;
            switch (classifyEntry(entry, ec)) {
                case EntryKind::File: {
                    const auto [id, suffix] = splitFileName(fileNameOf(entry.path()));
                    // Files with an unlisted suffix are ignored. When an id occurs twice for one
                    // kind, the file met later in the sorted walk wins, whatever its depth.
                    if (const auto type = findResourceTypeBySuffix(suffix))
                        index[*type].insert_or_assign(std::string(id), entry.path());
                    break;
                }
                case EntryKind::Folder: indexFolder(entry.path(), index); break;
                case EntryKind::Unreadable: logUnreadableEntry(entry, ec); break;
                // Links to folders end here. This recursion keeps no list of ancestors, so
                // following them could make it run in circles.
                default: break;
            }
        }
    }

    // Called by each create, so files added to a pack since the last call are picked up.
    void scanMods()
    {
        for (auto& [id, mod] : m_mods)
            indexFolder(mod.m_path, mod.m_resources);
    }
};

ResourceLibraryFactory::ResourceLibraryFactory()
    : m_impl(new Impl)
{ }

ResourceLibraryFactory::~ResourceLibraryFactory()
{
    delete m_impl;
}

void ResourceLibraryFactory::scanForMods(const fs::path& root)
{
    // A root that is absent or no folder is ignored without a log line.
    std::error_code ec;
    if (!fs::is_directory(fs::status(root, ec)))
        return;
    // The root comes first in the list so that a link back to it is recognised. Its own name is
    // not tested, so a root named like a pack is walked and not registered.
    std::vector<FolderId> ancestors;
    if (const auto rootId = folderIdOf(root))
        ancestors.push_back(*rootId);
    m_impl->walkForMods(root, ancestors);
}

// Const covers only the pointer m_impl; the indexes behind it are filled by this call.
void ResourceLibraryFactory::scanModSubfolders() const
{
    m_impl->scanMods();
}

std::shared_ptr<const IResourceLibrary> ResourceLibraryFactory::create(const std::vector<std::string>& modsOrder) const
{
    scanModSubfolders();

    const std::set<std::string> requested(modsOrder.begin(), modsOrder.end());
    ResourceIndex               result;
    std::vector<std::string>    resultOrder;

    // Replaces single ids, not whole kinds: a pack overrides what it contains and leaves the rest
    // of the earlier packs in place.
    auto merge = [&result, &resultOrder](const std::string& id, const ModInfo& mod) {
        for (const auto& [type, ids] : mod.m_resources) {
            auto& target = result[type];
            for (const auto& [resourceId, path] : ids)
                target.insert_or_assign(resourceId, path);
        }
        resultOrder.push_back(id);
    };

    // Ids without a registered pack are skipped, and an id given twice is merged twice, so its
    // last position counts.
    for (const auto& id : modsOrder) {
        const auto it = m_impl->m_mods.find(id);
        if (it != m_impl->m_mods.end())
            merge(id, it->second);
    }
    // Packs that were not requested come last and so override the requested ones. With packs a, b,
    // c and the order b, a the result is b, a, c, and c wins.
    for (const auto& [id, mod] : m_impl->m_mods)
        if (!requested.contains(id))
            merge(id, mod);

    std::string message = "Resource index is created, requested order: <";
    for (const auto& id : modsOrder)
        message += id + " ";
    message += ">, resulting order: <";
    for (const auto& id : resultOrder)
        message += id + " ";
    message += ">";
    logMessage(Kestrum::LogLevel::Notice, message);

    // The library takes over the merged index, so later scans or create calls do not affect it.
    return std::make_shared<ResourceLibrary>(std::move(result));
}

}
