#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "brix_client_dll.h"
#include "podsim_process.h"
#include "recording_brix_sink.h"

namespace vendor_test {

// Another phone streaming through the library, on a pod simulator of its own, whose calls show
// that a moment has passed for the library's shared threads. The frame pacer serves every running
// stream of the process in the order their frames fall due, and one network thread reports the
// events of every link as it reads them. So once this phone has delivered more frames at the same
// rate, a stream of the tested client that was still running has had its turns as well; and once
// a pod command to this phone has come back twice, the network thread has reported everything
// that had reached it before. A check that nothing more came waits for these, not for a time.
class BrixSentinel {
 public:
  explicit BrixSentinel(int fps) {
    _client->setSink(&sink);
    _client->connect("secret-s", _pods.address().c_str(), "s1", 288, 512, 128000, fps, 1);
    EXPECT_FALSE(sink.log.waitFor([](const Call& c) { return c.what == "event"; }).what.empty())
        << "the sentinel phone never connected";
    waitForFrames(1);
  }
  ~BrixSentinel() { delete_IBrixClient(_client); }
  BrixSentinel(const BrixSentinel&) = delete;
  BrixSentinel& operator=(const BrixSentinel&) = delete;

  // Waits for n more frames of the sentinel phone.
  void waitForFrames(std::size_t n) {
    EXPECT_TRUE(sink.log.waitForCount("frame", sink.log.count("frame") + n))
        << "the sentinel phone's frames stalled";
  }
  // Sends two pod commands to the sentinel phone, one after the other has arrived.
  void roundTrips() {
    for (int round = 0; round < 2; ++round) {
      const std::size_t before = sink.log.count("event");
      ASSERT_EQ(_pods.ctl({"event", "s1", "5", "0"}), 0);
      EXPECT_TRUE(sink.log.waitForCount("event", before + 1)) << "the sentinel's command is lost";
    }
  }

  RecordingBrixSink sink;

 private:
  PodsimProcess _pods{{{"s1", "secret-s", "Sentinel"}}};
  IBrixClient* _client = create_IBrixClient();
};

}  // namespace vendor_test
