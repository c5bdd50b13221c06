// JSON form of the bitmap records, through the field tables of the reflection engine.

#include "BitmapMeta.hpp"

namespace Zarovia {

namespace {
constexpr Kestrum::Reflection::PropertyTreeReader s_bitmapReader{};
constexpr Kestrum::Reflection::PropertyTreeWriter s_bitmapWriter{.resetTarget = true, .omitDefaults = true};
}

// Gives eight lowercase hex digits in the order red, green, blue, alphaOrGray: 255, 128, 0, 16
// becomes "ff800010". MetaInfo<Pixel> writes this text and parses it back, so the order must stay
// the same in both.
std::string Pixel::toString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string           text(8, '0');
    const uint8_t         bytes[4] = {m_r, m_g, m_b, m_alphaOrGray};
    for (int i = 0; i < 4; ++i) {
        text[i * 2]     = digits[bytes[i] >> 4];
        text[i * 2 + 1] = digits[bytes[i] & 15];
    }
    return text;
}

void readPixelList(const Kestrum::PropertyTree& node, std::vector<Pixel>& pixels)
{
    s_bitmapReader.readValue(node, pixels);
}

// The keys and members come from MetaInfo<Bitmap>; a member absent from that table is not read.
void Bitmap::fromJson(const Kestrum::PropertyTree& node)
{
    s_bitmapReader.readStruct(node, *this);
}

void Bitmap::toJson(Kestrum::PropertyTree& node) const
{
    s_bitmapWriter.writeStruct(*this, node);
}

}
