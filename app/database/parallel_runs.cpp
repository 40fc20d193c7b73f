#include "database/parallel_runs.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

std::size_t parallelRunCount(std::size_t items) {
  constexpr std::size_t kItemsPerRun = 1000;
  return std::clamp<std::size_t>(items / kItemsPerRun, 1,
                                 std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

void runInParallel(
    std::size_t runs, std::size_t items,
    const std::function<void(std::size_t run, std::size_t begin, std::size_t end)>& work) {
  // A run's error is kept for the caller: thrown on a thread of its own, it would end the process.
  std::vector<std::exception_ptr> errors(runs);
  const auto slice = [&](std::size_t run) {
    try {
      work(run, items * run / runs, items * (run + 1) / runs);
    } catch (...) {
      errors[run] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t run = 1; run < runs; ++run) {
    try {
      helpers.emplace_back(slice, run);
    } catch (const std::system_error&) {
      slice(run);  // no thread to spare: this one does the run itself
    }
  }
  if (runs > 0) slice(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}
