// SIGKILL inside the writes that save the settings and that sync "cache.dll": a child program
// runs the application's own save code in a loop, stops at a chosen point inside one save (a
// stage of the box's replace, or the n-th file write of a sync) and is killed there; this test
// then starts as the application does, reading what the files hold. Every start must find the
// generation last saved, or the new one where the kill came after the replace: never a box
// moved aside as corrupt, never fewer rows.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <string>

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

// Where one run of the writer was killed.
struct Kill {
  int saved = -1;       // the last generation it reported saved
  int pausedGen = -1;   // the generation whose save it was stopped in; -1: not stopped
  std::string where;    // the pause point it reported
  int firstWrites = 0;  // file writes of its first, whole, generation (syncs only)
};

class KillWhileWriting : public testing::Test {
 protected:
  void SetUp() override { test_support::offscreenApplication(); }

  // Starts one run of the writer, waits for its first saved generation, tells it where to stop
  // (`pauseFor` gets the first generation's write count), waits until it stops there and kills it.
  template <typename PauseFor>
  Kill writeThenKill(const std::string& command, int first, PauseFor pauseFor) {
    Kill kill;
    EXPECT_TRUE(writer.writeLine(command));
    pid_t pid = -1;
    for (;;) {
      const std::optional<std::string> line = writer.readLine();
      if (!line || line->rfind("ended ", 0) == 0) {
        ADD_FAILURE() << "the writer stopped before it saved: " << line.value_or("<nothing>");
        return kill;
      }
      if (line->rfind("started ", 0) == 0) pid = std::stoi(line->substr(8));
      const std::string saved = "saved " + std::to_string(first);
      if (*line == saved || line->rfind(saved + " writes ", 0) == 0) {
        if (line->size() > saved.size())
          kill.firstWrites = std::stoi(line->substr(saved.size() + 8));
        break;
      }
    }
    kill.saved = first;
    EXPECT_TRUE(writer.writeLine("pause " + pauseFor(kill.firstWrites)));
    for (;;) {
      const std::optional<std::string> line = writer.readLine();
      if (!line || line->rfind("ended ", 0) == 0) {
        ADD_FAILURE() << "the writer ended before it reached its pause: "
                      << line.value_or("<nothing>");
        return kill;
      }
      if (line->rfind("saved ", 0) == 0) kill.saved = std::stoi(line->substr(6));
      if (line->rfind("paused ", 0) == 0) {
        const std::string rest = line->substr(7);
        kill.pausedGen = std::stoi(rest);
        kill.where = rest.substr(rest.find(' ') + 1);
        break;
      }
    }
    ::kill(pid, SIGKILL);
    for (;;) {
      const std::optional<std::string> line = writer.readLine();
      if (!line) {
        ADD_FAILURE() << "the writer did not report the end of the run";
        return kill;
      }
      if (line->rfind("ended ", 0) == 0) {
        EXPECT_EQ(*line, "ended " + std::to_string(pid) + " " + std::to_string(SIGKILL));
        return kill;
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
};

// Each stage of the box's replace in turn: before the rename the old box is what a start must
// read, after it the new one.
TEST_F(KillWhileWriting, SettingsBoxReadsAsTheOldOrTheNewSettings) {
  static constexpr std::pair<const char*, bool> kStages[] = {
      {"half-written", false},
      {"before-flush", false},
      {"before-rename", false},
      {"before-folder-flush", true},
  };
  Figures figures{"SIGKILL while saving settings", 0, 0, 0, "settings generations"};
  int stored = -1;  // the generation the box holds; -1: the defaults of a first start
  int insideTheWrite = 0;
  int killsWithTempFile = 0;
  for (int round = 0; round < kKills; ++round) {
    const auto [stage, replaced] = kStages[round % std::size(kStages)];
    SCOPED_TRACE("round " + std::to_string(round) + ", killed " + stage);
    const int first = stored + 1;
    const Kill kill = writeThenKill("settings " + std::to_string(first), first,
                                    [stage = stage](int) { return std::string(stage); });
    ++figures.injected;
    const bool inside = kill.pausedGen == kill.saved + 1 && kill.where == stage;
    EXPECT_TRUE(inside) << "stopped in generation " << kill.pausedGen << " at " << kill.where
                        << " after saving " << kill.saved;
    if (inside) ++insideTheWrite;
    if (QFile::exists(app.file("cache.box.tmp"))) ++killsWithTempFile;

    // The next start: the settings' own start-up step, which moves an unreadable box aside.
    test_support::runTask(Global::initializeSettings());
    const QStringList aside = QDir(app.path()).entryList({"*.corrupt-*"}, QDir::Files);
    const SettingValue value = Global::getPersistentData(QStringLiteral("resolution"));
    const QString* text = value.get<QString>();
    const std::optional<int> found = text == nullptr   ? std::nullopt
                                     : text->isEmpty() ? std::optional<int>(-1)
                                                       : gens::settingGeneration(*text);
    const int expected = replaced ? kill.saved + 1 : kill.saved;
    EXPECT_TRUE(aside.isEmpty()) << aside.join(", ").toStdString();
    EXPECT_EQ(found, std::optional<int>(expected))
        << "saved " << kill.saved << ", read \""
        << (text ? text->left(40).toStdString() : std::string("<no text>")) << "\"";
    if (found == expected && aside.isEmpty()) ++figures.survived;
    if (!found) {
      figures.lost += 1;  // the record reads as no generation at all
      break;
    }
    if (*found < kill.saved) figures.lost += kill.saved - *found;
    stored = *found;
  }
  figures.report();
  std::printf("[ figures  ] settings kills inside the write: %d of %d\n", insideTheWrite,
              figures.injected);
  std::printf("[ figures  ] kills that left a half-written \"cache.box.tmp\": %d\n",
              killsWithTempFile);
  EXPECT_EQ(insideTheWrite, kKills);
  EXPECT_EQ(figures.survived, kKills);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_GE(stored, kKills - 1) << "every round saves at least one generation";
}

// The kills walk through a sync's file writes, from its first to its last; the sync is one
// transaction, so a start must find the generation saved before it.
TEST_F(KillWhileWriting, DatabaseOpensWithTheOldOrTheNewRows) {
  Figures figures{"SIGKILL while a sync writes cache.dll", 0, 0, 0, "rows"};
  const QString file = app.file("cache.dll");
  int stored = -1;  // the generation the tables hold; -1: empty
  int insideTheWrite = 0;
  int killsWithJournal = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int first = stored + 1;
    const Kill kill = writeThenKill(
        "sync " + file.toStdString() + " " + std::to_string(first), first, [round](int writes) {
          EXPECT_GT(writes, 0) << "a sync writes the file";
          return std::to_string(1 + round * std::max(writes, 1) / kKills);
        });
    ++figures.injected;
    const bool inside = kill.pausedGen == kill.saved + 1 && kill.where == "write";
    EXPECT_TRUE(inside) << "stopped in generation " << kill.pausedGen << " at " << kill.where
                        << " after saving " << kill.saved;
    if (inside) ++insideTheWrite;
    if (QFile::exists(file + "-journal")) ++killsWithJournal;

    const std::optional<int> found = databaseGeneration(file);
    EXPECT_EQ(found, std::optional<int>(kill.saved)) << "saved " << kill.saved;
    if (found == kill.saved) {
      ++figures.survived;
    } else {
      figures.lost += gens::groupRows(kill.saved).size() + gens::deviceRows(kill.saved).size();
      break;
    }
    stored = *found;
  }
  figures.report();
  std::printf("[ figures  ] sync kills inside the write: %d of %d\n", insideTheWrite,
              figures.injected);
  std::printf("[ figures  ] kills that left a rollback journal behind: %d\n", killsWithJournal);
  EXPECT_EQ(insideTheWrite, kKills);
  EXPECT_EQ(figures.survived, kKills);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_GE(stored, kKills - 1) << "every round syncs at least one generation";
}

}  // namespace
