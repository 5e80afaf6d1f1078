#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace k76bench
{
// Counts the frames a case ran and reports the time per frame as
// "per_frame" (printed with its unit, e.g. 61.7ns).
inline void countFrames (benchmark::State& state, double framesPerIteration)
{
    state.SetItemsProcessed ((int64_t) ((double) state.iterations() * framesPerIteration));
    state.counters["per_frame"] = benchmark::Counter (framesPerIteration,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace k76bench
