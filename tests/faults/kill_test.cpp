// SIGKILL at random moments while the settings are saved and while a sync writes "cache.dll":
// a child program runs the application's own save code in a loop, this test kills it after a
// random delay and then starts as the application does, reading what the files hold. Every
// start must find the generation last saved or the one after it: never a box moved aside as
// corrupt, never fewer rows.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QStringList>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"
#include "commons/global.h"
#include "database/app_database.h"
#include "figures.h"
#include "generations.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace {

using fault_test::ChildProcess;
using fault_test::Figures;
namespace gens = fault_generations;

constexpr int kKills = 50;

class KillWhileWriting : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    const unsigned seed = std::random_device{}();
    random.seed(seed);
    RecordProperty("seed", static_cast<int>(seed & 0x7fffffff));
  }

  // Starts one run of the writer, waits for its first saved generation, lets it go on writing
  // for a random time, kills it and returns the last generation it reported saved.
  int writeThenKill(const std::string& command, int first, int maxDelayMs) {
    EXPECT_TRUE(writer.writeLine(command));
    pid_t pid = -1;
    bool savedFirst = false;
    while (pid < 0 || !savedFirst) {
      const std::optional<std::string> line = writer.readLine();
      if (!line || line->rfind("ended ", 0) == 0) {
        ADD_FAILURE() << "the writer stopped before it saved: " << line.value_or("<nothing>");
        return first - 1;
      }
      if (line->rfind("started ", 0) == 0) pid = std::stoi(line->substr(8));
      savedFirst = savedFirst || *line == "saved " + std::to_string(first);
    }
    std::uniform_int_distribution<int> delay(0, maxDelayMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    ::kill(pid, SIGKILL);
    int saved = first;
    for (;;) {
      const std::optional<std::string> line = writer.readLine();
      if (!line) {
        ADD_FAILURE() << "the writer did not report the end of the run";
        return saved;
      }
      if (line->rfind("saved ", 0) == 0) saved = std::stoi(line->substr(6));
      if (line->rfind("ended ", 0) == 0) {
        EXPECT_EQ(*line, "ended " + std::to_string(pid) + " " + std::to_string(SIGKILL));
        return saved;
      }
    }
  }

  QStringList rows(AppDatabase& database, const char* table) {
    const SqlResult result = test_support::runTask(database.select(SqlQuery{
        QStringLiteral("SELECT id || ':' || name FROM %1 ORDER BY id").arg(table), {}, {}}));
    QStringList list;
    for (const SqlRow& row : result) list.append(std::get<QString>(row.values().at(0)));
    return list;
  }

  // The generation both tables hold whole, -1 when both are empty, none when they hold anything
  // else (a torn or lost sync).
  std::optional<int> databaseGeneration(const QString& file) {
    AppDatabase database(file);
    const QStringList groups = rows(database, "device_groups");
    const QStringList devices = rows(database, "devices");
    if (groups.isEmpty() && devices.isEmpty()) return -1;
    if (devices.isEmpty()) return std::nullopt;
    const QString name = devices.front().section(QLatin1Char(':'), 1);
    bool ok = false;
    const int gen = name.section(QStringLiteral("-g"), 1).toInt(&ok);
    if (!ok || groups != gens::groupRows(gen) || devices != gens::deviceRows(gen)) {
      return std::nullopt;
    }
    return gen;
  }

  test_support::TempAppDir app;  // before the writer, which takes the folder from the environment
  ChildProcess writer{{FAULT_KILL_CHILD}};
  std::mt19937 random;
};

TEST_F(KillWhileWriting, SettingsBoxReadsAsTheOldOrTheNewSettings) {
  Figures figures{"SIGKILL while saving settings"};
  int stored = -1;  // the generation the box holds; -1: the defaults of a first start
  int killsWithTempFile = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int first = stored + 1;
    const int saved = writeThenKill("settings " + std::to_string(first), first, 60);
    ++figures.injected;
    if (QFile::exists(app.file("cache.box.tmp"))) ++killsWithTempFile;

    // The next start: the settings' own start-up step, which moves an unreadable box aside.
    test_support::runTask(Global::initializeSettings());
    const QStringList aside = QDir(app.path()).entryList({"*.corrupt-*"}, QDir::Files);
    const SettingValue value = Global::getPersistentData(QStringLiteral("resolution"));
    const QString* text = value.get<QString>();
    ASSERT_NE(text, nullptr);
    const std::optional<int> found =
        text->isEmpty() ? std::optional<int>(-1) : gens::settingGeneration(*text);
    const bool oldOrNew = found && (*found == saved || *found == saved + 1);
    EXPECT_TRUE(aside.isEmpty()) << aside.join(", ").toStdString();
    EXPECT_TRUE(oldOrNew) << "saved " << saved << ", read \"" << text->left(40).toStdString()
                          << "\"";
    if (oldOrNew && aside.isEmpty()) ++figures.survived;
    if (!found) {
      figures.lost += 1;  // the whole record
      break;
    }
    if (*found < saved) figures.lost += saved - *found;
    stored = *found;
  }
  figures.report();
  std::printf("[ figures  ] kills that left a half-written \"cache.box.tmp\": %d\n",
              killsWithTempFile);
  EXPECT_EQ(figures.survived, kKills);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_GE(stored, kKills - 1) << "every round saves at least one generation";
}

TEST_F(KillWhileWriting, DatabaseOpensWithTheOldOrTheNewRows) {
  Figures figures{"SIGKILL while a sync writes cache.dll", 0, 0, 0, "rows"};
  const QString file = app.file("cache.dll");
  int stored = -1;  // the generation the tables hold; -1: empty
  int killsWithJournal = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int first = stored + 1;
    const int saved =
        writeThenKill("sync " + file.toStdString() + " " + std::to_string(first), first, 200);
    ++figures.injected;
    if (QFile::exists(file + "-journal")) ++killsWithJournal;

    const std::optional<int> found = databaseGeneration(file);
    const bool oldOrNew = found && (*found == saved || *found == saved + 1);
    EXPECT_TRUE(oldOrNew) << "saved " << saved << ", read " << (found ? *found : -2);
    if (oldOrNew) {
      ++figures.survived;
    } else {
      figures.lost += gens::groupRows(saved).size() + gens::deviceRows(saved).size();
      break;
    }
    stored = *found;
  }
  figures.report();
  std::printf("[ figures  ] kills that left a rollback journal behind: %d\n", killsWithJournal);
  EXPECT_EQ(figures.survived, kKills);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_GE(stored, kKills - 1) << "every round syncs at least one generation";
}

}  // namespace
