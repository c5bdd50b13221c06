// Reading, inflating and writing back a generated LOD of 10,000 compressed entries (about 200 MB;
// 200 entries in the smoke run). The file is made once in a temporary folder, outside the timings.
// These entries are mostly literals and short matches far back, zlib's slowest kind.
// Figures (one core, the machine loaded 14-20 by other builds; medians of three, CPU time, MB/s out):
// zlib's uncompress() 306, libdeflate alone 404, uncompressDataBuffer (libdeflate and the walk that
// keeps zlib's refusals; one block an entry, so only its header is walked) 361. The whole archive
// read (BM_InflateLod, a fresh buffer an entry) 65-96 against 50-81 for the previous inflater in the
// same run. Deflate at level 5: zlib's compress2() 33.1, libdeflate 125.5, 12 % smaller.
#include "Archive.hpp"
#include "ArchiveFixtures.hpp"

#include "ByteOrderStream.hpp"
#include "CompressionUtils.hpp"
#include "FileIOUtils.hpp"
#include "TestUtils.hpp"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <sstream>

using namespace Zarovia;

namespace {

constexpr size_t g_templates  = 64;
constexpr size_t g_entryPlain = 34300; // about 20 kB deflated: 4 bits of entropy per byte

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

size_t entryCount()
{
    return Testing::benchSize<size_t>(10000, 200);
}

struct BigLod {
    Testing::TempDir      dir;
    std::filesystem::path file;
    uint64_t              fileSize     = 0;
    uint64_t              inflatedSize = 0;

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

// Binary form to records with every entry inflated; the rate counts the compressed bytes.
void BM_InflateLod(benchmark::State& state)
{
    const BigLod&                  lod   = bigLod();
    const Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(lod.file);
    std::ostringstream             log;
    for (auto _ : state) {
        state.PauseTiming();
        auto archive = readLod(bytes, log);
        state.ResumeTiming();
        archive->convertFromBinary(true);
        state.PauseTiming();
        archive.reset();
        state.ResumeTiming();
    }
    setRate(state, lod.fileSize);
    state.counters["inflatedMB"] = double(lod.inflatedSize) / 1e6;
    state.counters["out/s"]      = benchmark::Counter(double(lod.inflatedSize), benchmark::Counter::kIsIterationInvariantRate);
}

// Inflates every entry of the big LOD into one buffer made beforehand with `inflate(entry, out)`,
// which says whether the entry read.
template<class Inflate>
void inflateEntriesInPlace(benchmark::State& state, Inflate inflate)
{
    const BigLod&                  lod   = bigLod();
    const Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(lod.file);
    std::ostringstream             log;
    auto                           archive = readLod(bytes, log);
    std::vector<uint8_t>           out(g_entryPlain);
    for (auto _ : state) {
        for (const auto& entry : archive->m_binaryRecords)
            if (!inflate(entry.m_blob.ref(), out))
                state.SkipWithError("inflate failed");
    }
    setRate(state, lod.fileSize);
    state.counters["out/s"] = benchmark::Counter(double(lod.inflatedSize), benchmark::Counter::kIsIterationInvariantRate);
}

// zlib's and libdeflate's own speed on the same entries, side by side: one uncompress() or one
// libdeflate_zlib_decompress() per entry, then compress2() or libdeflate at level 5 (the archive's
// level).
void BM_ZlibInflateEntries(benchmark::State& state)
{
    inflateEntriesInPlace(state, [](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
        uLongf size = static_cast<uLongf>(out.size());
        return uncompress(out.data(), &size, in.data(), static_cast<uLong>(in.size())) == Z_OK;
    });
}

void BM_LibdeflateInflateEntries(benchmark::State& state)
{
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    inflateEntriesInPlace(state, [decompressor](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
        return libdeflate_zlib_decompress(decompressor, in.data(), in.size(), out.data(), out.size(), nullptr)
            == LIBDEFLATE_SUCCESS;
    });
    libdeflate_free_decompressor(decompressor);
}

// The same entries through uncompressDataBuffer with their sizes, as the archive reads them
// (libdeflate, then the walk over the codes that keeps zlib's refusals), into one buffer kept.
void BM_UncompressEntries(benchmark::State& state)
{
    const BigLod&                  lod   = bigLod();
    const Kestrum::ByteArrayHolder bytes = Kestrum::readFileIntoHolder(lod.file);
    std::ostringstream             log;
    auto                           archive = readLod(bytes, log);
    Kestrum::ByteArrayHolder       out;
    out.ref().reserve(g_entryPlain);
    for (auto _ : state) {
        for (const auto& entry : archive->m_binaryRecords) {
            out.ref().clear();
            Kestrum::uncompressDataBuffer(entry.m_blob, out, {Kestrum::CompressionInfo::Type::Zlib}, entry.m_uncompressedSize);
        }
    }
    setRate(state, lod.fileSize);
    state.counters["out/s"] = benchmark::Counter(double(lod.inflatedSize), benchmark::Counter::kIsIterationInvariantRate);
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

BENCHMARK(BM_ReadLod)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InflateLod)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibInflateEntries)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LibdeflateInflateEntries)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UncompressEntries)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibDeflateEntries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibdeflateDeflateEntries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteBackLod)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteBinaryLod)->Unit(benchmark::kMillisecond)->Iterations(3);
