// A writer for the kill tests: runs the application's own save code in a loop until it is
// killed, and prints "saved <gen>" once each generation is durable (the save has returned).
// Loading the program takes seconds under the sanitisers, so it is loaded once: each line on
// standard input starts one run in a fork of this still single-threaded process.
//   settings <first gen>          (the settings box in $VEYRA_APP_DIR)
//   sync <database file> <first gen>
// A run saves its first generation whole (a sync adds " writes <n>", its database file writes),
// then reads one more line that says where to stop a later save, and goes on saving until it gets
// there ("paused <gen> <where>", see write_pauses.h), where it waits for the kill:
//   pause <box stage>             (settings)
//   pause <n>                     (sync: the n-th file write from now on)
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
#include "write_pauses.h"

namespace {

void say(const char* what, int gen) {
  std::printf("%s %d\n", what, gen);
  std::fflush(stdout);
}

// The line after the first saved generation: where to stop.
std::string pauseOrder() {
  char buffer[256];
  if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) ::_exit(3);
  std::string line(buffer);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.rfind("pause ", 0) != 0) {
    std::fprintf(stderr, "expected a pause order: %s\n", line.c_str());
    ::_exit(2);
  }
  return line.substr(6);
}

// Each generation is one change of the "resolution" setting, saved and waited for.
[[noreturn]] void saveSettings(int first) {
  test_support::runTask(Global::initializeSettings());
  say("ready", first);
  for (int gen = first;; ++gen) {
    write_pauses::setGeneration(gen);
    Global::setPersistentData(QStringLiteral("resolution"), fault_generations::settingText(gen));
    Global::persistentDataBox->flush();
    say("saved", gen);
    if (gen == first) {
      write_pauses::BoxStage stage{};
      const std::string order = pauseOrder();
      if (!write_pauses::parseBoxStage(order, &stage)) {
        std::fprintf(stderr, "unknown box stage: %s\n", order.c_str());
        ::_exit(2);
      }
      write_pauses::armBox(stage);
    }
  }
}

// Each generation is one full sync of both device tables from a loopback service that answers
// that generation's lists.
[[noreturn]] void syncDevices(const QString& file, int first) {
  fake_service::FakeService service;
  service.start();
  Global::apiBase = QString::fromStdString(service.baseUrl());
  write_pauses::armDatabase(0);
  AppDatabase database{file};
  say("ready", first);
  for (int gen = first;; ++gen) {
    write_pauses::setGeneration(gen);
    service.reply("GET", "/api/mobileGroup/list",
                  fake_service::Reply::envelope(200, fault_generations::groups(gen)));
    service.reply("GET", "/api/userProduct/rewShiftList",
                  fake_service::Reply::envelope(200, fault_generations::devices(gen)));
    if (gen == first) write_pauses::takeDatabaseWrites();
    test_support::runTask(database.syncDevicesData(std::nullopt, true));
    if (gen != first) {
      say("saved", gen);
      continue;
    }
    std::printf("saved %d writes %d\n", gen, write_pauses::takeDatabaseWrites());
    std::fflush(stdout);
    write_pauses::armDatabase(std::stoi(pauseOrder()));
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
