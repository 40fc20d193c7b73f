#pragma once

// The floor the frame benchmarks measure their paths against: one plain copy of a frame of
// `bytes`, nothing else.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench_support {

inline void memcpyFrames(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> source(bytes, 0x5a), target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace bench_support
