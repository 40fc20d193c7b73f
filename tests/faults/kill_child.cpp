// A writer for the kill tests: runs the application's own save code in a loop until it is
// killed, and prints "saved <gen>" once each generation is durable (the save has returned).
// Loading the program takes seconds under the sanitisers, so it is loaded once: each line on
// standard input starts one run in a fork of this still single-threaded process.
//   settings <first gen>          (the settings box in $VEYRA_APP_DIR)
//   sync <database file> <first gen>
// For each run it prints "started <pid>", the run's own lines, then "ended <pid> <signal>".
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoroTask>
#include <QString>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>

#include "box.h"
#include "commons/global.h"
#include "database/app_database.h"
#include "fake_service.h"
#include "generations.h"
#include "offscreen_app.h"
#include "run_task.h"

namespace {

void say(const char* what, int gen) {
  std::printf("%s %d\n", what, gen);
  std::fflush(stdout);
}

// Each generation is one change of the "resolution" setting, saved and waited for.
[[noreturn]] void saveSettings(int first) {
  test_support::runTask(Global::initializeSettings());
  say("ready", first);
  for (int gen = first;; ++gen) {
    Global::setPersistentData(QStringLiteral("resolution"), fault_generations::settingText(gen));
    Global::persistentDataBox->flush();
    say("saved", gen);
  }
}

// Each generation is one full sync of both device tables from a loopback service that answers
// that generation's lists.
[[noreturn]] void syncDevices(const QString& file, int first) {
  fake_service::FakeService service;
  service.start();
  Global::apiBase = QString::fromStdString(service.baseUrl());
  AppDatabase database{file};
  say("ready", first);
  for (int gen = first;; ++gen) {
    service.reply("GET", "/api/mobileGroup/list",
                  fake_service::Reply::envelope(200, fault_generations::groups(gen)));
    service.reply("GET", "/api/userProduct/rewShiftList",
                  fake_service::Reply::envelope(200, fault_generations::devices(gen)));
    test_support::runTask(database.syncDevicesData(std::nullopt, true));
    say("saved", gen);
  }
}

[[noreturn]] void run(const std::string& line) {
  // Ends with the process that started it, so no writer outlives a test.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::istringstream words(line);
  std::string mode;
  words >> mode;
  test_support::offscreenApplication();
  if (mode == "settings") {
    int first = 0;
    words >> first;
    saveSettings(first);
  }
  if (mode == "sync") {
    std::string file;
    int first = 0;
    words >> file >> first;
    syncDevices(QString::fromStdString(file), first);
  }
  std::fprintf(stderr, "unknown run: %s\n", line.c_str());
  ::_exit(2);
}

}  // namespace

int main() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) run(line);
    say("started", pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::printf("ended %d %d\n", pid, WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    std::fflush(stdout);
  }
  return 0;
}
