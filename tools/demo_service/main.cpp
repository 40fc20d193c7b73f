// The service of the demo run (scripts/run).
//   demo_service pods FILE                  writes the pod simulator's directory of the phones
//   demo_service [--pods FILE] [--pod-port N]
// The second form takes the pod tokens of FILE, points the phones' connection data at the pod
// simulator on port N and passes the phones' restarts on to it, prints its own port on the first
// line of standard output and serves until SIGINT or SIGTERM.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "demo_data.h"
#include "demo_service.h"

namespace {

int usage() {
  std::cerr << "usage: demo_service pods FILE\n"
               "       demo_service [--pods FILE] [--pod-port N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before the server's threads start, so only sigwait below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  demo_service::DemoService service(demo_service::seedState());
  if (argc == 3 && std::string(argv[1]) == "pods") {
    // The tokens are secrets of the run: the file is its owner's alone.
    const mode_t previous = umask(077);
    std::ofstream out(argv[2], std::ios::trunc);
    umask(previous);
    out << service.podDirectory().dump(2) << "\n";
    return out ? 0 : 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pods" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      const auto directory = demo_service::Json::parse(in, nullptr, false);
      if (directory.is_discarded()) {
        std::cerr << "demo_service: unreadable pod directory\n";
        return 1;
      }
      service.usePodTokens(directory);
    } else if (arg == "--pod-port" && i + 1 < argc) {
      service.setPodPort(std::atoi(argv[++i]));
    } else {
      return usage();
    }
  }

  std::printf("%d\n", service.start());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop, &received);
  service.stop();
  return 0;
}
