// Archives read, inflated and written, beside the limit of inflating: the same compressed entries
// inflated by bare libdeflate into a buffer, and the output copied once into a vector of its own
// (BenchLimit.hpp).
//
// Real entries: the real sprites, the picture and the maps (inflated) under tests/data, packed by
// zlib's deflate at its default level as the legacy archives' entries are. "small" holds 600 slices
// of them of 256 bytes to 6 KiB, "big" the 17 files whole; each at 1, 4 and 16 times the entries
// (the same bytes again under other names: 9,600 small entries at 16 times). "generated" is a LOD of
// 10,000 entries of 34 kB of letters (4 bits of entropy a byte, about 20 kB packed by our own
// writer; 200 in the smoke run), the slowest kind for an inflater. A file is made once, outside
// the timings.
// Figures (one core, taskset, medians of 9; ours/limit at 1, 4 and 16 times):
//   small 1.19, 1.19, 1.22 (before the one-pass inflater: 2.75, 3.11, 2.77)
//   big   1.19, 1.20, 1.18 (2.36, 2.32, 2.34);  generated 1.17 (1.27)
// Instructions per entry of the inflation (callgrind) stay flat from 1 to 16 times: 81.4 k and
// 81.0 k small, 2.686 M and 2.681 M big.

#include "Archive.hpp"
#include "ArchiveFixtures.hpp"
#include "BenchLimit.hpp"

#include "ByteOrderStream.hpp"
#include "CompressionUtils.hpp"
#include "FileIOUtils.hpp"
#include "MemoryUtils.hpp"
#include "TestUtils.hpp"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

using namespace Zarovia;

namespace {

namespace fs = std::filesystem;

class Lcg {
public:
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(m_state >> 33);
    }

private:
    uint64_t m_state = 7;
};

std::unique_ptr<Archive> readLod(const Kestrum::ByteArrayHolder& bytes, std::ostream& log)
{
    auto                         archive = std::make_unique<Archive>(&log);
    Kestrum::ByteOrderBuffer     buffer(bytes, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    archive->m_format = Archive::BinaryFormat::LOD;
    archive->readBinary(stream);
    return archive;
}

void setRate(benchmark::State& state, uint64_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ------------------------------------------------------------------ archives of real entries

std::vector<uint8_t> zlibPacked(const std::vector<uint8_t>& plain)
{
    uLongf               size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// The real files under tests/data, by name: sprites and the picture as they are, maps inflated.
std::vector<std::vector<uint8_t>> realFiles()
{
    std::vector<fs::path> paths;
    for (const char* folder : {"graphics", "maps"})
        for (const auto& entry : fs::directory_iterator(fs::path(ZR_TEST_DATA_DIR) / folder))
            if (entry.path().extension() != ".md")
                paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<uint8_t>> files;
    for (const fs::path& path : paths) {
        Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(path);
        if (path.extension() == ".h3m") {
            Kestrum::ByteArrayHolder plain;
            Kestrum::uncompressDataBuffer(bytes, plain, {Kestrum::CompressionInfo::Type::Gzip});
            bytes = plain;
        }
        files.push_back(bytes.ref());
    }
    return files;
}

enum class EntryKind
{
    Small,
    Big,
};

struct PackedEntry {
    std::vector<uint8_t> packed;
    uint32_t             plainSize = 0;
};

const std::vector<PackedEntry>& packedEntries(EntryKind kind)
{
    static const auto s_entries = [] {
        const std::vector<std::vector<uint8_t>>       files = realFiles();
        std::map<EntryKind, std::vector<PackedEntry>> entries;
        std::vector<uint8_t>                          all;
        for (const auto& file : files) {
            entries[EntryKind::Big].push_back({zlibPacked(file), uint32_t(file.size())});
            all.insert(all.end(), file.begin(), file.end());
        }
        Lcg    rng;
        size_t at = 0;
        for (int i = 0; i < 600 && at < all.size(); ++i) {
            const size_t               size = std::min<size_t>(256 + rng.next() % (6 * 1024 - 256), all.size() - at);
            const std::vector<uint8_t> slice(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + size));
            entries[EntryKind::Small].push_back({zlibPacked(slice), uint32_t(size)});
            at += size;
        }
        return entries;
    }();
    return s_entries.at(kind);
}

struct RealArchive {
    Kestrum::ByteArrayHolder bytes;
    size_t                   entries  = 0;
    uint64_t                 inflated = 0;
};

const RealArchive& realArchive(EntryKind kind, int scale)
{
    static std::map<std::pair<EntryKind, int>, RealArchive> s_archives;
    RealArchive&                                            archive = s_archives[{kind, scale}];
    if (archive.entries)
        return archive;
    Testing::FixtureLayout layout;
    layout.kind = Testing::FixtureKind::LOD;
    for (int copy = 0; copy < scale; ++copy) {
        for (const PackedEntry& packed : packedEntries(kind)) {
            Testing::FixtureEntry entry;
            entry.nameField        = (kind == EntryKind::Small ? "s" : "b") + std::to_string(layout.entries.size()) + ".def";
            entry.stored           = packed.packed;
            entry.uncompressedSize = packed.plainSize;
            entry.compressed       = true;
            layout.entries.push_back(std::move(entry));
            archive.inflated += packed.plainSize;
        }
    }
    archive.bytes.ref() = Testing::buildArchive(layout);
    archive.entries     = layout.entries.size();
    return archive;
}

// One libdeflate decompressor for the limits, and the limit itself: every entry of the archive's
// binary form inflated into one buffer and copied out into a vector of its own, as the reader
// gives every entry its own; the copies are given back, to be freed outside the timing.
struct InflateLimit {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<uint8_t>     out;

    InflateLimit(const InflateLimit&)            = delete;
    InflateLimit& operator=(const InflateLimit&) = delete;
    InflateLimit()                               = default;
    ~InflateLimit() { libdeflate_free_decompressor(decompressor); }

    // Empty where libdeflate does not give an entry's size.
    std::vector<std::vector<uint8_t>> operator()(const Archive& binary)
    {
        std::vector<std::vector<uint8_t>> entries;
        entries.reserve(binary.m_binaryRecords.size());
        for (const Archive::BinaryRecord& entry : binary.m_binaryRecords) {
            if (out.size() < entry.m_uncompressedSize)
                out.resize(entry.m_uncompressedSize);
            size_t got = 0;
            if (libdeflate_zlib_decompress(
                    decompressor, entry.m_blob.data(), entry.m_blob.size(), out.data(), entry.m_uncompressedSize, &got)
                    != LIBDEFLATE_SUCCESS
                || got != entry.m_uncompressedSize)
                return {};
            entries.emplace_back(out.data(), out.data() + got);
        }
        return entries;
    }
};

// File bytes to records with every entry inflated, beside the limit.
void timeArchiveRead(benchmark::State& state, const Kestrum::ByteArrayHolder& bytes, size_t entries, uint64_t inflated)
{
    // The heap keeps what is freed, so that every run reuses the memory of the run before at every
    // scale: else the 54 MB of the big entries at 16 times go back to the system after each run and
    // are faulted in again, which a single run pays at every scale alike.
    static const bool s_heapSet = Kestrum::growHeapInLargeSteps(size_t(128) << 20, false);
    (void)s_heapSet;
    std::ostringstream log;
    const auto         binary = readLod(bytes, log);
    InflateLimit       limit;
    if (limit(*binary).size() != entries) {
        state.SkipWithError("libdeflate does not read an entry");
        return;
    }
    Testing::timeBesideLimit(
        state,
        [&] {
            auto archive = readLod(bytes, log);
            archive->convertFromBinary(true);
            return archive;
        },
        [&] { return limit(*binary); }, double(entries));
    setRate(state, inflated);
}

const char* kindName(int64_t kind)
{
    return kind == 0 ? "small" : "big";
}

void BM_ReadRealArchive(benchmark::State& state)
{
    const auto         kind  = static_cast<EntryKind>(state.range(0));
    const int          scale = static_cast<int>(state.range(1));
    const RealArchive& lod   = realArchive(kind, scale);
    timeArchiveRead(state, lod.bytes, lod.entries, lod.inflated);
    state.SetLabel(std::string(kindName(state.range(0))) + " entries x" + std::to_string(scale) + ": "
        + std::to_string(lod.entries) + " entries, " + std::to_string(lod.inflated / 1000) + " kB inflated");
}

// Records written as a folder, each entry a file of its own, into a fresh folder each time.
void BM_WriteRealArchiveFolder(benchmark::State& state)
{
    const int          scale = static_cast<int>(state.range(0));
    const RealArchive& lod   = realArchive(EntryKind::Small, scale);
    std::ostringstream log;
    auto               archive = readLod(lod.bytes, log);
    archive->convertFromBinary(true);
    Testing::TempDir dir;
    int              run   = 0;
    double           total = 0;
    for (auto _ : state) {
        const fs::path folder = dir / ("out" + std::to_string(run++));
        const auto     start  = std::chrono::steady_clock::now();
        archive->writeToFolder(folder, false);
        const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(taken);
        total += taken;
        fs::remove_all(folder);
    }
    state.SetLabel("small entries x" + std::to_string(scale) + ": " + std::to_string(lod.entries) + " files");
    state.counters["us/item"] = total / double(state.iterations()) / double(lod.entries) * 1e6;
}

// ------------------------------------------------------------------ a generated LOD

constexpr size_t g_templates  = 64;
constexpr size_t g_entryPlain = 34300; // about 20 kB deflated: 4 bits of entropy per byte

size_t entryCount()
{
    return Testing::benchSize<size_t>(10000, 200);
}

struct BigLod {
    Testing::TempDir dir;
    fs::path         file;
    uint64_t         fileSize     = 0;
    uint64_t         inflatedSize = 0;

    BigLod()
    {
        Lcg                      rng;
        std::vector<std::string> plain(g_templates);
        for (std::string& text : plain) {
            text.resize(g_entryPlain);
            for (char& c : text)
                c = static_cast<char>('a' + (rng.next() & 15));
        }
        std::vector<std::vector<uint8_t>> packed;
        for (const std::string& text : plain)
            packed.push_back(Testing::deflated(text));

        Testing::FixtureLayout layout;
        layout.kind = Testing::FixtureKind::LOD;
        for (size_t i = 0; i < entryCount(); ++i) {
            Testing::FixtureEntry entry;
            entry.nameField        = "entry" + std::to_string(i) + ".def";
            entry.stored           = packed[i % g_templates];
            entry.uncompressedSize = g_entryPlain;
            entry.compressed       = true;
            layout.entries.push_back(std::move(entry));
        }
        Kestrum::ByteArrayHolder holder;
        holder.ref() = Testing::buildArchive(layout);
        fileSize     = holder.size();
        inflatedSize = uint64_t(entryCount()) * g_entryPlain;
        file         = dir / "big.lod";
        Kestrum::writeFileFromHolder(file, holder);
    }
};

const BigLod& bigLod()
{
    static const BigLod s_lod;
    return s_lod;
}

// File to binary form: one copy of every entry's bytes.
void BM_ReadLod(benchmark::State& state)
{
    const BigLod&                  lod   = bigLod();
    const Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(lod.file);
    std::ostringstream             log;
    for (auto _ : state) {
        auto archive = readLod(bytes, log);
        benchmark::DoNotOptimize(archive->m_orderedRecords.data());
        state.PauseTiming();
        archive.reset();
        state.ResumeTiming();
    }
    setRate(state, lod.fileSize);
}

// File to records with every entry inflated, beside the limit; the rate counts the inflated bytes.
void BM_InflateLod(benchmark::State& state)
{
    const BigLod& lod = bigLod();
    timeArchiveRead(state, Kestrum::readFileIntoHolder(lod.file), entryCount(), lod.inflatedSize);
}

// Deflates one entry's text `entries` times with `deflate(text, out)`, which gives the packed size.
template<class Deflate>
void deflateEntries(benchmark::State& state, Deflate deflate)
{
    Lcg         rng;
    std::string text(g_entryPlain, 'a');
    for (char& c : text)
        c = static_cast<char>('a' + (rng.next() & 15));
    const size_t         entries = 2000;
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(text.size())) + 64);
    size_t               packed = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < entries; ++i)
            packed = deflate(text, out);
    }
    setRate(state, uint64_t(entries) * g_entryPlain);
    state.counters["packedKB"] = double(packed) / 1e3;
}

// zlib's and libdeflate's deflate at level 5 (the archive's level) on the same text.
void BM_ZlibDeflateEntries(benchmark::State& state)
{
    deflateEntries(state, [](const std::string& text, std::vector<uint8_t>& out) {
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 5);
        return size_t(size);
    });
}

void BM_LibdeflateDeflateEntries(benchmark::State& state)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(5);
    deflateEntries(state, [compressor](const std::string& text, std::vector<uint8_t>& out) {
        return libdeflate_zlib_compress(compressor, text.data(), text.size(), out.data(), out.size());
    });
    libdeflate_free_compressor(compressor);
}

// Records back to a file: deflate at level 5, offsets, the binary write and the file write.
void BM_WriteBackLod(benchmark::State& state)
{
    const BigLod&                  lod   = bigLod();
    const Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(lod.file);
    std::ostringstream             log;
    uint64_t                       written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto archive = readLod(bytes, log);
        archive->convertFromBinary(true);
        state.ResumeTiming();
        archive->convertToBinary();
        Kestrum::ByteArrayHolder     out;
        Kestrum::ByteOrderBuffer     buffer(out);
        Kestrum::ByteOrderDataStream stream(buffer);
        archive->writeBinary(stream);
        out.ref().resize(static_cast<size_t>(buffer.writeOffset()));
        Kestrum::writeFileFromHolder(lod.dir / "written.lod", out);
        written = out.size();
        state.PauseTiming();
        archive.reset();
        state.ResumeTiming();
    }
    setRate(state, lod.inflatedSize);
    state.counters["writtenMB"] = double(written) / 1e6;
}

// Only the binary write of an archive read as it is (no compression work).
void BM_WriteBinaryLod(benchmark::State& state)
{
    const BigLod&                  lod   = bigLod();
    const Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(lod.file);
    std::ostringstream             log;
    auto                           archive = readLod(bytes, log);
    for (auto _ : state) {
        Kestrum::ByteArrayHolder     out;
        Kestrum::ByteOrderBuffer     buffer(out);
        Kestrum::ByteOrderDataStream stream(buffer);
        archive->writeBinary(stream);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, lod.fileSize);
}

}

BENCHMARK(BM_ReadRealArchive)
    ->ArgsProduct({{0, 1}, {1, 4, 16}})
    ->ArgNames({"kind", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_WriteRealArchiveFolder)->Arg(1)->Arg(4)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ReadLod)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InflateLod)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_ZlibDeflateEntries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibdeflateDeflateEntries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteBackLod)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteBinaryLod)->Unit(benchmark::kMillisecond)->Iterations(3);
