// Network pictures in sight whose host answers every fetch with a server error (500):
//   FailingPictures/PICTURES/ORIGINS
//       PICTURES pictures of 4 × 4 pixels shown for a minute, each at an address of its own,
//       spread over ORIGINS origins (ports of one loopback host, which a child process serves,
//       so that its work is not counted). The time reported is the process's CPU time (all its
//       threads) after the first round, when every picture has failed once: the pauses of the
//       back-off then decide the work, and it should be small. Counters: cpu_share, that time
//       over the wall time it took; ui_share, the same of the UI thread alone (the rest is the
//       network stack's); first_round_s, how long the first round took; requests, what
//       the host heard in all; asked_in_pause, addresses asked again within the pause their
//       failures had earned (as the host saw it), which fails the run when not zero.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_smoke.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/picture_retries.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kMostOrigins = 10;
constexpr std::chrono::milliseconds kGrain{1};

// How long the pictures are shown; a smoke run only proves that it runs.
std::chrono::milliseconds shownFor() {
  return bench_support::smokeRun() ? std::chrono::milliseconds(6'000)
                                   : std::chrono::milliseconds(60'000);
}

// The requests the host heard of one address.
struct Heard {
  int times = 0;
  Steady::time_point last;
};

// One connection of the host: what came of the request under way, and what is left to send.
struct Connection {
  int port = 0;
  std::string in;
  std::string out;
};

// The host's loop, in the child: answers each request with a 500 and counts, per address (port
// and path), the requests and those that came sooner after the last than the pause its failures
// had earned. On the control pipe, 'r' forgets what was heard and 'f' writes the figures back.
[[noreturn]] void serve(const std::vector<int>& listeners, const std::vector<int>& ports,
                        int control, int figures) {
  static const std::string kAnswer =
      "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
      "Content-Length: 2\r\n\r\n{}";
  std::unordered_map<std::string, Heard> heard;
  long long requests = 0;
  long long inPause = 0;
  std::unordered_map<int, Connection> connections;
  std::vector<pollfd> polled;
  for (;;) {
    polled.clear();
    polled.push_back({control, POLLIN, 0});
    for (const int listener : listeners) polled.push_back({listener, POLLIN, 0});
    for (const auto& [fd, connection] : connections) {
      polled.push_back({fd, short(connection.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
    }
    if (poll(polled.data(), polled.size(), -1) < 0) continue;
    for (const pollfd& ready : polled) {
      if (ready.revents == 0) continue;
      if (ready.fd == control) {
        char command = 0;
        if (read(control, &command, 1) != 1) _exit(0);
        if (command == 'r') {
          heard.clear();
          requests = 0;
          inPause = 0;
        } else if (command == 'f') {
          char line[128];
          const int length =
              std::snprintf(line, sizeof line, "%lld %zu %lld\n", requests, heard.size(), inPause);
          if (write(figures, line, size_t(length)) != length) _exit(1);
        }
        continue;
      }
      bool listening = false;
      for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (ready.fd != listeners[i]) continue;
        listening = true;
        const int accepted = accept4(listeners[i], nullptr, nullptr, SOCK_NONBLOCK);
        if (accepted >= 0) connections[accepted].port = ports[i];
      }
      if (listening) continue;
      Connection& connection = connections[ready.fd];
      bool closed = (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      if (!closed && (ready.revents & POLLIN) != 0) {
        char buffer[16 * 1024];
        const ssize_t got = read(ready.fd, buffer, sizeof buffer);
        if (got <= 0) closed = true;
        if (got > 0) connection.in.append(buffer, std::size_t(got));
        for (std::size_t end; (end = connection.in.find("\r\n\r\n")) != std::string::npos;) {
          // "GET /path HTTP/1.1"
          const std::size_t from = connection.in.find(' ') + 1;
          const std::size_t to = connection.in.find(' ', from);
          const std::string address =
              std::to_string(connection.port) + connection.in.substr(from, to - from);
          connection.in.erase(0, end + 4);
          Heard& one = heard[address];
          const Steady::time_point now = Steady::now();
          // The client's clock counts whole milliseconds: a pause it measured from a failure
          // told within a millisecond of the request may look that much shorter here.
          if (one.times > 0 && now - one.last < PictureRetries::pauseAfter(one.times) - kGrain) {
            ++inPause;
          }
          ++one.times;
          one.last = now;
          ++requests;
          connection.out += kAnswer;
        }
      }
      if (!closed && !connection.out.empty()) {
        const ssize_t sent =
            send(ready.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent > 0) connection.out.erase(0, std::size_t(sent));
        if (sent < 0 && errno != EAGAIN) closed = true;
      }
      if (closed) {
        close(ready.fd);
        connections.erase(ready.fd);
      }
    }
  }
}

// The failing host, forked before the process has a thread of its own; it goes with the
// process.
class FailingHost {
 public:
  FailingHost() {
    std::vector<int> listeners;
    for (int i = 0; i < kMostOrigins; ++i) {
      const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (listener < 0 ||
          bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          listen(listener, 1024) != 0 ||
          getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("failing host");
        std::exit(1);
      }
      listeners.push_back(listener);
      _ports.push_back(ntohs(address.sin_port));
    }
    int control[2];
    int figures[2];
    if (pipe(control) != 0 || pipe(figures) != 0) std::exit(1);
    const pid_t parent = getpid();
    _child = fork();
    if (_child < 0) std::exit(1);
    if (_child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      close(control[1]);
      close(figures[0]);
      serve(listeners, _ports, control[0], figures[1]);
    }
    for (const int listener : listeners) close(listener);
    close(control[0]);
    close(figures[1]);
    _control = control[1];
    _figures = figures[0];
  }
  ~FailingHost() {
    kill(_child, SIGKILL);
    waitpid(_child, nullptr, 0);
  }
  FailingHost(const FailingHost&) = delete;
  FailingHost& operator=(const FailingHost&) = delete;

  int port(int origin) const { return _ports[std::size_t(origin)]; }
  void forget() { tell('r'); }
  // What the host heard since it last forgot.
  struct Figures {
    long long requests = 0;
    long long addresses = 0;
    long long inPause = 0;
  };
  Figures figures() {
    tell('f');
    char line[128] = {};
    std::size_t got = 0;
    while (got < sizeof line - 1 && (got == 0 || line[got - 1] != '\n')) {
      const ssize_t n = read(_figures, line + got, sizeof line - 1 - got);
      if (n <= 0) break;
      got += std::size_t(n);
    }
    Figures heard;
    if (std::sscanf(line, "%lld %lld %lld", &heard.requests, &heard.addresses, &heard.inPause) !=
        3) {
      heard.inPause = -1;
    }
    return heard;
  }

 private:
  void tell(char command) {
    if (write(_control, &command, 1) != 1) std::exit(1);
  }

  std::vector<int> _ports;
  pid_t _child = -1;
  int _control = -1;
  int _figures = -1;
};

FailingHost* host = nullptr;

// The CPU time of the process (every thread of it, the host's child not included).
double cpuSeconds() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The CPU time of the calling thread (the UI thread, where the pictures live).
double threadCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

void FailingPictures(benchmark::State& state) {
  const int count = int(state.range(0));
  const int origins = int(state.range(1));
  static int run = 0;
  for (auto _ : state) {
    ++run;
    host->forget();
    QWidget window;
    window.resize(800, 600);
    window.show();
    std::vector<std::unique_ptr<NetworkImage>> pictures;
    std::vector<bool> failedOnce(std::size_t(count), false);
    int failed = 0;
    QElapsedTimer wall;
    double cpuAtFirstRound = 0;
    double uiAtFirstRound = 0;
    qint64 firstRound = -1;
    for (int i = 0; i < count; ++i) {
      auto picture = std::make_unique<NetworkImage>(QString(), QSize(4, 4), &window);
      picture->move(i % 200 * 4, i / 200 * 4);
      picture->show();
      QObject::connect(picture.get(), &NetworkImage::loadFinished, &window, [&, i](bool loaded) {
        if (loaded || failedOnce[std::size_t(i)]) return;
        failedOnce[std::size_t(i)] = true;
        if (++failed == count) {
          firstRound = wall.elapsed();
          cpuAtFirstRound = cpuSeconds();
          uiAtFirstRound = threadCpuSeconds();
        }
      });
      pictures.push_back(std::move(picture));
    }
    wall.start();
    for (int i = 0; i < count; ++i) {
      pictures[std::size_t(i)]->setUrl(QStringLiteral("http://127.0.0.1:%1/run%2/%3.png")
                                           .arg(host->port(i % origins))
                                           .arg(run)
                                           .arg(i));
    }
    QEventLoop loop;
    QTimer::singleShot(shownFor(), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuAtEnd = cpuSeconds();
    const double uiAtEnd = threadCpuSeconds();
    const qint64 shown = wall.elapsed();
    pictures.clear();
    const FailingHost::Figures heard = host->figures();
    // A first round that took most of the time shown leaves too little after it to say anything.
    if (firstRound < 0 || shown - firstRound < shownFor().count() / 6) {
      const std::string firstRoundWas =
          firstRound < 0 ? "did not end" : "took " + std::to_string(firstRound / 1000) + " s";
      std::fprintf(stderr,
                   "[ pictures ] %d failing pictures at %d origins shown %.1f s: %d failed once, "
                   "the first round %s\n",
                   count, origins, double(shown) / 1000.0, failed, firstRoundWas.c_str());
      state.SkipWithError("the first round took most of the time the pictures were shown");
      break;
    }
    const double after = cpuAtEnd - cpuAtFirstRound;
    const double uiAfter = uiAtEnd - uiAtFirstRound;
    const double seconds = double(shown - firstRound) / 1000.0;
    // Also where a failed run shows no counters (the standard output may be JSON).
    std::fprintf(stderr,
                 "[ pictures ] %d failing pictures at %d origins shown %.1f s: first round %.2f s, "
                 "then %.2f s of CPU (%.3f of a core), %.2f s of it on the UI thread (%.3f); %lld "
                 "requests of %lld addresses, %lld asked again within their pause\n",
                 count, origins, double(shown) / 1000.0, double(firstRound) / 1000.0, after,
                 after / seconds, uiAfter, uiAfter / seconds, heard.requests, heard.addresses,
                 heard.inPause);
    state.SetIterationTime(after);
    state.counters["cpu_share"] = after / seconds;
    state.counters["ui_share"] = uiAfter / seconds;
    state.counters["first_round_s"] = double(firstRound) / 1000.0;
    state.counters["requests"] = double(heard.requests);
    state.counters["addresses"] = double(heard.addresses);
    state.counters["asked_in_pause"] = double(heard.inPause);
    if (heard.inPause != 0) state.SkipWithError("addresses asked again within their pause");
  }
}

BENCHMARK(FailingPictures)
    ->Args({200, 2})
    ->Args({5000, 1})
    ->Args({5000, kMostOrigins})
    ->Args({20000, kMostOrigins})
    ->Unit(benchmark::kSecond)
    ->Apply(bench_support::iterations<1>)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // Forked before Qt starts a thread.
  FailingHost failing;
  host = &failing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
