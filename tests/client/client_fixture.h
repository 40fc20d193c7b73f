#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "podsim_process.h"
#include "recording_sink.h"
#include "uni_client_abi.h"

namespace client_test {

using vendor_test::Call;
using vendor_test::CallLog;
using vendor_test::Clock;
using vendor_test::Json;
using vendor_test::PodsimProcess;
using vendor_test::TestPod;

// A recording sink on the test's own copy of the interface.
using RecordingSink = vendor_test::RecordingSink<BrixExternalSink>;

std::function<bool(const Call&)> isEvent(long long kind, long long code);
std::function<bool(const Call&)> isFrameOf(long long width, long long height);

// A client freed the only way the library allows.
struct ClientDeleter {
  void operator()(IUniBrixClient* client) const { delete_IUniBrixClient(client); }
};
using ClientPtr = std::unique_ptr<IUniBrixClient, ClientDeleter>;
ClientPtr makeClient(const char* supplierCode);

// The two pods of every test: p2 reports display mode 1.
std::vector<TestPod> testPods();

// A JSON value without key order, for comparing journaled arguments.
nlohmann::json unordered(const Json& value);
// The journal's entries up to (without) the first one that matches marker, waiting for it;
// the test fails when the marker never arrives.
std::vector<Json> entriesBefore(const PodsimProcess& podsim,
                                const std::function<bool(const Json&)>& marker);
// The arguments of the journaled calls of one op, in journal order.
std::vector<nlohmann::json> argsOf(const std::vector<Json>& entries, const Json& op);

std::string readFile(const std::filesystem::path& file);

// Another phone on a client of the same supplier code, on a pod simulator of its own, whose calls
// show that a moment has passed for its stack's shared threads. A stack's frame pacer serves every
// running stream of the process in the order their frames fall due, and its one network thread
// reports the events of every link as it reads them. So once this phone has delivered more frames
// at the same rate, a stream of the tested client that was still running has had its turns as
// well; and once its clipboard has come back twice, the network thread has reported everything
// that had reached it before. A check that nothing more came waits for these, not for a time.
class ClientSentinel {
 public:
  ClientSentinel(const char* supplierCode, int fps);
  ClientSentinel(const ClientSentinel&) = delete;
  ClientSentinel& operator=(const ClientSentinel&) = delete;

  // Waits for n more frames of the sentinel phone.
  void waitForFrames(std::size_t n);
  // Sends two clipboard texts to the sentinel phone, one after the other has arrived.
  void roundTrips();

 private:
  PodsimProcess _pods{{{"s1", "secret-s", "Sentinel"}}};
  RecordingSink _sink;
  ClientPtr _client;  // goes first
};

// A fresh temporary folder made the current folder for the scope (the log pair writes
// relative to it); removed afterwards.
class ScopedCurrentFolder {
 public:
  ScopedCurrentFolder();
  ~ScopedCurrentFolder();
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;
  const std::filesystem::path& path() const { return _folder; }

 private:
  std::filesystem::path _previous;
  std::filesystem::path _folder;
};

}  // namespace client_test
