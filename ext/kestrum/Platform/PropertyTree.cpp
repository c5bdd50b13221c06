/*
 * Gives the value tree its conversions, checked access, building, comparison, merging and
 * differencing. The variant's index is the kind, and the methods branch on it. Scalars convert
 * leniently and fall back to a neutral value, while the tree's getters throw std::runtime_error
 * when the kind is wrong. A null tree is the starting point for building: append, insert and the
 * non-const operator[] first turn it into a list or map. Merging and differencing change trees in
 * place, descend by recursion and treat null members as the sign for removal.
 */
#include "PropertyTree.hpp"

#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Kestrum {

namespace {

const std::string g_emptyString;

[[noreturn]] void throwScalarExpected()
{
    throw std::runtime_error("Invalid variant access, scalar expected");
}
[[noreturn]] void throwListExpected()
{
    throw std::runtime_error("Invalid variant access, list expected");
}
[[noreturn]] void throwMapExpected()
{
    throw std::runtime_error("Invalid variant access, map expected");
}
[[noreturn]] void throwNotConvertibleToList()
{
    throw std::runtime_error("Trying to convert varaint to list on non-empty variant");
}
[[noreturn]] void throwNotConvertibleToMap()
{
    throw std::runtime_error("Trying to convert varaint to map on non-empty variant");
}

}

// ---------------------------------------------------------------------------
// PropertyTreeScalar

PropertyTreeScalar::PropertyTreeScalar(const char* value)
    : Base(std::in_place_index<4>, value)
{ }

bool PropertyTreeScalar::toBool() const
{
    switch (index()) {
        case 1: return *std::get_if<1>(this);
        case 2: return *std::get_if<2>(this) != 0;
        case 3: return *std::get_if<3>(this) != 0.0; // NaN != 0.0 holds, so NaN is true
        default: return false;
    }
}

int64_t PropertyTreeScalar::toInt() const
{
    switch (index()) {
        case 1: return *std::get_if<1>(this) ? 1 : 0;
        case 2: return *std::get_if<2>(this);
        case 3: {
            const double d = *std::get_if<3>(this);
            // The range is [-2^63, 2^63); NaN fails both comparisons.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
                return INT64_MIN;
            // In range, the fraction is cut off toward zero: -2.9 gives -2. A cast outside the
            // range would be undefined behaviour, so the check must come first.
            return static_cast<int64_t>(d);
        }
        default: return 0;
    }
}

double PropertyTreeScalar::toDouble() const
{
    switch (index()) {
        case 1: return *std::get_if<1>(this) ? 1.0 : 0.0;
        case 2: return static_cast<double>(*std::get_if<2>(this));
        case 3: return *std::get_if<3>(this);
        default: return 0.0;
    }
}

// When this scalar holds a string, the reference points into it and lasts only until the scalar is
// changed or destroyed. Numbers and bools are not formatted here; print() and dump() do that.
const std::string& PropertyTreeScalar::toString() const
{
    if (const auto* s = std::get_if<4>(this))
        return *s;
    return g_emptyString;
}

// Unlike toString(), a wrong kind gives a null pointer, which tells it apart from an empty string.
const char* PropertyTreeScalar::toCString() const
{
    if (const auto* s = std::get_if<4>(this))
        return s->c_str();
    return nullptr;
}

// Kinds are not converted first, so int 1 and double 1.0 differ. A NaN differs even from itself,
// which makes a tree holding one unequal to its own copy.
bool PropertyTreeScalar::operator==(const PropertyTreeScalar& other) const
{
    if (index() != other.index())
        return false;
    switch (index()) {
        case 1: return *std::get_if<1>(this) == *std::get_if<1>(&other);
        case 2: return *std::get_if<2>(this) == *std::get_if<2>(&other);
        case 3: return *std::get_if<3>(this) == *std::get_if<3>(&other);
        case 4: return *std::get_if<4>(this) == *std::get_if<4>(&other);
        default: return true;
    }
}

// ---------------------------------------------------------------------------
// PropertyTree

PropertyTree::PropertyTree(PropertyTreeScalar scalar)
    : Base(std::in_place_index<1>, std::move(scalar))
{ }

PropertyTree::PropertyTree(PropertyTreeMap map)
    : Base(std::in_place_index<3>, std::move(map))
{ }

PropertyTree::PropertyTree(const std::map<std::string, PropertyTreeScalar>& scalars)
    : Base(std::in_place_index<3>)
{
    auto& map = *std::get_if<3>(this);
    // The source is already in key order, so each key belongs at the end and the hint saves a
    // search. A null scalar still becomes a scalar node, for which the tree's own isNull() is
    // false.
    for (const auto& [key, scalar] : scalars)
        map.emplace_hint(map.end(), key, PropertyTree(scalar));
}

PropertyTree::PropertyTree(const PropertyTree& other) = default;

PropertyTree::PropertyTree(PropertyTree&& other) noexcept = default;

PropertyTree& PropertyTree::operator=(const PropertyTree& other)
{
    // A null or scalar holds no children, so `other` cannot live inside it.
    if (index() <= 1) {
        // The casts pick the variant's own assignment; without them this operator would call
        // itself.
        static_cast<Base&>(*this) = static_cast<const Base&>(other);
        return *this;
    }
    // Copy first: `other` may live inside this tree.
    PropertyTree copy(other);
    static_cast<Base&>(*this) = std::move(static_cast<Base&>(copy));
    return *this;
}

PropertyTree& PropertyTree::operator=(PropertyTree&& other) noexcept
{
    if (index() <= 1) {
        static_cast<Base&>(*this) = std::move(static_cast<Base&>(other));
        return *this;
    }
    // Move out first: `other` may live inside this tree.
    Base moved(std::move(static_cast<Base&>(other)));
    // The old children are destroyed here, `other` perhaps among them; its content is by then held
    // in `moved`.
    static_cast<Base&>(*this) = std::move(moved);
    return *this;
}

PropertyTree::~PropertyTree() = default;

const PropertyTreeScalar& PropertyTree::getScalar() const
{
    if (const auto* s = std::get_if<1>(this))
        return *s;
    throwScalarExpected();
}

PropertyTreeScalar& PropertyTree::getScalar()
{
    if (auto* s = std::get_if<1>(this))
        return *s;
    throwScalarExpected();
}

const PropertyTreeList& PropertyTree::getList() const
{
    if (const auto* l = std::get_if<2>(this))
        return *l;
    throwListExpected();
}

PropertyTreeList& PropertyTree::getList()
{
    if (auto* l = std::get_if<2>(this))
        return *l;
    throwListExpected();
}

const PropertyTreeMap& PropertyTree::getMap() const
{
    if (const auto* m = std::get_if<3>(this))
        return *m;
    throwMapExpected();
}

PropertyTreeMap& PropertyTree::getMap()
{
    if (auto* m = std::get_if<3>(this))
        return *m;
    throwMapExpected();
}

bool PropertyTree::contains(const std::string& key) const
{
    const auto* m = std::get_if<3>(this);
    return m && m->find(key) != m->end();
}

// The default covers a missing key and a tree that is not a map. A member that is present must be
// a scalar: a null, list or map there throws.
PropertyTreeScalar PropertyTree::value(const std::string& key, PropertyTreeScalar defaultValue) const
{
    if (const auto* m = std::get_if<3>(this)) {
        auto it = m->find(key);
        if (it != m->end())
            return it->second.getScalar();
    }
    return defaultValue;
}

// A null tree becomes a map and an unknown key gets a null child, so even a read through a
// non-const tree can add members. The const form throws in both cases.
PropertyTree& PropertyTree::operator[](const std::string& key)
{
    if (isNull())
        emplace<3>();
    auto* m = std::get_if<3>(this);
    if (!m)
        throwMapExpected();
    return (*m)[key];
}

const PropertyTree& PropertyTree::operator[](const std::string& key) const
{
    const auto* m = std::get_if<3>(this);
    if (!m)
        throwMapExpected();
    return m->at(key);
}

// `child` comes by value, so a tree can be appended to itself: the copy is made before this tree
// changes.
void PropertyTree::append(PropertyTree child)
{
    convertToList();
    std::get_if<2>(this)->push_back(std::move(child));
}

void PropertyTree::insert(const std::string& key, PropertyTree child)
{
    convertToMap();
    std::get_if<3>(this)->insert_or_assign(key, std::move(child));
}

// Only a null tree is really converted, to an empty list. A list keeps its items; a scalar or map
// throws and stays as it was.
void PropertyTree::convertToList()
{
    if (isNull())
        emplace<2>();
    else if (!isList())
        throwNotConvertibleToList();
}

void PropertyTree::convertToMap()
{
    if (isNull())
        emplace<3>();
    else if (!isMap())
        throwNotConvertibleToMap();
}

bool PropertyTree::operator==(const PropertyTree& other) const
{
    if (index() != other.index())
        return false;
    switch (index()) {
        case 1: return *std::get_if<1>(this) == *std::get_if<1>(&other);
        case 2: {
            const auto& a = *std::get_if<2>(this);
            const auto& b = *std::get_if<2>(&other);
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!(a[i] == b[i]))
                    return false;
            return true;
        }
        case 3: {
            const auto& a = *std::get_if<3>(this);
            const auto& b = *std::get_if<3>(&other);
            if (a.size() != b.size())
                return false;
            // Both maps are sorted by the same rule, so equal maps meet the same key at each step.
            // The size check above keeps `ib` from passing its end.
            for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
                if (ia->first != ib->first || !(ia->second == ib->second))
                    return false;
            return true;
        }
        default: return true;
    }
}

namespace {

// What a merge patch leaves of a map merged into a non-map: the map without its null members,
// at every depth of maps (lists are taken whole).
void removeNullMembers(PropertyTreeMap& map)
{
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.isNull()) {
            it = map.erase(it);
            continue;
        }
        // A child map emptied by the pruning stays: {a: {b: null}} becomes {a: {}}.
        if (auto* child = std::get_if<3>(&it->second))
            removeNullMembers(*child);
        ++it;
    }
}

// Both forms of the merge patch: a const patch is copied, an owned one hands over its nodes.
template<class Patch>
void mergePatchInto(PropertyTree& target, Patch&& patch)
{
    constexpr bool copies   = std::is_const_v<std::remove_reference_t<Patch>>;
    auto*          patchMap = std::get_if<3>(&patch);
    if (!patchMap) {
        target = std::forward<Patch>(patch);
        return;
    }
    if (!target.isMap()) {
        // Copied or taken whole, then pruned: a const patch may live inside the target.
        PropertyTreeMap whole = copies ? PropertyTreeMap(*patchMap) : PropertyTreeMap(std::move(*patchMap));
        removeNullMembers(whole);
        target = PropertyTree(std::move(whole));
        return;
    }
    auto& targetMap = *std::get_if<3>(&target);
    // Target {a: 1, b: {c: 2}} with patch {a: null, b: {d: 3}} ends as {b: {c: 2, d: 3}}: a is
    // erased and b is merged by recursion, where targetMap[key] first adds a null child for d that
    // then takes the 3.
    for (auto& [key, child] : *patchMap) {
        if (child.isNull())
            targetMap.erase(key);
        else if constexpr (copies)
            mergePatchInto(targetMap[key], child);
        else
            mergePatchInto(targetMap[key], std::move(child));
    }
}

}

void PropertyTree::mergePatch(PropertyTree& target, const PropertyTree& patch)
{
    mergePatchInto(target, patch);
}

void PropertyTree::mergePatch(PropertyTree& target, PropertyTree&& patch)
{
    mergePatchInto(target, std::move(patch));
}

// Equal subtrees become null on both sides. For {a: 1, b: 2} and {a: 1, b: 3} the wholes differ,
// the pair under a turns null and is erased, and {b: 2} and {b: 3} remain.
void PropertyTree::removeEqualValues(PropertyTree& first, PropertyTree& second)
{
    if (first == second) {
        first  = PropertyTree();
        second = PropertyTree();
        return;
    }
    if (first.isMap() && second.isMap()) {
        auto& a = *std::get_if<3>(&first);
        auto& b = *std::get_if<3>(&second);
        for (auto ia = a.begin(); ia != a.end();) {
            auto ib = b.find(ia->first);
            if (ib == b.end()) {
                ++ia;
                continue;
            }
            removeEqualValues(ia->second, ib->second);
            // Both are null only if the members were equal. A nested map emptied on one side
            // stays: {x: {a: 1}} and {x: {a: 1, b: 2}} leave {x: {}} and {x: {b: 2}}.
            if (ia->second.isNull() && ib->second.isNull()) {
                b.erase(ib);
                ia = a.erase(ia);
            } else {
                ++ia;
            }
        }
        return;
    }
    if (first.isList() && second.isList()) {
        auto&        a = *std::get_if<2>(&first);
        auto&        b = *std::get_if<2>(&second);
        const size_t n = std::min(a.size(), b.size());
        // Equal items become null but keep their place, so the others keep their index: [1, 2] and
        // [1, 3] leave [null, 2] and [null, 3]. Items past the shorter list stay untouched.
        for (size_t i = 0; i < n; ++i)
            removeEqualValues(a[i], b[i]);
    }
}

}
