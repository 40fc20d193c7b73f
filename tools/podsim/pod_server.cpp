/*
 * Runs an accept loop on one thread and a thread for each connection, whose first line decides its
 * role: a hello makes it a client whose calls are journaled until it closes, a ctl request is
 * answered once and the connection ends. Ctl threads reach clients through the shared connection
 * list. _mutex guards that list, the pods and the restarts, while each connection's writeMutex
 * guards its descriptor and writes; code that holds both takes _mutex first. To end a link, other
 * threads only shut the socket down, and its own thread then wakes and closes it.
 */
#include "pod_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace podsim {

// Held by shared_ptr, since deliver may still be writing to a connection that the accept loop has
// just taken off the list.
struct PodServer::Connection {
  int fd = -1;            // closed only by the connection's own thread, under writeMutex
  std::mutex writeMutex;  // one writer at a time; guards fd against closing
  std::string podId;      // set once the hello was accepted
  // Stays false for ctl connections and refused clients, so commands and drops pass them by.
  std::atomic<bool> isClient = false;
  // Set at the very end of serve, so a join after it hardly waits.
  std::atomic<bool> finished = false;
  // Must be joined before the connection is destroyed, as destroying a joinable std::thread ends
  // the process.
  std::thread thread;
};

namespace {

void setTimeout(int fd, int option, int seconds) {
  timeval timeout{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof timeout);
}

// The lengths must match first, as CRYPTO_memcmp reads the same number of bytes from both; its
// time does not depend on where they differ.
bool tokensEqual(const std::string& given, const std::string& expected) {
  return given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// Reads until a whole line is there; false at the end of the stream or on a bad stream.
bool readLine(int fd, LineBuffer& lines, std::string& line) {
  // Looks for a buffered line before receiving, because one recv may bring several. The rest stays
  // in lines, which serve passes on to serveClient, so calls sent right behind the hello are not
  // lost.
  while (true) {
    if (auto next = lines.next()) {
      line = std::move(*next);
      return true;
    }
    char buffer[16384];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!lines.append(buffer, static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

PodServer::PodServer(PodDirectory pods, Journal& journal)
    : _pods(std::move(pods)), _journal(journal) {}

PodServer::~PodServer() {
  // Does nothing after a completed run, which leaves the list empty.
  closeAll();
  if (_listenFd >= 0) ::close(_listenFd);
}

// On failure the socket stays in _listenFd for the destructor to close.
std::uint16_t PodServer::listen(std::uint16_t port) {
  _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_listenFd < 0) return 0;
  // Lets the simulator bind the same port again while old connections linger in TIME_WAIT.
  int yes = 1;
  ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(_listenFd, 64) != 0) {
    return 0;
  }
  // Reads the address back, because with port 0 only the kernel knows which port it picked.
  socklen_t length = sizeof address;
  ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void PodServer::run(Wakeup& stop) {
  while (true) {
    // Wakes for the end of a restart as well, so the pod is announced back on time.
    int timeout = 1000;
    if (auto next = bringBackRestarted()) {
      // The extra millisecond makes the poll end after the moment rather than just before it: with
      // 12.4 ms left, next is 13 and the poll lasts up to 14. Without a restart the loop still
      // wakes each second to join finished threads.
      timeout = static_cast<int>(std::min<std::int64_t>(timeout, next->count() + 1));
    }
    pollfd fds[2] = {{_listenFd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    // An interrupted poll leaves both revents at their initial 0, so the pass falls through to the
    // next round.
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    reapFinished();
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    std::lock_guard lock(_mutex);
    // Listed before its thread starts, so deliver and dropLinks can find a client as soon as it
    // sets isClient.
    _connections.push_back(connection);
    connection->thread = std::thread(&PodServer::serve, this, connection);
  }
  closeAll();
}

void PodServer::serve(const std::shared_ptr<Connection>& connection) {
  int fd = connection->fd;
  // A client that stops reading makes a send fail after 2 seconds instead of holding up the ctl
  // command that writes to it.
  setTimeout(fd, SO_SNDTIMEO, 2);
  setTimeout(fd, SO_RCVTIMEO, 5);  // the first line must come soon
  LineBuffer lines(kMaxLineBytes);
  std::string line;
  if (readLine(fd, lines, line)) {
    // Lifts the limit, since an accepted client may stay silent for any time between calls.
    setTimeout(fd, SO_RCVTIMEO, 0);
    auto first = decodeLine(line);
    auto type = first ? stringMember(*first, "type") : std::nullopt;
    if (type == wire::kHello) {
      serveClient(*connection, *first, lines);
    } else if (type == wire::kCtl) {
      serveCtl(*connection, *first);
    } else {
      sendLine(*connection, encodeLine({{"type", wire::kError}, {"message", "expected hello"}}));
    }
  }
  // Under writeMutex, so no other thread can use the descriptor number after the close, when the
  // kernel may give it to a new connection. The -1 tells later senders that it is gone.
  std::lock_guard lock(connection->writeMutex);
  ::close(connection->fd);
  connection->fd = -1;
  connection->finished = true;
}

void PodServer::serveClient(Connection& connection, const Json& hello, LineBuffer& lines) {
  std::string podId = stringMember(hello, "podId").value_or("");
  std::string token = stringMember(hello, "token").value_or("");
  std::string client = stringMember(hello, "client").value_or("");
  Json op = hello.contains("op") ? hello["op"] : Json();
  Json args = hello.contains("args") ? hello["args"] : Json::object();

  const std::optional<PodEntry> pod = findPod(podId);
  // The order matters: pod is read only once it is known to exist, and a restart is revealed only
  // to a caller with the right token.
  std::string refusal = !pod                              ? "unknown pod"
                        : !tokensEqual(token, pod->token) ? "invalid token"
                        : isDown(podId)                   ? "restarting"
                                                          : "";
  // The hello is journaled as a call of its own, whether accepted or refused.
  _journal.record(podId, client, op, args, nullptr, refusal);
  // A restarting phone takes no connection: the client sees it closed unanswered, as when
  // nobody listens, and may try again.
  if (refusal == "restarting") return;
  if (!refusal.empty()) {
    sendLine(connection, encodeLine({{"type", wire::kRefused}, {"reason", refusal}}));
    return;
  }
  Json welcome = {
      {"type", wire::kWelcome},
      {"pod", {{"id", pod->id}, {"name", pod->name}, {"displayMode", pod->displayMode}}}};
  {
    // Other threads read podId under this mutex. It is filled before isClient is set, so whoever
    // sees a client also finds its pod.
    std::lock_guard lock(connection.writeMutex);
    connection.podId = podId;
  }
  connection.isClient = true;
  if (!sendLine(connection, encodeLine(welcome))) return;

  std::string line;
  while (readLine(connection.fd, lines, line)) {
    auto call = decodeLine(line);
    // A malformed line is skipped and the connection kept, so one bad call does not end the
    // session.
    if (!call || stringMember(*call, "type") != wire::kCall || !call->contains("op")) {
      std::fprintf(stderr, "podsim: pod %s sent a line that is not a call\n", podId.c_str());
      continue;
    }
    // Points into call, so it holds for this round only; null tells the journal that there was no
    // picture.
    const Json* picture = call->contains("picture") ? &(*call)["picture"] : nullptr;
    _journal.record(podId, client, (*call)["op"],
                    call->contains("args") ? (*call)["args"] : Json::object(), picture);
  }
  _journal.recordClosed(podId, client);
}

void PodServer::serveCtl(Connection& connection, const Json& request) {
  auto reply = [&](Json answer) { sendLine(connection, encodeLine(answer)); };
  auto fail = [&](const std::string& message) {
    reply({{"type", wire::kError}, {"message", message}});
  };
  std::string command = stringMember(request, "command").value_or("");
  std::string podId = stringMember(request, "pod").value_or("");
  // Handled before the pod lookup below, which would refuse an id that is still new.
  if (command == "add-pod") {
    const std::string token = stringMember(request, "token").value_or("");
    if (token.empty()) return fail("add-pod needs a token");
    std::string error;
    if (!addPod({podId, token, stringMember(request, "name").value_or(podId), 2}, error)) {
      return fail(error);
    }
    return reply({{"type", wire::kOk}});
  }
  if (!findPod(podId)) return fail("unknown pod");

  Json message;
  if (command == "clipboard") {
    auto text = stringMember(request, "text");
    if (!text) return fail("clipboard needs a text");
    message = {{"type", wire::kClipboard}, {"text", *text}};
  } else if (command == "clipboard-raw") {
    auto payload = stringMember(request, "payload");
    if (!payload) return fail("clipboard-raw needs a payload");
    message = {{"type", wire::kClipboard}, {"payload", *payload}};
  } else if (command == "rotate") {
    auto value = int32Member(request, "value");
    if (!value) return fail("rotate needs an integer value");
    message = {{"type", wire::kRotation}, {"value", *value}};
    if (request.contains("part")) {
      const std::optional<std::string> part = stringMember(request, "part");
      // An absent optional also differs from both names, so a part that is not a text is refused
      // as well.
      if (part != wire::kRotationScreen && part != wire::kRotationReport) {
        return fail("rotate's part is screen or report");
      }
      message["part"] = *part;
    }
  } else if (command == "event") {
    auto kind = int32Member(request, "kind");
    auto code = int32Member(request, "code");
    if (!kind || !code) return fail("event needs an integer kind and code");
    message = {{"type", wire::kEvent}, {"kind", *kind}, {"code", *code}};
  } else if (command == "drop") {
    return reply({{"type", wire::kOk}, {"delivered", dropLinks(podId)}});
  } else if (command == "restart") {
    auto ms = int32Member(request, "ms");
    // Zero is allowed: the links drop, but the pod takes logins again at once.
    if (!ms || *ms < 0) return fail("restart needs a time in milliseconds, 0 or more");
    return reply(
        {{"type", wire::kOk}, {"delivered", restart(podId, std::chrono::milliseconds(*ms))}});
  } else {
    return fail("unknown command");
  }
  // Zero deliveries still answer with kOk; runCtl turns that count into status 3.
  reply({{"type", wire::kOk}, {"delivered", deliver(podId, message)}});
}

// Returns a copy, so the caller can use the entry without holding _mutex.
std::optional<PodEntry> PodServer::findPod(const std::string& podId) {
  std::lock_guard lock(_mutex);
  const PodEntry* pod = _pods.find(podId);
  return pod ? std::optional<PodEntry>(*pod) : std::nullopt;
}

bool PodServer::addPod(PodEntry entry, std::string& error) {
  // Held over both the lookup and the insertion, so two requests for the same new id cannot both
  // add it.
  std::lock_guard lock(_mutex);
  // Telling the simulator of a pod it serves already, with the same token, changes nothing.
  if (const PodEntry* known = _pods.find(entry.id)) {
    if (tokensEqual(entry.token, known->token)) return true;
    error = "pod " + entry.id + " is served already";
    return false;
  }
  // Built before entry is moved away, and printed only if add accepts it.
  const std::string line = "podsim: pod " + entry.id + " added\n";
  if (!_pods.add(std::move(entry), error)) return false;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return true;
}

int PodServer::deliver(const std::string& podId, const Json& command) {
  std::string line = encodeLine(command);
  std::list<std::shared_ptr<Connection>> targets;
  {
    // Only the candidates are collected under _mutex; sending happens after its release, so a slow
    // client does not block logins or the accept loop.
    std::lock_guard lock(_mutex);
    for (const auto& connection : _connections) {
      if (connection->isClient && !connection->finished) targets.push_back(connection);
    }
  }
  int delivered = 0;
  for (const auto& connection : targets) {
    bool ofPod;
    {
      // Released again before sendLine, which locks the same non-recursive mutex.
      std::lock_guard lock(connection->writeMutex);
      ofPod = connection->podId == podId;
    }
    if (ofPod && sendLine(*connection, line)) ++delivered;
  }
  return delivered;
}

int PodServer::dropLinks(const std::string& podId) {
  std::lock_guard lock(_mutex);
  int dropped = 0;
  for (const auto& connection : _connections) {
    std::lock_guard connectionLock(connection->writeMutex);
    // A shutdown rather than a close: the client's blocked recv returns, and its thread journals
    // the end and closes the descriptor itself.
    if (connection->isClient && connection->fd >= 0 && connection->podId == podId) {
      ::shutdown(connection->fd, SHUT_RDWR);
      ++dropped;
    }
  }
  return dropped;
}

int PodServer::restart(const std::string& podId, std::chrono::milliseconds downFor) {
  {
    std::lock_guard lock(_mutex);
    // Marked down before the links drop, so a client that reconnects at once is turned away. A
    // second restart replaces the moment of the first. The lock ends before dropLinks, which takes
    // it too.
    _restarting[podId] = std::chrono::steady_clock::now() + downFor;
    const std::string line =
        "podsim: pod " + podId + " restarting for " + std::to_string(downFor.count()) + " ms\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  return dropLinks(podId);
}

bool PodServer::isDown(const std::string& podId) {
  std::lock_guard lock(_mutex);
  const auto found = _restarting.find(podId);
  // Compares the clock instead of trusting the entry's presence, since run may remove an expired
  // entry a little later.
  return found != _restarting.end() && std::chrono::steady_clock::now() < found->second;
}

std::optional<std::chrono::milliseconds> PodServer::bringBackRestarted() {
  std::lock_guard lock(_mutex);
  const auto now = std::chrono::steady_clock::now();
  std::optional<std::chrono::milliseconds> next;
  for (auto it = _restarting.begin(); it != _restarting.end();) {
    if (it->second <= now) {
      const std::string line = "podsim: pod " + it->first + " is back\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
      it = _restarting.erase(it);
      continue;
    }
    // Rounded up, so a remainder under a millisecond does not become 0 and make the loop spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->second - now);
    if (!next || left < *next) next = left;
    ++it;
  }
  return next;
}

bool PodServer::sendLine(Connection& connection, const std::string& line) {
  std::lock_guard lock(connection.writeMutex);
  std::size_t sent = 0;
  // A closed connection skips the loop and gives false. The mutex is held for the whole line, so
  // lines from different threads do not mix.
  while (connection.fd >= 0 && sent < line.size()) {
    ssize_t n = ::send(connection.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return sent == line.size();
}

void PodServer::reapFinished() {
  std::list<std::shared_ptr<Connection>> finished;
  {
    std::lock_guard lock(_mutex);
    for (auto it = _connections.begin(); it != _connections.end();) {
      if ((*it)->finished) {
        finished.push_back(*it);
        it = _connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& connection : finished) connection->thread.join();
}

void PodServer::closeAll() {
  std::list<std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(_mutex);
    // Emptying the list under the lock and joining without it avoids a deadlock: a ctl thread may
    // need _mutex to finish its command.
    all.swap(_connections);
  }
  for (auto& connection : all) {
    {
      std::lock_guard lock(connection->writeMutex);
      // Wakes a thread blocked in recv, which would otherwise keep the join waiting for as long as
      // the client stays silent.
      if (connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
    }
    if (connection->thread.joinable()) connection->thread.join();
  }
}

}  // namespace podsim
