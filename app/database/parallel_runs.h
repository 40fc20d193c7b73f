#pragma once

#include <cstddef>
#include <functional>

// Long record lists are converted in a few consecutive runs at once: about one run per thousand
// items, at most four (and no more than the machine's cores), at least one.
std::size_t parallelRunCount(std::size_t items);

// Calls work(run, begin, end) for each of `runs` consecutive slices of [0, items): the first on
// this thread, the others on threads of their own (on this thread too when none can be started).
// Returns once every run has ended; then a run's error, the first run's first, is thrown here.
void runInParallel(
    std::size_t runs, std::size_t items,
    const std::function<void(std::size_t run, std::size_t begin, std::size_t end)>& work);
