/*
 * Measures the byte-order stream over 65536 elements per iteration: appending 32-bit values,
 * reading single bytes and reading packed flags. Each iteration builds a fresh buffer and stream,
 * so their set-up is part of the timed work, and the results go to DoNotOptimize to keep the
 * compiler from dropping the work.
 */
#include "ByteOrderStream.hpp"

#include <benchmark/benchmark.h>

using namespace Kestrum;

namespace {
constexpr size_t s_count = 1 << 16;
}

// Appending 32-bit scalars to a growing buffer, as the map writers do.
static void BM_WriteUInt32(benchmark::State& state)
{
    for (auto _ : state) {
        ByteOrderBuffer     buffer(ByteArrayHolder{});
        ByteOrderDataStream stream(buffer);
        for (size_t i = 0; i < s_count; ++i)
            stream << static_cast<uint32_t>(i);
        benchmark::DoNotOptimize(buffer.holder().data());
    }
    // Four bytes per value: 65536 values make 262144 bytes an iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s_count * 4));
}
BENCHMARK(BM_WriteUInt32);

// Reading single bytes, the bulk of a tile grid.
static void BM_ReadBytes(benchmark::State& state)
{
    // The input is prepared once, outside the timed loop.
    ByteArrayHolder holder;
    holder.ref().resize(s_count);
    for (auto _ : state) {
        ByteOrderBuffer     buffer(holder);
        ByteOrderDataStream stream(buffer);
        uint8_t             sum = 0;
        for (size_t i = 0; i < s_count; ++i) {
            uint8_t b = 0;
            stream >> b;
            sum = static_cast<uint8_t>(sum + b);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s_count));
}
BENCHMARK(BM_ReadBytes);

static void BM_ReadBitVector(benchmark::State& state)
{
    ByteArrayHolder holder;
    // One bit per flag, so 65536 flags take 8192 bytes.
    holder.ref().assign(s_count / 8, 0x5A);
    std::vector<uint8_t> flags(s_count);
    for (auto _ : state) {
        ByteOrderBuffer     buffer(holder);
        ByteOrderDataStream stream(buffer);
        stream.readBitVector(flags, 1, true);
        benchmark::DoNotOptimize(flags.data());
    }
}
BENCHMARK(BM_ReadBitVector);
