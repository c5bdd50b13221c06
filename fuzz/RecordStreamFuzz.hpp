#pragma once

// Shared pieces of the fuzz targets over binary records with readBinary / writeBinary.

#include "ByteOrderStream.hpp"
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace ZrFuzz {

template<class Record>
std::vector<uint8_t> writeRecord(const Record& record)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    record.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

// The bytes of a record that was read: a write that fails breaks the invariant `what`.
template<class Record>
std::vector<uint8_t> writeReadRecord(const Record& record, const char* what)
{
    try {
        return writeRecord(record);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        check(false, what);
    }
    return {};
}

// False when the reader refuses the bytes.
template<class Record>
bool readRecord(Record& record, const std::vector<uint8_t>& bytes)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        record.readBinary(stream);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}
