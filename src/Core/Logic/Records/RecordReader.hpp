#pragma once

// The table reader of every record kind: the fields, then the kind's optional afterRead.

#include "Records/RecordKind.hpp"
#include "Reflection/Reflection.hpp"

namespace Zarovia::Core {

template<class T>
requires requires
{
    RecordKind<T>::key;
}
void readRecord(const IGameDatabase* database, T& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
    if constexpr (requires { RecordKind<T>::afterRead(record); })
        RecordKind<T>::afterRead(record);
}

}
