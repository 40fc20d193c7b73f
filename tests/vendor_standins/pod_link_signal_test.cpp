// The pod link's network thread keeps its connection when a signal is handled on it: a handled
// signal interrupts a wait, and the wait goes on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "pod_link.h"

namespace {

using namespace std::chrono_literals;

class RecordingEvents final : public podsim::PodLinkEvents {
 public:
  void onLinkReady(const podsim::Json&) override { note(ready); }
  void onLinkRefused(const std::string&) override { note(refused); }
  void onLinkDown(podsim::LinkFailure) override { note(down); }
  void onLinkCommand(const podsim::Json&) override {}

  // Waits until the link is ready or has ended; false when neither happened in time.
  bool waitForOutcome() {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, 30s, [this] { return ready || refused || down; });
  }

  bool ready = false;
  bool refused = false;
  bool down = false;

 private:
  void note(bool& flag) {
    {
      std::lock_guard lock(_mutex);
      flag = true;
    }
    _changed.notify_all();
  }

  std::mutex _mutex;
  std::condition_variable _changed;
};

void handled(int) {}

// A handler installed without SA_RESTART, as a process's crash or timer handler may be.
class SignalHandler {
 public:
  SignalHandler() {
    struct sigaction action {};
    action.sa_handler = handled;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &_previous);
  }
  ~SignalHandler() { sigaction(SIGUSR1, &_previous, nullptr); }

 private:
  struct sigaction _previous {};
};

// Blocks SIGUSR1 on the calling thread while it lives, so the process's signal goes to a thread
// started before.
class BlockedHere {
 public:
  BlockedHere() {
    sigemptyset(&_set);
    sigaddset(&_set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &_set, nullptr);
  }
  ~BlockedHere() { pthread_sigmask(SIG_UNBLOCK, &_set, nullptr); }

 private:
  sigset_t _set;
};

TEST(PodLink, SignalsHandledWhileTheHelloAwaitsItsAnswerDoNotEndTheLink) {
  const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);

  SignalHandler handler;
  RecordingEvents events;
  podsim::PodLinkOptions options;
  options.connectTimeout = 30s;  // only the signals may end the wait early
  podsim::PodLink link(events, options);
  link.open("127.0.0.1", ntohs(address.sin_port), {{"type", "hello"}});
  {
    // From here on only the link's thread takes the signal.
    BlockedHere blocked;
    const int peer = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    std::string hello;
    char buffer[256];
    while (hello.find('\n') == std::string::npos) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      ASSERT_GT(n, 0);
      hello.append(buffer, static_cast<std::size_t>(n));
    }
    // The link now waits for the answer; some of these land during that wait.
    for (int i = 0; i < 50; ++i) {
      ::kill(::getpid(), SIGUSR1);
      std::this_thread::sleep_for(2ms);
    }
    const std::string welcome = podsim::encodeLine(
        {{"type", "welcome"}, {"pod", {{"id", "p1"}, {"name", "Phone"}, {"displayMode", 2}}}});
    ASSERT_EQ(::send(peer, welcome.data(), welcome.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(welcome.size()));
    ASSERT_TRUE(events.waitForOutcome());
    EXPECT_TRUE(events.ready);
    EXPECT_FALSE(events.down);
    link.close();
    ::close(peer);
  }
  ::close(listening);
}

}  // namespace
