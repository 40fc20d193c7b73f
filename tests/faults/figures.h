#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace fault_test {

// The figures of one fault test: faults injected, faults survived and what was lost. Printed as
// one line, which scripts/test_summary adds up and judges, and kept as test properties (which a
// report asked for with --gtest_output=xml carries).
//
// "lost" counts what the case observed gone or damaged of the user's data, in `lostUnit`; it is
// worked out from what the case saw before any assertion that could end it. One unit names one
// kind of thing (a summary adds like to like only): a fault that can take two kinds counts the
// second in a unit of its own, through lostIn(). A fault the program came through by telling the
// user of a failure while the user's data stayed whole is survived, and also counted in
// `toldAndKept`, so the line says how it was survived. Control cases (the same steps with no
// fault, which must go through) are not faults: they are counted apart.
//
// A case that ends early (a failed assertion) still prints what it had counted: the figures are
// reported when they go out of scope unless report() was called, and only once; a failed case
// prints its line even when it ended before its first fault.
struct Figures {
  std::string fault;
  int injected = 0;
  int survived = 0;
  long long lost = 0;  // in lostUnit
  std::string lostUnit = "records";
  int toldAndKept = 0;     // of the survived: a failure told to the user, the user's data kept
  int controls = 0;        // cases without a fault, run beside the faults
  int controlsPassed = 0;  // of those, the ones that went through as they should
  mutable bool reported = false;
  // The other kinds lost, each in its own unit, in the order they were first named.
  std::deque<std::pair<std::string, long long>> otherLost{};

  ~Figures() {
    const bool endedEarly = !fault.empty() && testing::Test::HasFailure();
    if (!reported && (injected > 0 || controls > 0 || endedEarly)) report();
  }

  // What is lost in `unit`: `lost` for lostUnit, else that unit's own count (0 until set).
  long long& lostIn(const std::string& unit) {
    if (unit == lostUnit) return lost;
    for (auto& [name, amount] : otherLost) {
      if (name == unit) return amount;
    }
    return otherLost.emplace_back(unit, 0).second;
  }

  void report() const {
    reported = true;
    std::string line = fault + ": injected " + std::to_string(injected) + ", survived " +
                       std::to_string(survived) + ", lost " + std::to_string(lost) + " " + lostUnit;
    for (const auto& [unit, amount] : otherLost) line += ", " + std::to_string(amount) + " " + unit;
    if (toldAndKept > 0) {
      line += "; survived as a failure told to the user, data kept: " + std::to_string(toldAndKept);
    }
    if (controls > 0) {
      line += "; controls (no fault): " + std::to_string(controls) + ", passed " +
              std::to_string(controlsPassed);
    }
    std::printf("[ figures  ] %s\n", line.c_str());
    std::fflush(stdout);
    testing::Test::RecordProperty("faults_injected", injected);
    testing::Test::RecordProperty("faults_survived", survived);
    testing::Test::RecordProperty("faults_survived_told_and_kept", toldAndKept);
    testing::Test::RecordProperty("lost_" + lostUnit, static_cast<int>(lost));
    for (const auto& [unit, amount] : otherLost) {
      testing::Test::RecordProperty("lost_" + unit, static_cast<int>(amount));
    }
    if (controls > 0) {
      testing::Test::RecordProperty("controls", controls);
      testing::Test::RecordProperty("controls_passed", controlsPassed);
    }
  }
};

// The two kinds of bytes a download can lose, in units of their own: those of a file that are not
// there as they were sent (missing, cut short or other bytes), and those a failed download left
// on disk in vain.
inline const std::string kBytesMissing = "bytes missing from files";
inline const std::string kBytesLeftBehind = "bytes left by failed downloads";

// The bytes of `expected` that `kept` does not hold as they are: all of them when nothing was
// kept, else those from the first that differs (or is missing) on.
inline long long bytesNotKept(const std::string& expected, const std::optional<std::string>& kept) {
  if (!kept) return static_cast<long long>(expected.size());
  const auto differs = std::mismatch(expected.begin(), expected.end(), kept->begin(), kept->end());
  return static_cast<long long>(expected.end() - differs.first);
}

}  // namespace fault_test
