#pragma once

// A reader timed beside its limit, the least work that gives the same result (for an archive:
// its entries inflated by bare libdeflate into a buffer and copied once; for a sprite: its frames
// through a tight RLE decode into rows of pixels), in the same iterations, so that the load of a shared machine
// weighs on both alike. Both are timed in the thread's CPU time, taking turns to go first; the
// benchmark's time is ours, and beside it stand "limit" (the limit's time, ms per iteration),
// "ours/limit" and our time per item ("us/item"), which stays flat when the reader is linear.

#include <benchmark/benchmark.h>

#include <ctime>
#include <type_traits>

namespace Zarovia::Testing {

inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// `ours()` and `limit()` give what they made, which is dropped outside the timing (a limit that
// keeps its result itself gives nothing). `items`: the entries or frames of one run. Register
// with UseManualTime().
template<class Ours, class Limit>
void timeBesideLimit(benchmark::State& state, Ours&& ours, Limit&& limit, double items)
{
    auto timed = [](auto&& action) {
        const double start = threadCpuSeconds();
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            return threadCpuSeconds() - start;
        } else {
            auto         result = action();
            const double taken  = threadCpuSeconds() - start;
            benchmark::DoNotOptimize(result);
            return taken;
        }
    };
    double oursTotal = 0, limitTotal = 0;
    bool   limitFirst = false;
    for (auto _ : state) {
        if (limitFirst)
            limitTotal += timed(limit);
        const double taken = timed(ours);
        oursTotal += taken;
        state.SetIterationTime(taken);
        if (!limitFirst)
            limitTotal += timed(limit);
        limitFirst = !limitFirst;
    }
    const double runs            = double(state.iterations());
    state.counters["limit"]      = limitTotal / runs * 1e3;
    state.counters["ours/limit"] = limitTotal > 0 ? oursTotal / limitTotal : 0;
    state.counters["us/item"]    = oursTotal / runs / items * 1e6;
}

}
