#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace fault_test {

// The figures of one fault test: faults injected, faults survived and what was lost. Printed as
// one line and kept as test properties, so a run's log and its XML report both carry them.
struct Figures {
  std::string fault;
  int injected = 0;
  int survived = 0;
  long long lost = 0;  // records or bytes, as the test says
  std::string lostUnit = "records";

  void report() const {
    std::printf("[ figures  ] %s: injected %d, survived %d, lost %lld %s\n", fault.c_str(),
                injected, survived, lost, lostUnit.c_str());
    std::fflush(stdout);
    testing::Test::RecordProperty("faults_injected", injected);
    testing::Test::RecordProperty("faults_survived", survived);
    testing::Test::RecordProperty("lost_" + lostUnit, static_cast<int>(lost));
  }
};

}  // namespace fault_test
