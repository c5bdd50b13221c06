#pragma once

#include "Converter/MapConverter.hpp"

#include "ByteArrayHolder.hpp"
#include "ByteOrderStream.hpp"
#include "FileIOUtils.hpp"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia {

// Paths in messages and log lines.
using Kestrum::pathToUtf8;

inline std::runtime_error notAvailable(const std::string& what)
{
    return std::runtime_error(what + " is not available yet.");
}

// Fails with "Buffer needs to be in Compressed state." or its Uncompressed twin.
void requireState(const MapConverter::FileBuffer& buffer, MapConverter::BufferState state);

// Lets a record read itself from unpacked bytes in little-endian order; a reader failure is
// rethrown with ", offset=" and the read offset reached.
void readRecordBytes(const Kestrum::ByteArrayHolder& data, const std::function<void(Kestrum::ByteOrderDataStream&)>& reader);
// A new byte vector holding the parts one after another.
Kestrum::ByteArrayHolder joinParts(const std::vector<Kestrum::ByteArrayHolder>& parts);

// A new byte vector that a record writes itself into.
Kestrum::ByteArrayHolder writeRecordBytes(const std::function<void(Kestrum::ByteOrderDataStream&)>& writer);

}
