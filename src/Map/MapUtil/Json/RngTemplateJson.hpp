#pragma once

#include "ZRMapUtilExport.hpp"

#include "Json/MapJson.hpp"
#include "Model/ZRRngTemplate.hpp"

#include "PropertyTree.hpp"

namespace Zarovia::MapJson {

// Resolves the base zones inside a template node's "zones" in place: bases are removed and
// every normal zone naming a "base" is merged over it.
ZRMAPUTIL_EXPORT void resolveZoneInheritance(Kestrum::PropertyTree& templateNode);

// Reads the template members from a template node whose inheritance is resolved.
ZRMAPUTIL_EXPORT void readRngTemplate(const Reader& reader, const Kestrum::PropertyTree& templateNode, ZRRngTemplate& out);

}
