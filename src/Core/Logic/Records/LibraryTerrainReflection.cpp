/*
 * Reads and writes a terrain's border counts, and derives its border offsets once the record's
 * fields are in.
 */
#include "Records/LibraryTerrain.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryTerrain)

namespace Zarovia::Core {

void readBorderCounts(
    const Kestrum::Reflection::PropertyTreeReader& reader, const Kestrum::PropertyTree& node, LibraryTerrain::BorderCounts& value)
{
    // The map sits directly on the node, with no key of its own around it.
    reader.readMap(node, value.counts);
}

void writeBorderCounts(
    const Kestrum::Reflection::PropertyTreeWriter& writer, const LibraryTerrain::BorderCounts& value, Kestrum::PropertyTree& node)
{
    writer.writeMap(value.counts, node);
}

void RecordKind<LibraryTerrain>::afterRead(LibraryTerrain& record)
{
    record.calculateBorderOffsets();
}

}
