#include "Archive.hpp"

#include "PathUtils.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"

#include <cctype>
#include <map>
#include <stdexcept>

namespace Zarovia {

namespace {

const std::string g_textSeparator = "\r\n=============================\r\n";

// Control bytes of a name shown as \xNN in messages.
std::string printable(const std::string& name)
{
    static const char* const digits = "0123456789abcdef";
    std::string              result;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 0xf];
        } else {
            result += c;
        }
    }
    return result;
}

// Why a name taken from an archive or an index can not be one plain file of the folder; null when it can.
const char* unsafeNameReason(const std::string& name)
{
    if (name.empty())
        return "the name is empty";
    if (name == "." || name == "..")
        return "the name refers to a folder";
    if (name.find('\0') != std::string::npos)
        return "the name holds a NUL byte";
    if (name.find_first_of("/\\") != std::string::npos)
        return "the name holds a path separator";
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return "the name starts with a drive";
    return nullptr;
}

std::string describeRecord(const char* kind, size_t index, const std::string& name)
{
    return std::string(kind) + " #" + std::to_string(index) + " '" + printable(name) + "'";
}

// The name decoded as UTF-8 and appended to the folder as one component; names that would leave
// the folder are refused.
std::filesystem::path joinName(const std::filesystem::path& folder, const std::string& name, const std::string& owner)
{
    if (const char* reason = unsafeNameReason(name))
        throw std::runtime_error("Unsafe file name '" + printable(name) + "' of " + owner + ": " + reason);
    return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The targets of one folder write: each name checked, and two owners of the same file (names
// equal but for case included) refused before anything is written. Records that share a file
// are resolved before, by folderFileOwners.
class FolderTargets {
public:
    explicit FolderTargets(const std::filesystem::path& folder)
        : m_folder(folder)
    {
        m_owners.emplace(toLowerBytes(pathToUtf8(Archive::s_indexFileName)), "the archive index");
    }

    std::filesystem::path add(const std::string& name, const std::string& owner)
    {
        std::filesystem::path path = joinName(m_folder, name, owner);
        const auto [it, inserted]  = m_owners.emplace(toLowerBytes(name), owner);
        if (!inserted)
            throw std::runtime_error("File name collision in the folder form: " + it->second + " and " + owner + " both go to '"
                + printable(name) + "'");
        return path;
    }

private:
    std::filesystem::path              m_folder;
    std::map<std::string, std::string> m_owners;
};

// Anything at the path counts, a dangling link included; a missing file is no error.
bool targetExists(const std::filesystem::path& path)
{
    std::error_code                    ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return false;
    if (ec)
        throw std::filesystem::filesystem_error("exists", path, ec);
    return status.type() != std::filesystem::file_type::none;
}

// One temporary file and one rename per file; with skipExisting the one look at the target is
// the check for it.
void writeBlob(Archive::Blob& blob, const std::filesystem::path& path, bool skipExisting)
{
    if (skipExisting && targetExists(path))
        return;
    blob.load();
    blob.m_path = path;
    Kestrum::writeFileFromHolder(path, blob.m_data, skipExisting);
}

}

std::vector<size_t> Archive::folderFileOwners() const
{
    std::vector<size_t>           owners(m_records.size());
    std::map<std::string, size_t> last;
    for (size_t i = 0; i < m_records.size(); ++i)
        last[toLowerBytes(m_records[i].fullName())] = i;
    for (size_t i = 0; i < m_records.size(); ++i)
        owners[i] = last.at(toLowerBytes(m_records[i].fullName()));
    return owners;
}

void Archive::writeToFolder(const std::filesystem::path& folder, bool skipExisting)
{
    if (m_isBinary)
        throw std::runtime_error("Need to convertFromBinary() first!");

    const std::vector<size_t>          owners = folderFileOwners();
    FolderTargets                      targets(folder);
    std::vector<std::filesystem::path> recordPaths;
    std::vector<std::filesystem::path> blobPaths;
    std::vector<std::filesystem::path> textPaths;
    recordPaths.reserve(m_records.size());
    for (size_t i = 0; i < m_records.size(); ++i) {
        const std::string name  = m_records[i].fullName();
        const std::string owner = describeRecord("record", i, name);
        recordPaths.push_back(owners[i] == i ? targets.add(name, owner) : joinName(folder, name, owner));
    }
    for (size_t i = 0; i < m_records.size(); ++i)
        recordPaths[i] = recordPaths[owners[i]];
    for (size_t i = 0; i < m_hdatRecords.size(); ++i) {
        const HdatRecord& record = m_hdatRecords[i];
        const std::string owner  = describeRecord("HDAT record", i, record.m_basename);
        blobPaths.push_back(record.m_hasBlob ? targets.add(record.m_basename + ".bin", owner) : std::filesystem::path());
        textPaths.push_back(targets.add(record.m_basename + ".txt", owner));
    }

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::filesystem::filesystem_error("create_directories", folder, ec);

    Kestrum::PropertyTree index;
    writeIndex(index);
    Kestrum::writeFileFromBuffer(folder / s_indexFileName, Kestrum::writeJsonToBuffer(index, true));

    for (size_t i = 0; i < m_records.size(); ++i) {
        if (owners[i] == i)
            writeBlob(m_records[i].m_blob, recordPaths[i], skipExisting);
    }
    // A record whose file a later one writes reads back the later one's bytes.
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (owners[i] == i)
            continue;
        // Named as the archive has them, before lower-casing.
        auto original = [this](size_t k) {
            const Record& record = m_records[k];
            return describeRecord("record", k, record.m_originalBasename + record.m_originalExtWithDot);
        };
        Kestrum::Logger(Kestrum::LogLevel::Warning) << "Archive " << original(i) << " and " << original(owners[i])
                                                    << " are one file of the folder form; the later one is kept";
        m_records[i].m_blob = m_records[owners[i]].m_blob;
    }

    for (size_t i = 0; i < m_hdatRecords.size(); ++i) {
        HdatRecord& record = m_hdatRecords[i];
        if (record.m_hasBlob)
            writeBlob(record.m_blob, blobPaths[i], skipExisting);
        if (skipExisting && targetExists(textPaths[i]))
            continue;
        Kestrum::writeFileFromBuffer(textPaths[i], joinStrings(record.m_texts, g_textSeparator), skipExisting);
    }
}

void Archive::readFromFolder(const std::filesystem::path& folder)
{
    m_isBinary = false;
    readIndex(Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(folder / s_indexFileName)));

    const std::vector<size_t> owners = folderFileOwners();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const std::string name  = m_records[i].fullName();
        const std::string owner = describeRecord("record", i, name);
        joinName(folder, name, owner);
        m_records[i].m_blob.m_path = joinName(folder, m_records[owners[i]].fullName(), owner);
    }
    for (size_t i = 0; i < m_hdatRecords.size(); ++i) {
        HdatRecord&       record = m_hdatRecords[i];
        const std::string owner  = describeRecord("HDAT record", i, record.m_basename);
        if (record.m_hasBlob)
            record.m_blob.m_path = joinName(folder, record.m_basename + ".bin", owner);
        record.m_texts =
            splitByString(Kestrum::readFileIntoBuffer(joinName(folder, record.m_basename + ".txt", owner)), g_textSeparator);
    }
}

}
