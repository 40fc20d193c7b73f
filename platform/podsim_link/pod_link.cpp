/*
 * Keeps one line-based JSON connection to a server alive on a thread of its own. open() starts
 * run(), which has connectOnce() connect, send the hello and read the answer, then hands a
 * welcomed socket to serve() until it breaks, retrying as the options allow. Callers share only
 * the queue, its byte count and the stop flag with that thread, under _mutex; the eventfd
 * interrupts its polls, the condition variable its pause between attempts. Events are reported
 * from the thread without the lock held, so a handler may call send().
 */
#include "pod_link.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "line_buffer.h"

namespace podsim {

namespace {

using Clock = std::chrono::steady_clock;

// Closes the socket on whichever path connectOnce returns. A guard may hold -1, which is not
// closed; copying is ruled out because two guards would close the same descriptor twice.
class SocketGuard {
 public:
  explicit SocketGuard(int fd) : _fd(fd) {}
  ~SocketGuard() {
    if (_fd >= 0) ::close(_fd);
  }
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;
  int get() const { return _fd; }

 private:
  int _fd;
};

// Clamped at zero because poll() takes a negative timeout as waiting without end; a passed
// deadline must time out at once.
int millisUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

PodLink::PodLink(PodLinkEvents& events, PodLinkOptions options)
    : _events(events), _options(options) {}

PodLink::~PodLink() { close(); }

// The old thread is joined before _stop is cleared, otherwise it could miss the stop and run on
// beside the new one. Draining removes the signal close() left behind. The hello is encoded once,
// and each attempt sends the same line.
void PodLink::open(std::string host, std::uint16_t port, Json hello) {
  close();
  {
    std::lock_guard lock(_mutex);
    _stop = false;
  }
  _wakeup.drain();
  _thread = std::thread(&PodLink::run, this, std::move(host), port, encodeLine(hello));
}

void PodLink::send(const Json& message) {
  std::string line = encodeLine(message);
  {
    std::lock_guard lock(_mutex);
    // The limit is inclusive: with 64 MiB allowed, a line that fills the queue to exactly that
    // size is kept and one that would pass it by a byte is dropped. After close() messages are
    // dropped too.
    if (_stop || _queuedBytes + line.size() > _options.maxQueuedBytes) return;
    _queuedBytes += line.size();
    _queue.push_back(std::move(line));
  }
  _wakeup.signal();
}

// May be repeated, or called before open(), since only a joinable thread is joined. It must not be
// called from an event handler: the thread would then be joining itself.
void PodLink::close() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
    _queue.clear();
    _queuedBytes = 0;
  }
  // The thread may be sleeping in either of two places: the condition variable ends the pause
  // between attempts, the eventfd ends a poll().
  _changed.notify_all();
  _wakeup.signal();
  if (_thread.joinable()) _thread.join();
}

bool PodLink::stopping() {
  std::lock_guard lock(_mutex);
  return _stop;
}

// With reconnectAttempts at 3, a server that cannot be reached is tried four times: retries 1, 2
// and 3 are reported, then the fourth failure reports the link down. With 0, the first failure
// does. A refusal is final and is not retried.
void PodLink::run(std::string host, std::uint16_t port, std::string hello) {
  int attempt = 0;
  while (true) {
    Outcome outcome = connectOnce(host, port, hello);
    if (outcome == Outcome::Stopped || stopping()) return;
    if (outcome == Outcome::Refused) return;
    LinkFailure failure = outcome == Outcome::Lost ? LinkFailure::Lost : LinkFailure::Unreachable;
    // A link that was up starts its retries afresh.
    if (outcome == Outcome::Lost) attempt = 0;
    if (attempt >= _options.reconnectAttempts) {
      _events.onLinkDown(failure);
      return;
    }
    ++attempt;
    _events.onLinkRetrying(attempt, failure);
    if (!waitBeforeRetry()) return;
  }
}

bool PodLink::waitBeforeRetry() {
  std::unique_lock lock(_mutex);
  // The predicate also catches a stop set before the wait began. wait_for returns the final value
  // of _stop, so true here means the delay passed undisturbed.
  return !_changed.wait_for(lock, _options.reconnectDelay, [this] { return _stop; });
}

int PodLink::connectSocket(const std::string& host, std::uint16_t port,
                           Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (host.empty() || port == 0 ||
      ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
    return -1;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  for (addrinfo* address = found; address; address = address->ai_next) {
    // Non-blocking, so that connect() returns with EINPROGRESS and the wait happens in poll(),
    // where the deadline and the eventfd apply.
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      address->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) return fd;
    if (errno == EINPROGRESS) {
      pollfd fds[2] = {{fd, POLLOUT, 0}, {_wakeup.fd(), POLLIN, 0}};
      while (true) {
        int ready = ::poll(fds, 2, millisUntil(deadline));
        // A signal handled by this thread interrupts the wait, not the connection.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (fds[1].revents) {
          _wakeup.drain();
          // send() signals the same eventfd, so a wakeup by itself does not mean stop.
          if (stopping()) break;
          continue;
        }
        // A finished attempt wakes the poll whether it succeeded or failed; SO_ERROR tells which.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) return fd;
        break;
      }
    }
    ::close(fd);
  }
  return -1;
}

PodLink::Outcome PodLink::connectOnce(const std::string& host, std::uint16_t port,
                                      const std::string& hello) {
  // One deadline for all the steps: if connecting takes 1000 of 3000 ms, the hello and its answer
  // have 2000 ms left.
  auto deadline = Clock::now() + _options.connectTimeout;
  SocketGuard socket(connectSocket(host, port, deadline));
  // Asked before the descriptor is looked at, because connectSocket gives -1 for a stop as well as
  // for a failure.
  if (stopping()) return Outcome::Stopped;
  if (socket.get() < 0) return Outcome::Unreachable;
  int fd = socket.get();

  // Hello out, answer in, both within the connect timeout.
  std::size_t sent = 0;
  LineBuffer lines(kMaxLineBytes);
  while (true) {
    short wanted = sent < hello.size() ? POLLOUT : POLLIN;
    pollfd fds[2] = {{fd, wanted, 0}, {_wakeup.fd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, millisUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Outcome::Unreachable;
    if (fds[1].revents) {
      _wakeup.drain();
      if (stopping()) return Outcome::Stopped;
      continue;
    }
    if (sent < hello.size()) {
      ssize_t n = ::send(fd, hello.data() + sent, hello.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return Outcome::Unreachable;
      if (n > 0) sent += static_cast<std::size_t>(n);
      continue;
    }
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return Outcome::Unreachable;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Outcome::Unreachable;
    }
    if (!lines.append(buffer, static_cast<std::size_t>(n))) return Outcome::Unreachable;
    auto line = lines.next();
    if (!line) continue;
    auto answer = decodeLine(*line);
    // Stays empty for a line that is not a JSON object or has no text as its type. Empty equals
    // neither known answer, so the attempt ends as Unreachable.
    auto type = answer ? stringMember(*answer, "type") : std::nullopt;
    if (type == wire::kRefused) {
      if (stopping()) return Outcome::Stopped;
      _events.onLinkRefused(stringMember(*answer, "reason").value_or("refused"));
      return Outcome::Refused;
    }
    if (type != wire::kWelcome) return Outcome::Unreachable;
    if (stopping()) return Outcome::Stopped;
    _events.onLinkReady(*answer);
    // Commands that came with the welcome are handled before waiting for more.
    while (auto more = lines.next()) {
      if (auto command = decodeLine(*more)) _events.onLinkCommand(*command);
    }
    return serve(fd);
  }
}

PodLink::Outcome PodLink::serve(int fd) {
  LineBuffer lines(kMaxLineBytes);
  std::string outgoing;
  std::size_t sent = 0;
  while (true) {
    // New messages are taken only when the previous batch is fully written. Both counters start at
    // zero, so the first pass already picks up what was queued while connecting.
    if (sent == outgoing.size()) {
      outgoing.clear();
      sent = 0;
      std::lock_guard lock(_mutex);
      if (_stop) return Outcome::Stopped;
      while (!_queue.empty()) {
        outgoing += _queue.front();
        _queuedBytes -= _queue.front().size();
        _queue.pop_front();
      }
    }
    short events = POLLIN;
    // POLLOUT is asked for only with bytes left to write; an idle socket is nearly always writable
    // and would make the loop spin.
    if (sent < outgoing.size()) events |= POLLOUT;
    pollfd fds[2] = {{fd, events, 0}, {_wakeup.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Outcome::Lost;
    }
    if (fds[1].revents) {
      _wakeup.drain();
      if (stopping()) return Outcome::Stopped;
    }
    if (fds[0].revents & POLLOUT) {
      ssize_t n = ::send(fd, outgoing.data() + sent, outgoing.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return Outcome::Lost;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    // A hangup or error is read as well, so that recv() delivers any remaining data first and then
    // reports the end.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[16384];
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n == 0) return Outcome::Lost;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return Outcome::Lost;
      }
      if (!lines.append(buffer, static_cast<std::size_t>(n))) return Outcome::Lost;
      while (auto line = lines.next()) {
        if (stopping()) return Outcome::Stopped;
        if (auto command = decodeLine(*line)) _events.onLinkCommand(*command);
      }
    }
  }
}

}  // namespace podsim
