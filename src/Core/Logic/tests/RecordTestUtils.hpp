#pragma once

// Reading one record through its table reader, and checking reader failures.

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Zarovia::Testing {

using Zarovia::Testing::FakeGameDatabase;

template<class T>
T readFresh(const PropertyTree& tree, const Zarovia::Core::IGameDatabase* database = nullptr)
{
    T record;
    readRecord(database, record, tree);
    return record;
}

// The message of the runtime error that reading the record throws, or "" when it reads.
template<class T>
std::string readError(const PropertyTree& tree, const Zarovia::Core::IGameDatabase* database = nullptr)
{
    try {
        readFresh<T>(tree, database);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}
