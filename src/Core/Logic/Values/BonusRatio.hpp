#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>

namespace Zarovia::Core {

// Exact ratio num/denom of signed 64-bit integers; every operation leaves it normalised.
// The neutral bonus is 0/1 (the default), the neutral multiplier 1/1.
class ZRCORELOGIC_EXPORT BonusRatio {
public:
    constexpr BonusRatio() = default;
    constexpr explicit BonusRatio(int64_t value)
        : m_num(value)
    { }
    BonusRatio(int64_t num, int64_t denom);

    constexpr int64_t num() const { return m_num; }
    constexpr int64_t denom() const { return m_denom; }

    // Divides both members by their greatest common divisor; -a/-b becomes a/b, a/-b stays.
    // 0/0 is left as it is.
    static void normalize(BonusRatio& ratio);

    // this = num/denom, normalised.
    void set(int64_t num, int64_t denom);

    BonusRatio& operator+=(const BonusRatio& other);
    BonusRatio& operator*=(const BonusRatio& other);

    friend ZRCORELOGIC_EXPORT BonusRatio operator+(const BonusRatio& a, const BonusRatio& b);
    friend ZRCORELOGIC_EXPORT BonusRatio operator*(const BonusRatio& a, const BonusRatio& b);
    friend ZRCORELOGIC_EXPORT BonusRatio operator-(const BonusRatio& a);

    // Exact comparisons for any signs of the denominators. With a zero denominator the ratio has
    // no value; such ratios compare by their members so that nothing divides by zero.
    friend ZRCORELOGIC_EXPORT bool operator==(const BonusRatio& a, const BonusRatio& b);
    friend ZRCORELOGIC_EXPORT bool operator<(const BonusRatio& a, const BonusRatio& b);
    friend bool                    operator<=(const BonusRatio& a, const BonusRatio& b) { return !(b < a); }
    friend bool                    operator>(const BonusRatio& a, const BonusRatio& b) { return b < a; }
    friend bool                    operator>=(const BonusRatio& a, const BonusRatio& b) { return !(a < b); }

private:
    friend struct Kestrum::Reflection::MetaInfo<BonusRatio>;

    int64_t m_num   = 0;
    int64_t m_denom = 1;
};

// The integer part of a ratio, toward zero; 0 for a ratio without value (zero denominator).
constexpr int64_t truncated(const BonusRatio& ratio)
{
    return ratio.denom() == 0 ? 0 : ratio.num() / ratio.denom();
}

// value + value * ratio, the quotient truncated toward zero.
ZRCORELOGIC_EXPORT int64_t applyBonus(int32_t value, const BonusRatio& ratio);

}

// Object form {"num", "denom"} (not normalised; the reflected default is 0/0) or the text "num/denom"
// (normalised; no "/" or a zero denom gives 0/0).
template<>
struct ZRCORELOGIC_EXPORT Kestrum::Reflection::MetaInfo<Zarovia::Core::BonusRatio> {
    using T = Zarovia::Core::BonusRatio;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"num", &T::m_num},
            Field{"denom", &T::m_denom},
        };
    }
    static T    makeDefault();
    static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::BonusRatio)
