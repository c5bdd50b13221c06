#pragma once

#include "KestrumPlatformExport.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Kestrum {

class PropertyTree;

namespace Detail {
// Blocks of the tree's lists and map nodes, taken from per-thread pools of fixed-size blocks
// carved out of large slabs (larger requests go to the general allocator). Freed blocks return
// to the pool of the freeing thread and are kept for reuse by the process.
KESTRUMPLATFORM_EXPORT void* allocateTreeBlock(std::size_t size);
KESTRUMPLATFORM_EXPORT void  freeTreeBlock(void* block, std::size_t size) noexcept;
}

template<class T>
struct PropertyTreeAllocator {
    using value_type = T;

    PropertyTreeAllocator() = default;
    template<class U>
    PropertyTreeAllocator(const PropertyTreeAllocator<U>&) noexcept
    { }

    T*   allocate(std::size_t n) { return static_cast<T*>(Detail::allocateTreeBlock(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { Detail::freeTreeBlock(block, n * sizeof(T)); }

    template<class U>
    bool operator==(const PropertyTreeAllocator<U>&) const noexcept
    {
        return true;
    }
};

using PropertyTreeList = std::vector<PropertyTree, PropertyTreeAllocator<PropertyTree>>;
// Keys compare transparently, so that a key is looked up by its text without making a string.
using PropertyTreeMap =
    std::map<std::string, PropertyTree, std::less<>, PropertyTreeAllocator<std::pair<const std::string, PropertyTree>>>;

// Leaf value: null, bool, 64-bit int, double or string (in this alternative order).
class KESTRUMPLATFORM_EXPORT PropertyTreeScalar : public std::variant<std::monostate, bool, int64_t, double, std::string> {
public:
    using Base = std::variant<std::monostate, bool, int64_t, double, std::string>;

    PropertyTreeScalar() = default;
    PropertyTreeScalar(bool value)
        : Base(std::in_place_index<1>, value)
    { }
    PropertyTreeScalar(const char* value);
    PropertyTreeScalar(std::string value)
        : Base(std::in_place_index<4>, std::move(value))
    { }
    // Signed types are sign-extended, unsigned types zero-extended.
    template<std::integral T>
    requires(!std::is_same_v<T, bool>) PropertyTreeScalar(T value)
        : Base(std::in_place_index<2>, static_cast<int64_t>(value))
    { }
    PropertyTreeScalar(double value)
        : Base(std::in_place_index<3>, value)
    { }

    bool isNull() const { return index() == 0; }
    bool isBool() const { return index() == 1; }
    bool isInt() const { return index() == 2; }
    bool isDouble() const { return index() == 3; }
    bool isString() const { return index() == 4; }

    // Conversions never fail: a wrong kind gives the neutral value.
    bool               toBool() const;
    int64_t            toInt() const;
    double             toDouble() const;
    const std::string& toString() const;
    const char*        toCString() const;

    void convertTo(std::string& out) const { out = toString(); }
    void convertTo(bool& out) const { out = toBool(); }

    bool operator==(const PropertyTreeScalar& other) const;

    // Readable (JSON-like) form; a double is written so that it reads back as the same double.
    void print(std::ostream& out, bool quoteStrings, bool escapeStrings) const;
    // Debug form: strings in single quotes, doubles as "%f" followed by "f".
    std::string dump() const;
};

// Value tree: null, scalar, list or map with byte-wise sorted keys (in this alternative order).
class KESTRUMPLATFORM_EXPORT PropertyTree
    : public std::variant<std::monostate, PropertyTreeScalar, PropertyTreeList, PropertyTreeMap> {
public:
    using Base = std::variant<std::monostate, PropertyTreeScalar, PropertyTreeList, PropertyTreeMap>;

    // Printer settings; the defaults are those of readable JSON.
    struct DumpParams {
        int    m_indentWidth       = 4;
        size_t m_maxInlineListSize = 10;
        bool   m_debugForm         = false;
        bool   m_quoteKeys         = true;
        bool   m_quoteStrings      = true;
        bool   m_escapeStrings     = true;
        bool   m_inlineLists       = true;
        bool   m_inlineMaps        = true;
    };

    PropertyTree() = default;
    PropertyTree(PropertyTreeScalar scalar);
    PropertyTree(PropertyTreeMap map);
    PropertyTree(const std::map<std::string, PropertyTreeScalar>& scalars);

    PropertyTree(const PropertyTree& other);
    PropertyTree(PropertyTree&& other) noexcept;
    PropertyTree& operator=(const PropertyTree& other);
    PropertyTree& operator=(PropertyTree&& other) noexcept;
    ~PropertyTree();

    bool isNull() const { return index() == 0; }
    bool isScalar() const { return index() == 1; }
    bool isList() const { return index() == 2; }
    bool isMap() const { return index() == 3; }

    const PropertyTreeScalar& getScalar() const;
    PropertyTreeScalar&       getScalar();
    const PropertyTreeList&   getList() const;
    PropertyTreeList&         getList();
    const PropertyTreeMap&    getMap() const;
    PropertyTreeMap&          getMap();

    bool               contains(const std::string& key) const;
    PropertyTreeScalar value(const std::string& key, PropertyTreeScalar defaultValue) const;

    PropertyTree&       operator[](const std::string& key);
    const PropertyTree& operator[](const std::string& key) const;

    void append(PropertyTree child);
    void insert(const std::string& key, PropertyTree child);
    void convertToList();
    void convertToMap();

    bool operator==(const PropertyTree& other) const;

    // JSON merge patch (RFC 7386); lists are replaced whole. The second form takes the patch's
    // nodes instead of copying them and leaves the patch in an unspecified state.
    static void mergePatch(PropertyTree& target, const PropertyTree& patch);
    static void mergePatch(PropertyTree& target, PropertyTree&& patch);
    // Strips from both trees what they have in common, leaving their differences.
    static void removeEqualValues(PropertyTree& first, PropertyTree& second);

    void        dump(std::ostream& out, const DumpParams& params, int level) const;
    static void printReadableJson(std::ostream& out, const PropertyTree& tree);
};

// Debug form of the tree, then a line break.
KESTRUMPLATFORM_EXPORT std::ostream& operator<<(std::ostream& out, const PropertyTree& tree);

}
