/*
 * Nested calls build a whole tree in one expression: S wraps a scalar, while L and M put finished
 * subtrees into a list or a map.
 */
#pragma once

// Short builders of property trees for tests.

#include "PropertyTree.hpp"

#include <initializer_list>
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
    // Converted before the loop, so that a call without elements still gives a list.
    tree.convertToList();
    for (const auto& element : elements)
        tree.append(element);
    return tree;
}

inline PropertyTree M(std::initializer_list<std::pair<const char*, PropertyTree>> entries)
{
    PropertyTree tree;
    tree.convertToMap();
    for (const auto& [key, value] : entries)
        tree.insert(key, value);
    return tree;
}

}
