#pragma once

#include <functional>
#include <vector>

#include "http_exchange.h"
#include "transfer_run.h"

namespace obs {

// Runs work(part index, session, worker slot) for every pending part on up to `workers` threads,
// each with an HTTP session of its own; no part is started once the run is stopping. Returns
// when every thread has ended.
void runParts(TransferRun& run, int workers, const std::vector<int>& pending,
              const std::function<void(int, HttpSession&, size_t)>& work);

}  // namespace obs
