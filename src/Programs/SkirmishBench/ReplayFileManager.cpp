/*
 * Mirrors one folder as a flat list of name and path records for a Qt view. The root must be set
 * first; a refresh then reads the folder into the records. A proposed new record comes from the
 * names in memory, and neither proposing nor adding it creates a file. Folder errors throw, while
 * a refused rename comes back as false with a text.
 */
#include "ReplayFileManager.hpp"
#include "PathText.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace Zarovia::SkirmishBench {

namespace {

// The extension is appended to the name, not swapped in, so dots survive: "a.b" becomes
// "a.b.json", and the stem taken by nameOf gives "a.b" back.
fs::path pathOfName(const fs::path& root, const QString& name)
{
    return root / Gui::qStringToPath(name + QStringLiteral(".json"));
}

// A name stays inside the folder: no separator, no root, not "." or "..".
bool isPlainName(const QString& name)
{
    // QChar(0) is refused as well, since a file system call would take the path to end there.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\') || name.contains(QChar(0)))
        return false;
    return true;
}

}

ReplayFileManager::ReplayFileManager(QObject* parent)
    : QAbstractListModel(parent)
{ }

ReplayFileManager::~ReplayFileManager() = default;

QString ReplayFileManager::nameOf(const fs::path& path)
{
    // Only the last extension goes, so "a.json" and "a.txt" are listed under the same name "a".
    return Gui::pathToQString(path.stem());
}

void ReplayFileManager::setRootFolder(const fs::path& root)
{
    m_root = root;
    if (root.empty())
        return;
    std::error_code ec;
    const bool      exists = fs::exists(root, ec);
    if (ec)
        throw fs::filesystem_error("exists", root, ec);
    // A false result alone is no failure: create_directories also returns false when the folder is
    // there by now, so ec decides.
    if (!exists && !fs::create_directories(root, ec) && ec)
        throw fs::filesystem_error("create_directories", root, ec);
}

void ReplayFileManager::refresh()
{
    struct Entry {
        fs::file_time_type time;
        fs::path           path;
    };
    // Entries are gathered locally first; an exception on the way leaves the records and the
    // attached views as they were.
    std::vector<Entry>     entries;
    std::error_code        ec;
    fs::directory_iterator it(m_root, ec);
    if (ec)
        throw fs::filesystem_error("directory_iterator::directory_iterator", m_root, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            throw fs::filesystem_error("directory_iterator::operator++", m_root, ec);
        const fs::file_status status = it->status(ec);
        if (ec)
            throw fs::filesystem_error("directory_entry::status", it->path(), ec);
        if (!fs::is_regular_file(status))
            continue;
        const fs::file_time_type time = it->last_write_time(ec);
        if (ec)
            throw fs::filesystem_error("directory_entry::last_write_time", it->path(), ec);
        entries.push_back({time, it->path()});
    }
    // A failed increment makes the iterator equal to the end iterator, which stops the loop before
    // its own check; the error is caught here.
    if (ec)
        throw fs::filesystem_error("directory_iterator::operator++", m_root, ec);
    // Oldest first; files of one time by name, so the order is the same on every run.
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time < b.time : a.path < b.path; });
    beginResetModel();
    m_records.clear();
    for (const Entry& entry : entries)
        m_records.push_back({nameOf(entry.path), entry.path});
    endResetModel();
}

ReplayFileManager::Record ReplayFileManager::makeNewRecord() const
{
    std::set<QString> names;
    for (const Record& record : m_records)
        names.insert(record.name);
    // The smallest gap wins: with Replay1 and Replay3 listed the result is Replay2. A listed
    // "Replay2.txt" takes that name too, because records hold stems.
    for (int n = 1; n <= 999999; ++n) {
        const QString name = QStringLiteral("Replay%1").arg(n);
        if (!names.contains(name))
            return {name, pathOfName(m_root, name)};
    }
    return {};
}

void ReplayFileManager::addRecord(const Record& record)
{
    beginResetModel();
    m_records.push_back(record);
    endResetModel();
}

bool ReplayFileManager::rename(int row, const QString& newName, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (row < 0 || size_t(row) >= m_records.size())
        return fail(QStringLiteral("No replay is selected."));
    if (!isPlainName(newName))
        return fail(QStringLiteral("The name \"%1\" is no plain file name.").arg(newName));
    const fs::path  path = pathOfName(m_root, newName);
    std::error_code ec;
    const bool      exists = fs::exists(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("exists", path, ec);
    // This check has to precede the rename, which would silently replace an existing file. It also
    // refuses a row's own ".json" name.
    if (exists)
        return fail(QStringLiteral("A replay named \"%1\" exists already.").arg(newName));
    fs::rename(m_records[size_t(row)].path, path, ec);
    if (ec)
        return fail(QStringLiteral("The replay could not be renamed: %1").arg(QString::fromStdString(ec.message())));
    // The record changes only after the disk did, so a refused rename leaves the row pointing at
    // its old file.
    m_records[size_t(row)] = {newName, path};
    emit dataChanged(index(row), index(row));
    return true;
}

void ReplayFileManager::clearAll()
{
    beginResetModel();
    std::vector<Record> kept;
    for (const Record& record : m_records) {
        std::error_code ec;
        // symlink_status does not follow links, so a link to a ".json" file is kept, not removed.
        // A record whose file has vanished fails both tests and drops out.
        if (record.path.extension() == ".json" && fs::is_regular_file(fs::symlink_status(record.path, ec)))
            fs::remove(record.path, ec);
        else if (fs::exists(record.path, ec))
            kept.push_back(record);
    }
    m_records = std::move(kept);
    endResetModel();
}

int ReplayFileManager::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant ReplayFileManager::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_records.size())
        return {};
    return m_records[size_t(index.row())].name;
}

}
