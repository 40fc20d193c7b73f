#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "podsim_process.h"
#include "zorv_probe.h"

namespace vendor_test {

// Another phone playing through the SDK, on a pod simulator of its own, whose notifications show
// that a moment has passed for the SDK's shared threads. The frame pacer serves every running
// stream of the process in the order their frames fall due, and one network thread serves every
// link, its retries included, as their data and deadlines come. So once this phone has delivered
// more frames at the same rate, a stream that was still running has had its turns as well; once
// its clipboard has come back twice, the network thread has reported what had reached it before;
// and once it is back after a dropped link, a retry due no later than its own has been made. A
// check that nothing more came waits for these, not for a time.
class ZorvSentinel {
 private:
  PodsimProcess _pods{{{"s1", "secret-s", "Sentinel"}}};

 public:
  explicit ZorvSentinel(int fps) {
    probe.connect("secret-s", "127.0.0.1", _pods.port(), "s1", 288, 512, 128000, fps);
    EXPECT_TRUE(probe.log.waitForCount("connected", 1)) << "the sentinel phone never connected";
    waitForFrames(1);
  }
  ZorvSentinel(const ZorvSentinel&) = delete;
  ZorvSentinel& operator=(const ZorvSentinel&) = delete;

  // Waits for n more frames of the sentinel phone.
  void waitForFrames(std::size_t n) {
    EXPECT_TRUE(probe.log.waitForCount("frame", probe.log.count("frame") + n))
        << "the sentinel phone's frames stalled";
  }
  // Sends two clipboard texts to the sentinel phone, one after the other has arrived.
  void roundTrips() {
    for (int round = 0; round < 2; ++round) {
      const std::size_t before = probe.log.count("clipboard");
      ASSERT_EQ(_pods.ctl({"clipboard", "s1", "sentinel"}), 0);
      EXPECT_TRUE(probe.log.waitForCount("clipboard", before + 1))
          << "the sentinel's clipboard is lost";
    }
  }
  // Drops the sentinel phone's link and waits until it is connected again after its retry delay.
  void reconnects() {
    const std::size_t before = probe.log.count("connected");
    ASSERT_EQ(_pods.ctl({"drop", "s1"}), 0);
    EXPECT_TRUE(probe.log.waitForCount("connected", before + 1))
        << "the sentinel phone did not come back";
  }

  ZorvProbe probe;  // goes before its simulator
};

}  // namespace vendor_test
