#include "pod_link.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "line_buffer.h"
#include "wakeup.h"

namespace podsim {

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase {
  Start,       // to resolve the address and connect
  Connecting,  // a non-blocking connect is under way
  Hello,       // the hello goes out, then the answer is awaited
  Serving,     // commands in, queued calls out
  Waiting,     // until the next attempt
  Done,        // ended for good (refused, or down after its retries)
};

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = 0;
  int type = 0;
  int protocol = 0;
};

}  // namespace

struct PodLink::Connection {
  Connection(PodLinkEvents& e, PodLinkOptions o, std::string h, std::uint16_t p, std::string line)
      : events(e), options(o), host(std::move(h)), port(p), hello(std::move(line)) {}

  PodLinkEvents& events;
  const PodLinkOptions options;
  const std::string host;
  const std::uint16_t port;
  const std::string hello;

  // All below under the network thread's lock.
  bool closed = false;
  bool busy = false;  // an event of this link is being reported
  Phase phase = Phase::Start;
  int fd = -1;
  std::vector<Address> addresses;
  std::size_t nextAddress = 0;
  Clock::time_point deadline;  // of the connect and hello, or of the wait before a retry
  std::size_t helloSent = 0;
  LineBuffer lines{kMaxLineBytes};
  int attempt = 0;
  std::deque<std::string> queue;
  std::size_t queuedBytes = 0;
  std::string outgoing;
  std::size_t outgoingSent = 0;

  void closeSocket() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

namespace {

using Connection = PodLink::Connection;
enum class Outcome { Refused, Lost, Unreachable };

// The one network thread of every link: polls their sockets and steps each link's state.
// Never destroyed: its thread may outlive the statics of the process.
class Network {
 public:
  static Network& instance() {
    static Network* network = new Network();
    return *network;
  }

  std::mutex mutex;
  std::condition_variable idle;  // an event was reported
  Wakeup wakeup;

  void add(const std::shared_ptr<Connection>& connection) {
    {
      std::lock_guard lock(mutex);
      _connections.push_back(connection);
    }
    wakeup.signal();
  }

  // Under the lock. Waits for an event of the link in progress, unless this is the thread
  // reporting it.
  void remove(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection) {
    connection->closed = true;
    if (std::this_thread::get_id() != _thread.get_id()) {
      idle.wait(lock, [&] { return !connection->busy; });
    }
    connection->closeSocket();
    std::erase(_connections, connection);
  }

 private:
  Network() {
    _thread = std::thread([this] { run(); });
  }

  void run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Connection>> polled;
    std::unique_lock lock(mutex);
    for (;;) {
      fds.assign(1, pollfd{wakeup.fd(), POLLIN, 0});
      polled.clear();
      std::optional<Clock::time_point> due;
      for (const auto& connection : _connections) {
        const short events = interest(*connection);
        polled.push_back(connection);
        fds.push_back({events != 0 ? connection->fd : -1, events, 0});
        if (connection->phase == Phase::Start) due = Clock::now();
        if (connection->phase == Phase::Connecting || connection->phase == Phase::Hello ||
            connection->phase == Phase::Waiting) {
          due = due ? std::min(*due, connection->deadline) : connection->deadline;
        }
      }
      int timeout = -1;
      if (due) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
        timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
      }
      lock.unlock();
      const int ready = ::poll(fds.data(), fds.size(), timeout);
      if (ready > 0 && fds[0].revents) wakeup.drain();
      lock.lock();
      for (std::size_t i = 0; i < polled.size(); ++i) {
        if (!polled[i]->closed) step(lock, polled[i], ready > 0 ? fds[i + 1].revents : 0);
      }
    }
  }

  static short interest(const Connection& connection) {
    if (connection.fd < 0) return 0;
    switch (connection.phase) {
      case Phase::Connecting:
        return POLLOUT;
      case Phase::Hello:
        return connection.helloSent < connection.hello.size() ? POLLOUT : POLLIN;
      case Phase::Serving:
        return static_cast<short>(POLLIN | (connection.outgoingSent < connection.outgoing.size() ||
                                                    !connection.queue.empty()
                                                ? POLLOUT
                                                : 0));
      default:
        return 0;
    }
  }

  // Reports an event with the lock released; false when the link was closed meanwhile.
  bool report(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection,
              const std::function<void()>& event) {
    if (connection->closed) return false;
    connection->busy = true;
    lock.unlock();
    try {
      event();
    } catch (...) {
      // An owner's failing handler costs this event, never the network thread.
    }
    lock.lock();
    connection->busy = false;
    idle.notify_all();
    return !connection->closed;
  }

  void step(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection,
            short revents) {
    Connection& c = *connection;
    const auto now = Clock::now();
    switch (c.phase) {
      case Phase::Start:
        begin(lock, connection);
        return;
      case Phase::Waiting:
        if (now >= c.deadline) begin(lock, connection);
        return;
      case Phase::Connecting:
        if (revents != 0) {
          int error = 0;
          socklen_t length = sizeof error;
          ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
          if (error == 0) {
            c.phase = Phase::Hello;
            c.helloSent = 0;
            c.lines.clear();
            return;
          }
          c.closeSocket();
          ++c.nextAddress;
          connectNext(lock, connection);
        } else if (now >= c.deadline) {
          c.closeSocket();
          fail(lock, connection, Outcome::Unreachable);
        }
        return;
      case Phase::Hello:
        hello(lock, connection, revents, now);
        return;
      case Phase::Serving:
        serve(lock, connection, revents);
        return;
      case Phase::Done:
        return;
    }
  }

  void begin(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    c.deadline = Clock::now() + c.options.connectTimeout;
    c.addresses.clear();
    c.nextAddress = 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(c.port);
    // Host and port never change; a name lookup may take a while, so others go on meanwhile.
    lock.unlock();
    const bool resolved = !c.host.empty() && c.port != 0 &&
                          ::getaddrinfo(c.host.c_str(), service.c_str(), &hints, &found) == 0;
    lock.lock();
    if (c.closed) {
      if (resolved) ::freeaddrinfo(found);
      return;
    }
    if (resolved) {
      for (addrinfo* address = found; address; address = address->ai_next) {
        Address kept;
        std::memcpy(&kept.storage, address->ai_addr,
                    std::min<std::size_t>(address->ai_addrlen, sizeof kept.storage));
        kept.length = address->ai_addrlen;
        kept.family = address->ai_family;
        kept.type = address->ai_socktype;
        kept.protocol = address->ai_protocol;
        c.addresses.push_back(kept);
      }
      ::freeaddrinfo(found);
    }
    connectNext(lock, connection);
  }

  void connectNext(std::unique_lock<std::mutex>& lock,
                   const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    for (; c.nextAddress < c.addresses.size(); ++c.nextAddress) {
      const Address& address = c.addresses[c.nextAddress];
      const int fd =
          ::socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
      if (fd < 0) continue;
      c.fd = fd;
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
        c.phase = Phase::Hello;
        c.helloSent = 0;
        c.lines.clear();
        return;
      }
      if (errno == EINPROGRESS) {
        c.phase = Phase::Connecting;
        return;
      }
      c.closeSocket();
    }
    fail(lock, connection, Outcome::Unreachable);
  }

  void hello(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection,
             short revents, Clock::time_point now) {
    Connection& c = *connection;
    if (revents == 0) {
      if (now >= c.deadline) fail(lock, connection, Outcome::Unreachable);
      return;
    }
    if (c.helloSent < c.hello.size()) {
      const ssize_t n =
          ::send(c.fd, c.hello.data() + c.helloSent, c.hello.size() - c.helloSent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        return fail(lock, connection, Outcome::Unreachable);
      if (n > 0) c.helloSent += static_cast<std::size_t>(n);
      return;
    }
    char buffer[4096];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0) return fail(lock, connection, Outcome::Unreachable);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      return fail(lock, connection, Outcome::Unreachable);
    }
    if (!c.lines.append(buffer, static_cast<std::size_t>(n))) {
      return fail(lock, connection, Outcome::Unreachable);
    }
    const auto line = c.lines.next();
    if (!line) return;
    const auto answer = decodeLine(*line);
    const auto type = answer ? stringMember(*answer, "type") : std::nullopt;
    if (type == wire::kRefused) {
      c.closeSocket();
      c.phase = Phase::Done;
      const std::string reason = stringMember(*answer, "reason").value_or("refused");
      report(lock, connection, [&] { c.events.onLinkRefused(reason); });
      return;
    }
    if (type != wire::kWelcome) return fail(lock, connection, Outcome::Unreachable);
    c.phase = Phase::Serving;
    c.outgoing.clear();
    c.outgoingSent = 0;
    if (!report(lock, connection, [&] { c.events.onLinkReady(*answer); })) return;
    // Commands that came with the welcome are handled before waiting for more.
    commands(lock, connection);
  }

  void commands(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    while (auto line = c.lines.next()) {
      if (auto command = decodeLine(*line)) {
        if (!report(lock, connection, [&] { c.events.onLinkCommand(*command); })) return;
      }
    }
  }

  void serve(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection,
             short revents) {
    Connection& c = *connection;
    if (c.outgoingSent == c.outgoing.size()) {
      c.outgoing.clear();
      c.outgoingSent = 0;
      while (!c.queue.empty()) {
        c.outgoing += c.queue.front();
        c.queuedBytes -= c.queue.front().size();
        c.queue.pop_front();
      }
    }
    if ((revents & POLLOUT) && c.outgoingSent < c.outgoing.size()) {
      const ssize_t n = ::send(c.fd, c.outgoing.data() + c.outgoingSent,
                               c.outgoing.size() - c.outgoingSent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return fail(lock, connection, Outcome::Lost);
      if (n > 0) c.outgoingSent += static_cast<std::size_t>(n);
    }
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[16384];
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n == 0) return fail(lock, connection, Outcome::Lost);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return;
        return fail(lock, connection, Outcome::Lost);
      }
      if (!c.lines.append(buffer, static_cast<std::size_t>(n))) {
        return fail(lock, connection, Outcome::Lost);
      }
      commands(lock, connection);
    }
  }

  // The attempt ended: a retry after the delay, or the link is down for good.
  void fail(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Connection>& connection,
            Outcome outcome) {
    Connection& c = *connection;
    c.closeSocket();
    c.outgoing.clear();
    c.outgoingSent = 0;
    const LinkFailure failure =
        outcome == Outcome::Lost ? LinkFailure::Lost : LinkFailure::Unreachable;
    // A link that was up starts its retries afresh.
    if (outcome == Outcome::Lost) c.attempt = 0;
    if (c.attempt >= c.options.reconnectAttempts) {
      c.phase = Phase::Done;
      report(lock, connection, [&] { c.events.onLinkDown(failure); });
      return;
    }
    const int attempt = ++c.attempt;
    c.phase = Phase::Waiting;
    report(lock, connection, [&] { c.events.onLinkRetrying(attempt, failure); });
    // The wait starts once the retry was reported.
    c.deadline = Clock::now() + c.options.reconnectDelay;
  }

  std::vector<std::shared_ptr<Connection>> _connections;
  std::thread _thread;
};

}  // namespace

PodLink::PodLink(PodLinkEvents& events, PodLinkOptions options)
    : _events(events), _options(options) {}

PodLink::~PodLink() { close(); }

void PodLink::open(std::string host, std::uint16_t port, Json hello) {
  close();
  auto connection =
      std::make_shared<Connection>(_events, _options, std::move(host), port, encodeLine(hello));
  Network& network = Network::instance();
  {
    std::lock_guard lock(network.mutex);
    _connection = connection;
  }
  network.add(connection);
}

void PodLink::send(const Json& message) {
  std::string line = encodeLine(message);
  Network& network = Network::instance();
  {
    std::lock_guard lock(network.mutex);
    Connection* c = _connection.get();
    if (c == nullptr || c->closed || c->phase == Phase::Done ||
        c->queuedBytes + line.size() > _options.maxQueuedBytes) {
      return;
    }
    c->queuedBytes += line.size();
    c->queue.push_back(std::move(line));
  }
  network.wakeup.signal();
}

void PodLink::close() {
  Network& network = Network::instance();
  {
    std::unique_lock lock(network.mutex);
    if (!_connection) return;
    const std::shared_ptr<Connection> connection = std::move(_connection);
    _connection.reset();
    network.remove(lock, connection);
  }
  network.wakeup.signal();
}

}  // namespace podsim
