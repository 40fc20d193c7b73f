// The loopback service of the demo run (scripts/run): answers the few calls the client makes
// before anyone logs in. Prints its port on the first line of standard output and serves until
// it receives SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>

#include "fake_service.h"

int main() {
  // Blocked before the server's thread starts, so only sigwait below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  fake_service::FakeService service;
  using fake_service::Reply;
  // The installed client is the newest one.
  service.reply("GET", "/api/getVersion", Reply::envelope(200, {{"now", nullptr}}));
  // Nobody is logged in: an empty user record.
  service.reply("GET", "/api/user/info", Reply::envelope(200, nlohmann::ordered_json::object()));
  service.reply("GET", "/api/logout", Reply::envelope(200, nullptr));

  std::printf("%d\n", service.start());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop, &received);
  service.stop();
  return 0;
}
