#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include "ByteArrayHolder.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
}

namespace Zarovia {

// A legacy archive (LOD, HDAT, SND, VID) in its binary form, which mirrors the file (entry table,
// entry bytes and the gaps between them), or in its non-binary form, a list of records that is
// written as a folder of plain files with a JSON index.
class ZRCLASSICIMPORTERUTIL_EXPORT Archive {
public:
    enum class BinaryFormat : uint32_t
    {
        Invalid = 0,
        LOD     = 1,
        HDAT    = 2,
        SND     = 3,
        VID     = 4,
    };

    // The bytes of one entry and the file they are loaded from or were last written to.
    struct ZRCLASSICIMPORTERUTIL_EXPORT Blob {
        Kestrum::ByteArrayHolder m_data;
        std::filesystem::path    m_path;
        bool                     m_loaded = false;

        // Reads m_path into a new holder unless the bytes are loaded already.
        void load();

        bool operator==(const Blob& other) const
        {
            return m_loaded == other.m_loaded && m_path == other.m_path && m_data.ref() == other.m_data.ref();
        }
    };

    // One LOD, SND or VID entry (or gap) in the non-binary form.
    struct ZRCLASSICIMPORTERUTIL_EXPORT Record {
        std::string          m_basename;
        std::string          m_originalBasename;
        std::string          m_extWithDot;
        std::string          m_originalExtWithDot;
        bool                 m_compressOnDisk        = false;
        bool                 m_compressInArchive     = false;
        uint32_t             m_uncompressedSizeCache = 0;
        uint32_t             m_unknown1              = 0;
        std::vector<uint8_t> m_filenameGarbage;
        int64_t              m_binaryOrder = 0;
        bool                 m_isPadding   = false;
        Blob                 m_blob;

        // File name in the folder form.
        std::string fullName() const { return m_basename + m_extWithDot; }

        bool operator==(const Record&) const = default;
    };

    // One record of an HDAT table, in both forms.
    struct HdatRecord {
        std::string              m_basename;
        std::string              m_filenameAlt;
        std::vector<std::string> m_texts;
        bool                     m_hasBlob = false;
        Blob                     m_blob;
        std::vector<uint32_t>    m_params;

        bool operator==(const HdatRecord&) const = default;
    };

    // One LOD, SND or VID entry in the binary form.
    struct BinaryRecord {
        std::string              m_name;
        std::string              m_ext;
        std::vector<uint8_t>     m_filenameGarbage;
        uint32_t                 m_offset           = 0;
        uint32_t                 m_uncompressedSize = 0;
        uint32_t                 m_unknown1         = 0;
        uint32_t                 m_compressedSize   = 0;
        uint32_t                 m_storedSize       = 0;
        uint32_t                 m_endOffset        = 0;
        uint64_t                 m_index            = 0;
        int64_t                  m_binaryOrder      = 0;
        Kestrum::ByteArrayHolder m_blob;
    };

public:
    // Name of the index file of the folder form.
    static const std::filesystem::path s_indexFileName;

    // `log` receives the gap messages; standard error when null.
    explicit Archive(std::ostream* log = nullptr);

    Archive(Archive&&) noexcept            = default;
    Archive& operator=(Archive&&) noexcept = default;
    Archive(const Archive&)                = delete;
    Archive& operator=(const Archive&)     = delete;

    // Index form: the members of the JSON index to and from a property tree map.
    void writeIndex(Kestrum::PropertyTree& tree) const;
    void readIndex(const Kestrum::PropertyTree& tree);

    void detectFormat(const std::filesystem::path& path, Kestrum::ByteOrderDataStream& stream);
    void readBinary(Kestrum::ByteOrderDataStream& stream);
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
    void convertFromBinary(bool uncompress);
    void convertToBinary();

    // Records whose names are equal but for ASCII case are one file of the folder form: the last
    // of them writes it, under its own name, and the others read it back.
    void writeToFolder(const std::filesystem::path& folder, bool skipExisting);
    void readFromFolder(const std::filesystem::path& folder);
    // For each record, the index of the record whose file of the folder form it shares (itself
    // unless a later record has its name but for case).
    std::vector<size_t> folderFileOwners() const;

public:
    BinaryFormat               m_format = BinaryFormat::Invalid;
    std::vector<Record>        m_records;
    std::vector<HdatRecord>    m_hdatRecords;
    uint32_t                   m_lodFormat = 0;
    std::vector<uint8_t>       m_lodHeader;
    std::vector<BinaryRecord>  m_paddingRecords;
    std::vector<BinaryRecord>  m_binaryRecords;
    std::vector<BinaryRecord*> m_orderedRecords;
    bool                       m_isBinary = false;
    std::ostream*              m_log      = nullptr;

private:
    void readBinaryEntries(Kestrum::ByteOrderDataStream& stream);
    void readHdat(Kestrum::ByteOrderDataStream& stream);
    void writeHdat(Kestrum::ByteOrderDataStream& stream) const;
    void sortByOffset();
    void addPadding(std::string name, uint64_t offset, uint64_t size, uint64_t logEnd);
};

}
