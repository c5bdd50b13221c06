/*
 * Builds property trees from nested calls, so a test can write its input or its expected output as
 * one expression. The builders return finished trees by value, which lets scalars, lists and maps
 * nest in one another. PrintTo lives in the namespace of PropertyTree because GoogleTest finds it
 * by argument-dependent lookup when an assertion on trees fails.
 */
#pragma once

// Short builders of property trees for tests.

#include "PropertyTree.hpp"

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

namespace Zarovia::Testing {

using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;

inline PropertyTree S(PropertyTreeScalar scalar)
{
    return PropertyTree(std::move(scalar));
}

inline PropertyTree L(std::initializer_list<PropertyTree> elements)
{
    PropertyTree tree;
    // Converted before the loop, so L({}) still yields a list although nothing is appended.
    tree.convertToList();
    for (const auto& element : elements)
        tree.append(element);
    return tree;
}

inline PropertyTree M(std::initializer_list<std::pair<const char*, PropertyTree>> entries)
{
    PropertyTree tree;
    // For the same reason M({}) is an empty map, which the writer tests expect when each member is
    // omitted.
    tree.convertToMap();
    for (const auto& [key, value] : entries)
        tree.insert(key, value);
    return tree;
}

}

namespace Kestrum {

// Failure output of tests: a compact JSON-like form.
inline void PrintTo(const PropertyTree& tree, std::ostream* out)
{
    if (tree.isNull()) {
        *out << "null";
    } else if (tree.isScalar()) {
        // A scalar can itself be null, so it prints differently from a null tree.
        const PropertyTreeScalar& s = tree.getScalar();
        if (s.isNull())
            *out << "<null scalar>";
        else if (s.isBool())
            *out << (s.toBool() ? "true" : "false");
        else if (s.isInt())
            *out << s.toInt();
        else if (s.isDouble())
            *out << s.toDouble() << "d";
        else
            *out << '"' << s.toString() << '"';
    } else if (tree.isList()) {
        *out << "[";
        const char* sep = "";
        for (const auto& child : tree.getList()) {
            *out << sep;
            PrintTo(child, out);
            sep = ", ";
        }
        *out << "]";
    } else {
        *out << "{";
        const char* sep = "";
        for (const auto& [key, child] : tree.getMap()) {
            *out << sep << '"' << key << "\": ";
            PrintTo(child, out);
            sep = ", ";
        }
        *out << "}";
    }
}

}
