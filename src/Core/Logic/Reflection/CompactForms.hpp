#pragma once

// Compact JSON forms of record value types, turned into their map form before reading.
// Each returns false when the node is not in its compact form (the reader then reads the node
// itself, so a malformed text ends in "Invalid variant access, map expected"). The record types
// call them from their MetaInfo::transformTreeRead.

#include "ZRCoreLogicExport.hpp"

#include "PropertyTree.hpp"

namespace Zarovia::Core {

// Object definitions by variant: text S gives {"m": {"": S}}, the empty text {}. Any scalar passes.
ZRCORELOGIC_EXPORT bool compactObjectDefMappings(const Kestrum::PropertyTree& in, Kestrum::PropertyTree& out);
// Resource amounts: "gold=500,wood=5", a bare number for gold, "" or "0" for none.
ZRCORELOGIC_EXPORT bool compactResourceAmount(const Kestrum::PropertyTree& in, Kestrum::PropertyTree& out);
// Hero start stack: "unit" or "unit=min-max" with both bounds above 0.
ZRCORELOGIC_EXPORT bool compactStartStack(const Kestrum::PropertyTree& in, Kestrum::PropertyTree& out);
// Unit traits: a list of names, each becoming a key with true.
ZRCORELOGIC_EXPORT bool compactUnitTraits(const Kestrum::PropertyTree& in, Kestrum::PropertyTree& out);
// Unit with count: "unit=n" with n above 0.
ZRCORELOGIC_EXPORT bool compactUnitWithCount(const Kestrum::PropertyTree& in, Kestrum::PropertyTree& out);

}
