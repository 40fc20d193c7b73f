#pragma once

// Registration settings that a smoke run overrides. The test suite runs every benchmark program
// once with VEYRA_BENCH_SMOKE=1 (bench/run_smoke), to prove that it still builds, runs and
// reports no error; each benchmark then runs one iteration, and its figures mean nothing.
//
//   BENCHMARK(Insert)->Apply(bench_support::minTime<2>);       // in place of ->MinTime(2.0)
//   BENCHMARK(Frames)->Apply(bench_support::iterations<300>);  // in place of ->Iterations(300)
//
// (A registration cannot take a minimum time back once set, so the choice is made here.) The
// smallest size of each benchmark is picked by bench/run_smoke, and a registration with neither
// setting runs once there by its minimum time of zero.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace bench_support {

// Whether this process is a smoke run: VEYRA_BENCH_SMOKE=1 in its environment.
inline bool smokeRun() {
  static const bool smoke = [] {
    const char* value = std::getenv("VEYRA_BENCH_SMOKE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return smoke;
}

// Runs for at least `seconds`; once in a smoke run.
template <int seconds>
void minTime(benchmark::internal::Benchmark* benchmark) {
  if (smokeRun()) {
    benchmark->Iterations(1);
  } else {
    benchmark->MinTime(seconds);
  }
}

// Runs `count` iterations; one in a smoke run.
template <benchmark::IterationCount count>
void iterations(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(smokeRun() ? 1 : count);
}

}  // namespace bench_support
