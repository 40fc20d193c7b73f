#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "journal.h"
#include "line_buffer.h"
#include "pod_directory.h"
#include "podsim_wire.h"
#include "wakeup.h"

namespace podsim {

// The simulator's TCP server on 127.0.0.1: clients log in to a pod with its token and forward
// their calls, which go to the journal; ctl connections push phone-side commands to every
// client of a pod, restart a pod (its links drop and it takes no login until it is back), or
// add a pod, which is served from then on. One thread per connection.
class PodServer {
 public:
  PodServer(PodDirectory pods, Journal& journal);
  ~PodServer();
  PodServer(const PodServer&) = delete;
  PodServer& operator=(const PodServer&) = delete;

  // Binds 127.0.0.1 (port 0 picks a free one) and returns the bound port; 0 on failure.
  std::uint16_t listen(std::uint16_t port);
  // Accepts until the stop wakeup is signalled, then ends every connection.
  void run(Wakeup& stop);

 private:
  struct Connection;

  void serve(const std::shared_ptr<Connection>& connection);
  void serveClient(Connection& connection, const Json& hello, LineBuffer& lines);
  void serveCtl(Connection& connection, const Json& request);
  // Sends the command to every client of the pod; returns how many got it.
  int deliver(const std::string& podId, const Json& command);
  std::optional<PodEntry> findPod(const std::string& podId);
  // Serves the pod from now on; false (with the reason) for an id served with another token.
  bool addPod(PodEntry entry, std::string& error);
  int dropLinks(const std::string& podId);
  // Takes the pod down for the time (its links dropped) and returns how many links it had.
  int restart(const std::string& podId, std::chrono::milliseconds downFor);
  bool isDown(const std::string& podId);
  // Announces the pods whose restart is over; the time until the next one is due, if any.
  std::optional<std::chrono::milliseconds> bringBackRestarted();
  bool sendLine(Connection& connection, const std::string& line);
  void reapFinished();
  void closeAll();

  PodDirectory _pods;  // guarded by _mutex: pods are added while clients log in
  Journal& _journal;
  int _listenFd = -1;
  std::mutex _mutex;
  std::list<std::shared_ptr<Connection>> _connections;
  // Pods in a restart, with the moment each is back (guarded by _mutex).
  std::map<std::string, std::chrono::steady_clock::time_point> _restarting;
};

}  // namespace podsim
