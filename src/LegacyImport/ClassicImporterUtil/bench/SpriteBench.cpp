// Decoding and re-encoding of a generated 8-group, 64-frame DEF per codec, and DEF to native sprite.

#include "LegacySprite.hpp"

#include "ByteOrderStream.hpp"
#include "TestUtils.hpp"


#include <benchmark/benchmark.h>

using namespace Zarovia;
using Kestrum::ByteArrayHolder;
using Kestrum::ByteOrderBuffer;
using Kestrum::ByteOrderDataStream;

namespace {

constexpr int kGroups = 8, kFramesPerGroup = 8, kSide = 96;

// A creature-like frame: transparent surroundings, a shadow, a body of many colours.
Bitmap makeFrame(int index, Bitmap::Compression compression)
{
    Bitmap bitmap;
    bitmap.m_compression         = Bitmap::Compression::None;
    bitmap.m_compressionOriginal = compression;
    bitmap.m_pixFormat           = Bitmap::PixFormat::Gray;
    bitmap.m_width = bitmap.m_height = kSide;
    bitmap.m_rows.assign(kSide, PixelRow(kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2 - index % 5, dy = y - kSide / 2;
            uint8_t   v = 0;
            if (dx * dx + dy * dy < 900)
                v = static_cast<uint8_t>(10 + (x * 7 + y * 3 + index) % 200);
            else if (y > kSide * 3 / 4 && dx * dx < 1200)
                v = 1;
            bitmap.m_rows[size_t(y)][size_t(x)].m_alphaOrGray = v;
        }
    bitmap.compressRle();
    return bitmap;
}

std::string makeDef(Bitmap::Compression compression)
{
    LegacySprite sprite;
    sprite.m_format         = LegacySprite::BinaryFormat::DEF;
    sprite.m_defType        = LegacySprite::DefType::BattleSprite;
    sprite.m_boundaryWidth  = kSide;
    sprite.m_boundaryHeight = kSide;
    for (int i = 0; i < 256; ++i)
        sprite.m_palette.m_table.push_back(Pixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 40, 255});
    uint64_t index = 0;
    for (int g = 0; g < kGroups; ++g) {
        LegacySprite::Group group;
        group.m_groupId = g;
        for (int f = 0; f < kFramesPerGroup; ++f, ++index) {
            sprite.m_bitmaps.push_back(makeFrame(static_cast<int>(index), compression));
            LegacySprite::Frame frame;
            frame.m_hasBitmap      = true;
            frame.m_bitmapIndex    = index;
            frame.m_headerIndex    = index;
            frame.m_binaryOrder    = index;
            frame.m_bitmapWidth    = kSide;
            frame.m_bitmapHeight   = kSide;
            frame.m_boundaryWidth  = kSide;
            frame.m_boundaryHeight = kSide;
            frame.m_bitmapFilename = "frame" + std::to_string(index);
            group.m_frames.push_back(frame);
        }
        sprite.m_groups.push_back(group);
    }
    ByteArrayHolder     holder;
    ByteOrderBuffer     buffer(holder, true);
    ByteOrderDataStream stream(buffer);
    sprite.writeBinary(stream);
    return std::string(holder.ref().begin(), holder.ref().end());
}

LegacySprite readDef(const std::string& bytes)
{
    ByteArrayHolder holder;
    holder.ref().assign(bytes.begin(), bytes.end());
    ByteOrderBuffer     buffer(holder, false);
    ByteOrderDataStream stream(buffer);
    LegacySprite        sprite;
    sprite.m_format = LegacySprite::BinaryFormat::DEF;
    sprite.readBinary(stream);
    return sprite;
}

Bitmap::Compression codec(int64_t arg)
{
    return static_cast<Bitmap::Compression>(arg);
}

void setLabel(benchmark::State& state, const std::string& bytes)
{
    static const char* names[] = {"", "None", "RLE1", "RLE2", "RLE3"};
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(bytes.size() / 1024) + " KiB");
    state.counters["frames/s"] = benchmark::Counter(kGroups * kFramesPerGroup, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DefDecode(benchmark::State& state)
{
    const std::string bytes = makeDef(codec(state.range(0)));
    for (auto _ : state) {
        LegacySprite sprite = readDef(bytes);
        for (Bitmap& bitmap : sprite.m_bitmaps)
            bitmap.uncompressRle();
        benchmark::DoNotOptimize(sprite.m_bitmaps.back().m_rows.data());
    }
    setLabel(state, bytes);
}

void BM_DefEncode(benchmark::State& state)
{
    const std::string bytes = makeDef(codec(state.range(0)));
    LegacySprite      rows  = readDef(bytes);
    for (Bitmap& bitmap : rows.m_bitmaps)
        bitmap.uncompressRle();
    for (auto _ : state) {
        LegacySprite sprite = rows;
        for (Bitmap& bitmap : sprite.m_bitmaps)
            bitmap.compressRle();
        ByteArrayHolder     holder;
        ByteOrderBuffer     buffer(holder, true);
        ByteOrderDataStream stream(buffer);
        sprite.writeBinary(stream);
        benchmark::DoNotOptimize(holder.data());
    }
    setLabel(state, bytes);
}

void BM_DefToNativeSprite(benchmark::State& state)
{
    const std::string         bytes = makeDef(codec(state.range(0)));
    Zarovia::Testing::TempDir dir;
    for (auto _ : state) {
        LegacySprite sprite = readDef(bytes);
        sprite.setEmbeddedBitmapData(false, true);
        sprite.saveGuiSprite(dir / "unit.zrsprite.json", Kestrum::PropertyTree());
    }
    setLabel(state, bytes);
}

BENCHMARK(BM_DefDecode)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefEncode)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefToNativeSprite)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}
