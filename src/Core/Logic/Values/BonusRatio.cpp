/*
 * Does exact fraction arithmetic on 64-bit integers and reads fractions from text. Results pass
 * through the two-argument constructor, which reduces them, so operators can build unreduced
 * values freely. Sums and comparisons first bring both sides to a common denominator, and a zero
 * denominator takes a separate path wherever a division would follow.
 */
#include "Values/BonusRatio.hpp"

#include "Reflection/CompactText.hpp"

#include <string>

namespace Zarovia::Core {

namespace {

uint64_t magnitude(int64_t value)
{
    // Negates as unsigned, since negating INT64_MIN as a signed value would overflow; it gives
    // 2^63 here.
    return value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
}

// Binary (Stein) greatest common divisor; gcd(0, d) = d.
uint64_t gcd(uint64_t a, uint64_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    int shift = 0;
    // Strips the shared factors of two and counts them for the final shift: 12 and 18 become 6 and
    // 9 with shift 1, the loop below finds 3, and 3 << 1 is 6.
    while (((a | b) & 1) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1) == 0)
        a >>= 1;
    do {
        while ((b & 1) == 0)
            b >>= 1;
        if (a > b) {
            const uint64_t t = a;
            a                = b;
            b                = t;
        }
        // Both are odd here, so the difference is even and the next round can halve it; it reaches
        // 0 once the two are equal.
        b -= a;
    } while (b != 0);
    return a << shift;
}

// Plain 64-bit arithmetic that wraps instead of overflowing.
int64_t mul(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) * uint64_t(b));
}

int64_t add(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) + uint64_t(b));
}

uint64_t lcm(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    // Divides before multiplying to keep the intermediate value small.
    return (a / gcd(a, b)) * b;
}

// Both numerators scaled to the common denominator; false when a denominator is zero.
bool scaledNumerators(const BonusRatio& a, const BonusRatio& b, int64_t& sa, int64_t& sb)
{
    if (a.denom() == 0 || b.denom() == 0)
        return false;
    const int64_t l = int64_t(lcm(magnitude(a.denom()), magnitude(b.denom())));
    // The signed division moves a negative denominator's sign to the numerator: 1/-2 and -1/2 both
    // scale to -1 over 2.
    sa              = mul(l / a.denom(), a.num());
    sb              = mul(l / b.denom(), b.num());
    return true;
}

}

BonusRatio::BonusRatio(int64_t num, int64_t denom)
    : m_num(num)
    , m_denom(denom)
{
    normalize(*this);
}

void BonusRatio::normalize(BonusRatio& ratio)
{
    const uint64_t g = gcd(magnitude(ratio.m_num), magnitude(ratio.m_denom));
    // Only 0/0 has a divisor of 0, and dividing by it must be avoided.
    if (g == 0)
        return;
    if (g > 1) {
        // g fits int64 unless both members are INT64_MIN or one is and the other is 0.
        if (g > uint64_t(INT64_MAX)) {
            ratio.m_num   = ratio.m_num == 0 ? 0 : (ratio.m_num < 0 ? -1 : 1);
            ratio.m_denom = ratio.m_denom == 0 ? 0 : (ratio.m_denom < 0 ? -1 : 1);
        } else {
            ratio.m_num /= int64_t(g);
            ratio.m_denom /= int64_t(g);
        }
    }
    if (ratio.m_num < 0 && ratio.m_denom < 0) {
        ratio.m_num   = mul(ratio.m_num, -1);
        ratio.m_denom = mul(ratio.m_denom, -1);
    }
}

void BonusRatio::set(int64_t num, int64_t denom)
{
    *this = BonusRatio(num, denom);
}

BonusRatio operator+(const BonusRatio& a, const BonusRatio& b)
{
    const int64_t l = int64_t(lcm(magnitude(a.denom()), magnitude(b.denom())));
    // One zero denominator is enough to give a sum over 0. Otherwise 1/2 + 1/3 scales to 3 and 2
    // over 6, giving 5/6.
    if (l == 0)
        return BonusRatio(add(a.num(), b.num()), 0);
    return BonusRatio(add(mul(l / a.denom(), a.num()), mul(l / b.denom(), b.num())), l);
}

BonusRatio operator*(const BonusRatio& a, const BonusRatio& b)
{
    return BonusRatio(mul(a.num(), b.num()), mul(a.denom(), b.denom()));
}

BonusRatio operator-(const BonusRatio& a)
{
    return BonusRatio(mul(a.num(), -1), a.denom());
}

BonusRatio& BonusRatio::operator+=(const BonusRatio& other)
{
    return *this = *this + other;
}

BonusRatio& BonusRatio::operator*=(const BonusRatio& other)
{
    return *this = *this * other;
}

bool operator==(const BonusRatio& a, const BonusRatio& b)
{
    int64_t sa = 0, sb = 0;
    if (!scaledNumerators(a, b, sa, sb))
        return a.num() == b.num() && a.denom() == b.denom();
    return sa == sb;
}

bool operator<(const BonusRatio& a, const BonusRatio& b)
{
    int64_t sa = 0, sb = 0;
    // Without a common denominator the denominators decide the order first, then the numerators.
    if (!scaledNumerators(a, b, sa, sb))
        return a.denom() != b.denom() ? a.denom() < b.denom() : a.num() < b.num();
    return sa < sb;
}

// Rounds once, at the end: 10 with 1/4 gives 5/2 + 10 = 25/2, hence 12. A ratio with a zero
// denominator leaves the value unchanged.
int64_t applyBonus(int32_t value, const BonusRatio& ratio)
{
    const BonusRatio base(value);
    const BonusRatio sum = base * ratio + base;
    if (sum.denom() == 0)
        return value;
    return sum.num() / sum.denom();
}

}

using Zarovia::Core::BonusRatio;

BonusRatio Kestrum::Reflection::MetaInfo<BonusRatio>::makeDefault()
{
    BonusRatio ratio;
    // Set directly, because the C++ default is 0/1 and the reflected one must be 0/0.
    ratio.m_denom = 0;
    return ratio;
}

bool Kestrum::Reflection::MetaInfo<BonusRatio>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    // Anything but a string returns false with out untouched.
    if (!in.isScalar() || !in.getScalar().isString())
        return false;
    const std::string& text  = in.getScalar().toString();
    int64_t            num   = 0;
    int64_t            denom = 0;
    const auto         slash = text.find('/');
    if (slash != std::string::npos) {
        const int64_t n = leadingInteger(std::string_view(text).substr(0, slash));
        const int64_t d = leadingInteger(std::string_view(text).substr(slash + 1));
        if (d != 0) {
            // The constructor reduces the pair, so "6/8" is stored as 3 and 4.
            BonusRatio ratio(n, d);
            num   = ratio.num();
            denom = ratio.denom();
        }
    }
    out          = PropertyTree();
    out["num"]   = PropertyTree(PropertyTreeScalar(num));
    out["denom"] = PropertyTree(PropertyTreeScalar(denom));
    return true;
}
