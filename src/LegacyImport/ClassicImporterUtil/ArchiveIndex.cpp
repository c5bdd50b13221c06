/*
 * Lists which members of an archive go into its index and under which names, and converts between
 * an Archive and a property tree with these lists. writeIndex and readIndex hand the whole Archive
 * to the reflection writer and reader, and the nested records are covered by their own lists. File
 * contents stay out: writeToFolder stores blobs and HDAT texts as files beside the index, and
 * readFromFolder finds them again from the names in it.
 */
#include "Archive.hpp"

#include "Reflection/ReflectionImpl.hpp"

namespace Kestrum::Reflection {

using Zarovia::Archive;

// The strings are the stored form of the format, so renaming one breaks the reading of indexes
// already written.
template<>
struct EnumNames<Archive::BinaryFormat> {
    static constexpr auto s_table = makeEnumTable<Archive::BinaryFormat>(Archive::BinaryFormat::Invalid,
        {
            {"Invalid", Archive::BinaryFormat::Invalid},
            {"LOD", Archive::BinaryFormat::LOD},
            {"HDAT", Archive::BinaryFormat::HDAT},
            {"SND", Archive::BinaryFormat::SND},
            {"VID", Archive::BinaryFormat::VID},
        });
};

// m_blob is left out; readFromFolder sets its path from the record's name.
template<>
struct MetaInfo<Archive::Record> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"basename", &Archive::Record::m_basename},
            Field{"originalBasename", &Archive::Record::m_originalBasename},
            Field{"extWithDot", &Archive::Record::m_extWithDot},
            Field{"originalExtWithDot", &Archive::Record::m_originalExtWithDot},
            Field{"compressOnDisk", &Archive::Record::m_compressOnDisk},
            Field{"compressInArchive", &Archive::Record::m_compressInArchive},
            Field{"uncompressedSizeCache", &Archive::Record::m_uncompressedSizeCache},
            Field{"unknown1", &Archive::Record::m_unknown1},
            Field{"filenameGarbage", &Archive::Record::m_filenameGarbage},
            Field{"binaryOrder", &Archive::Record::m_binaryOrder},
            Field{"isPadding", &Archive::Record::m_isPadding},
        };
    }
};

// hasBlob has to be stored, since readFromFolder looks for a .bin file only when it is set.
template<>
struct MetaInfo<Archive::HdatRecord> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"basename", &Archive::HdatRecord::m_basename},
            Field{"filenameAlt", &Archive::HdatRecord::m_filenameAlt},
            Field{"params", &Archive::HdatRecord::m_params},
            Field{"hasBlob", &Archive::HdatRecord::m_hasBlob},
        };
    }
};

// m_isBinary is not listed; readFromFolder clears it itself before reading the index.
template<>
struct MetaInfo<Archive> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"format", &Archive::m_format},
            Field{"records", &Archive::m_records, FieldAlwaysWrite},
            Field{"hdatRecords", &Archive::m_hdatRecords, FieldAlwaysWrite},
            Field{"lodFormat", &Archive::m_lodFormat},
            Field{"lodHeader", &Archive::m_lodHeader},
        };
    }
};

}

namespace Zarovia {

void Archive::writeIndex(Kestrum::PropertyTree& tree) const
{
    const Kestrum::Reflection::PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    writer.writeStruct(*this, tree);
}

void Archive::readIndex(const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true};
    reader.readStruct(tree, *this);
}

}
