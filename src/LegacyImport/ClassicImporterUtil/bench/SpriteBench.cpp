// DEF sprites read beside the limit of a tight RLE decode of the same frames (BenchLimit.hpp): the
// real sprites under tests/data/graphics, and a generated 8-group, 64-frame DEF per codec. rows:0
// reads the sprite as a round trip does (every frame's RLE items), rows:1 as a conversion to images
// does (every frame straight into its pixel rows). The limit decodes every frame's data block,
// found beforehand, into rows of pixels of the same kind (4 bytes, the value in the last), one
// vector a row as a bitmap holds them. Then the generated DEF re-encoded, and DEF to native sprite.
// Figures (one core, taskset, medians of 9; ours/limit; before: the items read, then uncompressed):
//   rows:0  CARMADL 0.87 (1.35 before), nymph 0.97 (1.50), CPKMAN 0.95 (1.48), grastl 1.33 (2.41),
//           AVWalmb 0.91 (1.44); generated None 1.30 (2.73), RLE1 0.56 (0.87), RLE2 0.67 (1.04),
//           RLE3 0.78 (1.29)
//   rows:1  CARMADL 1.10 (2.83), nymph 1.06 (3.05), CPKMAN 1.05 (2.92), grastl 1.33 (2.41), AVWalmb
//           1.09 (2.87); generated None 1.24 (2.73), RLE1 1.10 (2.13), RLE2 1.04 (2.40), RLE3 1.04 (2.72)

#include "BenchLimit.hpp"
#include "LegacySprite.hpp"

#include "ByteOrderStream.hpp"
#include "FileIOUtils.hpp"
#include "TestUtils.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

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

ByteArrayHolder holderOf(const std::string& bytes)
{
    ByteArrayHolder holder;
    holder.ref().assign(bytes.begin(), bytes.end());
    return holder;
}

// The DEF read; `rows`: every frame straight into its pixel rows, as a conversion to images reads it.
LegacySprite readDef(const ByteArrayHolder& holder, bool rows = false)
{
    ByteOrderBuffer     buffer(holder, false);
    ByteOrderDataStream stream(buffer);
    LegacySprite        sprite;
    sprite.m_format = LegacySprite::BinaryFormat::DEF;
    sprite.readBinary(stream, rows);
    return sprite;
}

// ------------------------------------------------------------------ the limit

uint32_t word32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t word16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// One frame's data block as the directory and its header give it.
struct FrameBlock {
    const uint8_t* data        = nullptr;
    size_t         size        = 0;
    uint32_t       compression = 0, width = 0, height = 0;
};

// The frame blocks of a DEF, each once, in file order.
std::vector<FrameBlock> frameBlocks(const std::string& file)
{
    const auto*         bytes  = reinterpret_cast<const uint8_t*>(file.data());
    const size_t        end    = file.size();
    size_t              at     = 12;
    const uint32_t      groups = word32(bytes + at);
    std::vector<size_t> offsets;
    at += 4 + 768;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t frames = word32(bytes + at + 4);
        at += 16 + 13 * size_t(frames);
        for (uint32_t f = 0; f < frames; ++f, at += 4)
            offsets.push_back(word32(bytes + at));
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<FrameBlock> blocks;
    for (size_t k = 0; k < offsets.size(); ++k) {
        const uint8_t* header = bytes + offsets[k];
        FrameBlock     block;
        block.compression        = word32(header + 4);
        const uint32_t fullWidth = word32(header + 8), fullHeight = word32(header + 12);
        block.width  = word32(header + 16);
        block.height = word32(header + 20);
        size_t start = offsets[k] + 32;
        if (block.compression == 1 && block.width > fullWidth && block.height > fullHeight) {
            block.width  = fullWidth;
            block.height = fullHeight;
            start        = offsets[k] + 16;
        }
        if (fullWidth == 0 || fullHeight == 0)
            continue;
        block.data = bytes + start;
        block.size = (k + 1 < offsets.size() ? offsets[k + 1] : end) - start;
        blocks.push_back(block);
    }
    return blocks;
}

// A pixel as the rows hold it: the value in its last byte, the rest 0.
uint32_t pixelOf(uint8_t value)
{
    Pixel pixel;
    pixel.m_alphaOrGray = value;
    uint32_t word       = 0;
    std::memcpy(&word, &pixel, 4);
    return word;
}

// The items of one row from `p` into `row` up to `width` pixels; `wide` for the two-byte headers.
const uint8_t* decodeRow(const uint8_t* p, const uint8_t* end, uint32_t* row, uint32_t width, bool wide)
{
    uint32_t x = 0;
    while (x < width && p < end) {
        uint32_t length = 0;
        bool     raw    = false;
        uint8_t  value  = 0;
        if (wide) {
            value  = p[0];
            length = uint32_t(p[1]) + 1;
            raw    = value == 255;
            p += 2;
        } else {
            value  = uint8_t(p[0] >> 5);
            length = (p[0] & 31u) + 1;
            raw    = value == 7;
            p += 1;
        }
        length = std::min(length, width - x);
        if (raw) {
            length = std::min<uint32_t>(length, uint32_t(end - p));
            for (uint32_t i = 0; i < length; ++i)
                row[x + i] = pixelOf(p[i]);
            p += length;
        } else {
            std::fill(row + x, row + x + length, pixelOf(value));
        }
        x += length;
    }
    return p;
}

// Every frame decoded into rows of pixels, one vector a row as a bitmap holds them; the frames
// are given back, so that they are freed outside the timing as the reader's sprite is.
struct RleLimit {
    std::vector<std::vector<PixelRow>> operator()(const std::vector<FrameBlock>& blocks) const
    {
        std::vector<std::vector<PixelRow>> frames;
        frames.reserve(blocks.size());
        for (const FrameBlock& block : blocks) {
            std::vector<PixelRow>& rows     = frames.emplace_back(block.height);
            const uint8_t*         data     = block.data;
            const uint8_t*         end      = block.data + block.size;
            const size_t           segments = (block.width + 31) / 32;
            const uint8_t*         p        = block.compression == 2 ? data + word16(data) : data;
            for (uint32_t y = 0; y < block.height; ++y) {
                rows[y].resize(block.width);
                auto* out = reinterpret_cast<uint32_t*>(rows[y].data());
                switch (block.compression) {
                    case 0:
                        for (size_t i = 0, at = size_t(y) * block.width; i < block.width && at + i < block.size; ++i)
                            out[i] = pixelOf(data[at + i]);
                        break;
                    case 1: decodeRow(data + word32(data + 4 * y), end, out, block.width, true); break;
                    case 2: p = decodeRow(p, end, out, block.width, false); break;
                    default: decodeRow(data + word16(data + 2 * segments * y), end, out, block.width, false); break;
                }
            }
        }
        return frames;
    }
};

// Whether the limit gives every frame's pixels as the reader does.
bool limitAgrees(const std::string& bytes, const std::vector<FrameBlock>& blocks)
{
    LegacySprite       sprite = readDef(holderOf(bytes));
    const LegacySprite rows   = readDef(holderOf(bytes), true);
    const auto         frames = RleLimit()(blocks);
    if (sprite.m_bitmaps.size() != frames.size() || rows.m_bitmaps.size() != frames.size())
        return false;
    for (size_t k = 0; k < frames.size(); ++k) {
        sprite.m_bitmaps[k].uncompressRle();
        if (sprite.m_bitmaps[k].m_rows != frames[k] || rows.m_bitmaps[k].m_rows != frames[k])
            return false;
    }
    return true;
}

// The sprite read (`rows`: straight into pixel rows) beside the limit.
void timeDefRead(benchmark::State& state, const std::string& bytes, const std::string& label, bool rows)
{
    const std::vector<FrameBlock> blocks = frameBlocks(bytes);
    if (!limitAgrees(bytes, blocks)) {
        state.SkipWithError("the limit's pixels differ from the reader's");
        return;
    }
    const ByteArrayHolder file = holderOf(bytes);
    Testing::timeBesideLimit(
        state, [&] { return readDef(file, rows); }, [&] { return RleLimit()(blocks); }, double(blocks.size()));
    state.SetLabel(label + (rows ? " to rows, " : ", ") + std::to_string(blocks.size()) + " frames, "
        + std::to_string(bytes.size() / 1024) + " KiB");
}

const char* const g_realDefs[] = {"CARMADL.def", "nymph.def", "CPKMAN.def", "grastl.def", "AVWalmb.def"};

void BM_RealDefRead(benchmark::State& state)
{
    const char* name = g_realDefs[state.range(0)];
    timeDefRead(state, Kestrum::readFileIntoBuffer(std::filesystem::path(ZR_TEST_DATA_DIR) / "graphics" / name), name,
        state.range(1) != 0);
}

// ------------------------------------------------------------------ the generated DEF

Bitmap::Compression codec(int64_t arg)
{
    return static_cast<Bitmap::Compression>(arg);
}

const char* codecName(const benchmark::State& state)
{
    static const char* names[] = {"", "None", "RLE1", "RLE2", "RLE3"};
    return names[state.range(0)];
}

void setLabel(benchmark::State& state, const std::string& bytes)
{
    state.SetLabel(std::string(codecName(state)) + ", " + std::to_string(bytes.size() / 1024) + " KiB");
    state.counters["frames/s"] = benchmark::Counter(kGroups * kFramesPerGroup, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DefDecode(benchmark::State& state)
{
    timeDefRead(state, makeDef(codec(state.range(0))), codecName(state), state.range(1) != 0);
}

void BM_DefEncode(benchmark::State& state)
{
    const std::string bytes = makeDef(codec(state.range(0)));
    LegacySprite      rows  = readDef(holderOf(bytes));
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
    const ByteArrayHolder     file  = holderOf(bytes);
    Zarovia::Testing::TempDir dir;
    for (auto _ : state) {
        LegacySprite sprite = readDef(file);
        sprite.setEmbeddedBitmapData(false, true);
        sprite.saveGuiSprite(dir / "unit.zrsprite.json", Kestrum::PropertyTree());
    }
    setLabel(state, bytes);
}

BENCHMARK(BM_RealDefRead)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"file", "rows"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DefDecode)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"codec", "rows"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DefEncode)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefToNativeSprite)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}
