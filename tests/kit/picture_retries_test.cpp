// The back-off of failing picture addresses, on the fake clock: a table kept small, showing what
// it keeps and what it forgets (quiet addresses first past its capacity, the pauses that end
// first past its bound, never the address just told or being tried); past the bound, the pause
// of a failing origin holding every address of it, however many went; and the news of an
// address reaching the watchers of that address only.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commons/widgets/picture_retries.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;
using std::chrono::milliseconds;

class PictureRetriesTest : public KitTest {};

// "a/1" is http://a.test/1.png: the name before the slash is the origin's.
QString named(const std::string& name) {
  const std::size_t slash = name.find('/');
  return QStringLiteral("http://%1.test/%2.png")
      .arg(QString::fromStdString(name.substr(0, slash)),
           QString::fromStdString(name.substr(slash + 1)));
}

// One step of a row: a failure told, a trial begun (its fetch under way), or time passing.
struct Step {
  enum Kind { fail, tryIt, wait } kind;
  const char* address = "";
  milliseconds by{0};
};

Step failOf(const char* address) { return {.kind = Step::fail, .address = address, .by = {}}; }
Step tryOf(const char* address) { return {.kind = Step::tryIt, .address = address, .by = {}}; }
Step after(milliseconds by) { return {.kind = Step::wait, .address = "", .by = by}; }

struct KeepRow {
  const char* name;
  int capacity;
  int bound;
  std::vector<Step> steps;
  std::vector<const char*> kept;  // their failures still counted
  std::vector<const char*> forgotten;
  // Of the forgotten, those their origin's pause still holds (forgotten past the bound); the
  // others are free to be asked.
  std::vector<const char*> heldByOrigin;
};

constexpr milliseconds kQuiet = PictureRetries::quiet;
constexpr milliseconds kFirst = PictureRetries::firstPause;

TEST_F(PictureRetriesTest, AFewAddressesKeptShowWhatItKeepsAndWhatItForgets) {
  const std::vector<KeepRow> rows = {
      {.name = "under its capacity nothing goes, however quiet",
       .capacity = 3,
       .bound = 3,
       .steps = {failOf("a/1"), failOf("a/2"), after(kFirst + kQuiet), failOf("a/3")},
       .kept = {"a/1", "a/2", "a/3"},
       .forgotten = {},
       .heldByOrigin = {}},
      {.name = "past its capacity the quiet go, the pause that ended first first",
       .capacity = 2,
       .bound = 8,
       .steps = {failOf("a/3"), after(100ms), failOf("a/1"), after(100ms), failOf("a/2"),
                 after(kFirst + kQuiet), failOf("a/4")},
       .kept = {"a/2", "a/4"},
       .forgotten = {"a/3", "a/1"},
       .heldByOrigin = {}},
      {.name = "past its capacity none goes before it is quiet",
       .capacity = 2,
       .bound = 8,
       .steps = {failOf("a/1"), failOf("a/2"), failOf("a/3"), after(kFirst + kQuiet - 1ms),
                 failOf("a/4")},
       .kept = {"a/1", "a/2", "a/3", "a/4"},
       .forgotten = {},
       .heldByOrigin = {}},
      {.name = "past its bound the pauses that end first go, held by their origin",
       .capacity = 1,
       .bound = 3,
       .steps = {failOf("b/2"), after(100ms), failOf("a/1"), after(100ms), failOf("a/2"),
                 after(100ms), failOf("a/3"), after(100ms), failOf("b/1")},
       .kept = {"a/2", "a/3", "b/1"},
       .forgotten = {"b/2", "a/1"},
       .heldByOrigin = {"b/2", "a/1"}},
      {.name = "past its bound the quiet go first, leaving no pause behind",
       .capacity = 2,
       .bound = 2,
       .steps = {failOf("a/1"), after(kFirst + kQuiet), failOf("a/2"), failOf("a/3")},
       .kept = {"a/2", "a/3"},
       .forgotten = {"a/1"},
       .heldByOrigin = {}},
      {.name = "the address just told stays though its pause ends first",
       .capacity = 1,
       .bound = 1,
       .steps = {failOf("a/9"), after(kFirst), tryOf("a/9"), failOf("a/9"), failOf("a/1")},
       .kept = {"a/1"},
       .forgotten = {"a/9"},
       .heldByOrigin = {"a/9"}},
      {.name = "an address being tried stays, beyond the bound",
       .capacity = 1,
       .bound = 1,
       .steps = {failOf("a/1"), after(kFirst + kQuiet), tryOf("a/1"), failOf("a/2"), failOf("a/3")},
       .kept = {"a/1", "a/3"},
       .forgotten = {"a/2"},
       .heldByOrigin = {"a/2"}},
  };
  for (const KeepRow& row : rows) {
    SCOPED_TRACE(row.name);
    PictureRetries retries(row.capacity, row.bound);
    std::map<std::string, PictureRetries::Trial> trials;
    for (const Step& step : row.steps) {
      switch (step.kind) {
        case Step::fail:
          retries.failed(named(step.address), clock.now());
          trials.erase(step.address);
          break;
        case Step::tryIt:
          ASSERT_TRUE(retries.begin(named(step.address), trials[step.address])) << step.address;
          break;
        case Step::wait:
          advance(step.by);
          break;
      }
    }
    for (const char* name : row.kept) {
      EXPECT_GT(retries.failures(named(name)), 0) << name << " was forgotten";
    }
    for (const char* name : row.forgotten) {
      EXPECT_EQ(retries.failures(named(name)), 0) << name << " was kept";
      const bool held = std::ranges::any_of(
          row.heldByOrigin, [name](const char* other) { return std::string(other) == name; });
      EXPECT_EQ(retries.paused(named(name)), held)
          << name << (held ? " may be asked for within its origin's pause" : " is held");
    }
    EXPECT_EQ(retries.size(), std::ssize(row.kept)) << "it keeps more than it says";
    settle();
  }
}

// Past its bound, a flood of failing addresses of one origin, each asked for as soon as it may be
// (as pictures in sight do at the end of each pause), each fetch failing a little later: no
// address is asked for within the pause its failures have earned, however many of them went;
// while the origin's pause runs, none of its addresses is asked for, one never asked for
// included; after it, each address is tried once; and an address of another origin is held by
// its own pause alone.
TEST_F(PictureRetriesTest, PastItsBoundAFailingOriginsPauseHoldsEveryAddressOfIt) {
  constexpr int kAddresses = 24;
  constexpr milliseconds kStep = 50ms;
  constexpr milliseconds kRun = 300s;
  PictureRetries retries(2, 8);
  std::vector<QString> addresses;
  for (int i = 0; i < kAddresses; ++i) {
    addresses.push_back(QStringLiteral("http://a.test:8080/phones/%1.png").arg(i));
  }
  const QString neverAsked = QStringLiteral("http://a.test:8080/phones/never.png");
  const QString elsewhere = QStringLiteral("http://b.test/avatar.png");
  addresses.push_back(elsewhere);
  std::map<QString, std::vector<milliseconds>> asked;
  std::map<QString, PictureRetries::Trial> trials;
  // Fetches under way, failing at the next step: (address, begun at).
  std::vector<std::pair<QString, milliseconds>> underWay;
  int askedInOriginsPause = 0;
  bool originHeld = false;
  int secondTrials = 0;
  while (clock.now() < kRun) {
    for (const auto& [address, begunAt] : underWay) {
      retries.failed(address, begunAt);
      trials.erase(address);
    }
    underWay.clear();
    // The origin's pause, as a picture never asked for sees it.
    const bool originPaused = retries.paused(neverAsked);
    originHeld = originHeld || originPaused;
    for (const QString& address : addresses) {
      if (!retries.begin(address, trials[address])) continue;
      if (address != elsewhere && originPaused) ++askedInOriginsPause;
      // Tried after a pause: the others wait for its outcome.
      PictureRetries::Trial second;
      if (!asked[address].empty() && retries.begin(address, second)) ++secondTrials;
      asked[address].push_back(clock.now());
      underWay.emplace_back(address, clock.now());
    }
    advance(kStep);
  }
  EXPECT_TRUE(originHeld) << "the origin never paused: nothing went past the bound";
  EXPECT_EQ(askedInOriginsPause, 0) << "addresses asked for within their origin's pause";
  EXPECT_EQ(secondTrials, 0) << "an address was tried twice at once";
  EXPECT_LE(retries.size(), 8 + std::ssize(underWay)) << "the table kept the flood";
  for (const QString& address : addresses) {
    SCOPED_TRACE(address.toStdString());
    const std::vector<milliseconds>& times = asked[address];
    ASSERT_GE(times.size(), 4u);
    for (std::size_t i = 1; i < times.size(); ++i) {
      const milliseconds pause = times[i] - times[i - 1];
      EXPECT_GE(pause, PictureRetries::pauseAfter(int(i)))
          << "asked within its pause, try " << i + 1;
      // The other origin's address is held by its own pause only: asked for as it ends.
      if (address == elsewhere) {
        EXPECT_LE(pause, PictureRetries::pauseAfter(int(i)) + 2 * kStep)
            << "held by another origin's pause, try " << i + 1;
      }
    }
  }
  settle();
}

// The news of an address (a failure, a trial given back untold, a success) runs each watcher of
// that address once, from the event loop, and no other: a failure costs the pictures of its own
// address alone. A watch that goes hears nothing more.
TEST_F(PictureRetriesTest, TheNewsOfAnAddressReachesItsOwnWatchersOnly) {
  constexpr int kOthers = 200;
  PictureRetries retries;
  const QString address = QStringLiteral("http://a.test/x.png");
  std::vector<int> heard;
  std::vector<PictureRetries::Watch> watches;
  const auto watchOf = [&](const QString& watched) {
    const std::size_t index = heard.size();
    heard.push_back(0);
    watches.push_back(retries.watch(watched, [&heard, index] { ++heard[index]; }));
  };
  for (int i = 0; i < 3; ++i) watchOf(address);
  for (int i = 0; i < kOthers; ++i) {
    watchOf(QStringLiteral("http://a.test/%1.png").arg(i));
  }
  EXPECT_EQ(retries.watchers(address), 3);
  PictureRetries::Trial trial;
  const struct {
    const char* name;
    std::function<void()> news;
    int watching;
  } rows[] = {
      {"a failure", [&] { retries.failed(address, clock.now()); }, 3},
      {"a trial given back untold",
       [&] {
         advance(retries.pauseLeft(address));
         ASSERT_TRUE(retries.begin(address, trial));
         trial.reset();
       },
       3},
      {"a success", [&] { retries.succeeded(address); }, 3},
      {"a failure, one watch gone",
       [&] {
         watches.front().reset();
         retries.failed(address, clock.now());
       },
       2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ranges::fill(heard, 0);
    row.news();
    EXPECT_EQ(std::ranges::count(heard, 0), std::ssize(heard)) << "told within the call";
    settle();
    EXPECT_EQ(std::ranges::count(heard, 1), row.watching);
    EXPECT_EQ(std::ranges::count(heard, 0), std::ssize(heard) - row.watching)
        << "the news of one address ran the watchers of others";
    EXPECT_EQ(retries.watchers(address), row.watching);
  }
}

}  // namespace
