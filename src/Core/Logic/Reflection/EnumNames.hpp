#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace Kestrum::Reflection {

template<class E>
struct EnumEntry {
    std::string_view name;
    E                value{};
};

// Compile-time name table of one enum. Lookups are exact (case-sensitive, byte by byte) in both
// directions; a name that is not in the table gives the fallback, a value without a name gives "".
// Two entries may share a value (the first declared name is written), never a name.
template<class E, std::size_t N>
class EnumTable {
    static_assert(std::is_enum_v<E>);
    static_assert(N > 0);

public:
    using Underlying = std::underlying_type_t<E>;

    constexpr EnumTable(E fallback, const EnumEntry<E> (&entries)[N])
        : m_fallback(fallback)
    {
        for (std::size_t i = 0; i < N; ++i) {
            m_byName[i]  = entries[i];
            m_byValue[i] = entries[i];
        }
        // Stable insertion sorts: tables are small and this runs at compile time.
        for (std::size_t i = 1; i < N; ++i) {
            for (std::size_t j = i; j > 0 && m_byName[j].name < m_byName[j - 1].name; --j)
                swap(m_byName[j], m_byName[j - 1]);
            for (std::size_t j = i; j > 0 && underlying(m_byValue[j].value) < underlying(m_byValue[j - 1].value); --j)
                swap(m_byValue[j], m_byValue[j - 1]);
        }
        for (std::size_t i = 1; i < N; ++i) {
            if (m_byName[i].name == m_byName[i - 1].name)
                throw std::logic_error("duplicate enum name"); // a compile error in a constant table
        }
    }

    constexpr E fromName(std::string_view name) const
    {
        std::size_t lo = 0, hi = N;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (m_byName[mid].name < name)
                lo = mid + 1;
            else
                hi = mid;
        }
        return (lo < N && m_byName[lo].name == name) ? m_byName[lo].value : m_fallback;
    }

    constexpr std::string_view toName(E value) const
    {
        const Underlying key = underlying(value);
        std::size_t      lo = 0, hi = N;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (underlying(m_byValue[mid].value) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return (lo < N && underlying(m_byValue[lo].value) == key) ? m_byValue[lo].name : std::string_view();
    }

    constexpr E           fallback() const { return m_fallback; }
    constexpr std::size_t size() const { return N; }

private:
    static constexpr Underlying underlying(E value) { return static_cast<Underlying>(value); }
    static constexpr void       swap(EnumEntry<E>& a, EnumEntry<E>& b)
    {
        EnumEntry<E> t = a;
        a              = b;
        b              = t;
    }

    E                           m_fallback;
    std::array<EnumEntry<E>, N> m_byName{};
    std::array<EnumEntry<E>, N> m_byValue{};
};

template<class E, std::size_t N>
constexpr EnumTable<E, N> makeEnumTable(E fallback, const EnumEntry<E> (&entries)[N])
{
    return EnumTable<E, N>(fallback, entries);
}

// Specialised once per named enum, next to the enum:
//   template<> struct EnumNames<E> { static constexpr auto s_table = makeEnumTable<E>(E::X, {{"x", E::X}, ...}); };
template<class E>
struct EnumNames;

template<class E>
concept NamedEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::s_table.fromName(std::string_view());
};

template<NamedEnum E>
constexpr E enumFromName(std::string_view name)
{
    return EnumNames<E>::s_table.fromName(name);
}

template<NamedEnum E>
constexpr std::string_view enumToName(E value)
{
    return EnumNames<E>::s_table.toName(value);
}

}
