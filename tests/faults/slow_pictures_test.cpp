// Picture fetches from peers that trickle their bytes or never end, and pictures that together
// take more room than the bytes waiting to be decoded may. Trickled fetches hold no more room
// than they received: an ordinary picture asked for behind eight banners trickled from origins of
// their own shows at once, and one asked for from the origin of off-screen row icons that trickle
// over all its connections waits for a connection of its own, its time-outs not running
// meanwhile, and shows in its turn. A fetch that never ends is ended by its deadline, its room
// given back. Twelve pictures of 1.9 MB from two origins, at full speed or trickled, are all shown,
// a few at a time; pictures on screen are shown while another origin's off-screen icons hold most
// of their bytes and trickle the rest, and while hundreds of off-screen icons of fifty origins
// trickle the few bytes they announced; and a picture whose fetch failed on the way is not asked
// for again within its address's pause, and is fetched again when it is next shown or given its
// address again, or by itself when it stayed in sight, once the pause is over, while one not
// found is not; so are 1,100 failing addresses in sight, each within its own pause, and, past the
// back-off's bound, addresses whose pauses their origin keeps.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commons/widgets/network_image.h"
#include "commons/widgets/picture_decode_queue.h"
#include "commons/widgets/picture_fetch_slots.h"
#include "commons/widgets/picture_retries.h"
#include "fake_service.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "outage_proxy.h"
#include "png_bytes.h"
#include "progressive_jpeg.h"

namespace {

using namespace std::chrono_literals;
using fake_service::FakeService;
using fake_service::Reply;
using fault_test::LongAnswerServer;

// One byte, then 3 ms: about 300 bytes a second, some 18 KB a minute, above the minimum rate.
constexpr auto kTrickle = 3ms;
// Only bounds a hang: each wait below ends on its event.
constexpr int kHangGuardMs = 60'000;
// Well under a fetch's deadline (a minute), which would otherwise end the trickles and free their
// room: the ordinary picture must not owe its turn to that.
constexpr int kShowBoundMs = 30'000;
// Twelve pictures of 1.9 MB trickled at 150 KB/s take some 13 s a round: a hang guard.
constexpr int kCrowdBoundMs = 120'000;

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 2) + " s"; }

// A PNG of `side` × `side` pixels of noise: some four bytes a pixel, which no compression takes.
QByteArray noisePng(int side) {
  QImage drawn(side, side, QImage::Format_ARGB32);
  quint32 seed = 0x9E3779B9u;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      drawn.setPixel(x, y, seed | 0xFF000000u);
    }
  }
  return test_support::pngBytes(drawn);
}

// A small JPEG made up to about `bytes` with data nobody reads: as large a fetch as wanted, and
// quick to decode.
std::string paddedJpeg(qint64 bytes) {
  const QSize size(64, 64);
  const qint64 plain = test_support::ProgressiveJpeg(size).bytes(1).size();
  return test_support::ProgressiveJpeg(size, bytes - plain).bytes(1).toStdString();
}

class SlowPictures : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    deadline = NetworkImage::fetchDeadline();
    minimumRate = NetworkImage::fetchMinimumRate();
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
  }
  void TearDown() override {
    NetworkImage::fetchDeadline() = deadline;
    NetworkImage::fetchMinimumRate() = minimumRate;
  }

  // A banner on screen, fetching `url`.
  std::unique_ptr<NetworkImage> banner(const std::string& url, int row) {
    auto shown = std::make_unique<NetworkImage>(QString(), QSize(300, 40), window.get());
    shown->move(0, 40 * row);
    shown->show();
    shown->setUrl(QString::fromStdString(url));
    return shown;
  }

  // A row icon of a row not shown, fetching `url`.
  static std::unique_ptr<NetworkImage> offScreenIcon(const std::string& url) {
    auto icon = std::make_unique<NetworkImage>(QString(), QSize(16, 16));
    icon->setUrl(QString::fromStdString(url));
    return icon;
  }

  std::chrono::milliseconds deadline{};
  TransferRateGuard::Limits minimumRate{};
  std::unique_ptr<QWidget> window;
};

// Trickles, then an ordinary picture on screen.
struct TrickleRow {
  const char* id;
  const char* name;
  // The trickles are off-screen row icons of the ordinary picture's own origin, more than it has
  // connections, which are small pictures that end; else banners on screen, an origin each, that
  // never end.
  bool oneOrigin;
};

void PrintTo(const TrickleRow& row, std::ostream* out) { *out << row.name; }

class SlowPictureTable : public SlowPictures, public testing::WithParamInterface<TrickleRow> {};

TEST_P(SlowPictureTable, TrickledFetchesLeaveRoomForAnOrdinaryPicture) {
  const TrickleRow& row = GetParam();
  fault_test::Figures figures{std::string(row.name) + " and an ordinary picture", 0, 0, 0,
                              "pictures not shown"};
  std::vector<std::unique_ptr<LongAnswerServer>> peers;
  std::vector<std::unique_ptr<NetworkImage>> trickled;
  std::optional<FakeService> service;
  std::string ordinaryUrl;
  QByteArray ordinary;
  if (row.oneOrigin) {
    // A short rate window: a fetch whose request waited for a connection behind the trickles,
    // its time-outs running, would fail long before they end.
    NetworkImage::fetchMinimumRate() = {.window = 2s, .minimumBytes = 64};
    ordinary = noisePng(18);
    peers.push_back(std::make_unique<LongAnswerServer>(
        LongAnswerServer::Body{{ordinary.toStdString(), 1}}, LongAnswerServer::Framing::announced,
        LongAnswerServer::Pace{.burst = 0, .piece = 1, .pause = kTrickle},
        LongAnswerServer::Connections::allAtOnce));
    for (int i = 0; i < PictureFetchSlots::sharedPerOrigin + 2; ++i) {
      trickled.push_back(
          offScreenIcon(peers.back()->baseUrl() + "/icons/" + std::to_string(i) + ".png"));
    }
    ordinaryUrl = peers.back()->baseUrl() + "/banners/ordinary.png";
  } else {
    // Each peer announces the most a picture may be, and sends it a byte at a time.
    for (int i = 0; i < 8; ++i) {
      peers.push_back(
          std::make_unique<LongAnswerServer>(LongAnswerServer::endlessText(NetworkImage::maxBytes),
                                             LongAnswerServer::Framing::announced, kTrickle));
      trickled.push_back(banner(peers.back()->baseUrl() + "/banner.png", i));
    }
    QImage drawn(36, 36, QImage::Format_ARGB32);
    drawn.fill(Qt::darkCyan);
    ordinary = test_support::pngBytes(drawn);
    service.emplace();
    service->start();
    service->reply(
        "GET", "/icons/ordinary.png",
        Reply{.body = ordinary.toStdString(), .contentType = "image/png", .headers = {}});
    ordinaryUrl = service->baseUrl() + "/icons/ordinary.png";
  }
  // Every trickle under way before the ordinary picture is asked for (of one origin: the requests
  // of all that were let go are made in the same turn).
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::all_of(peers.begin(), peers.end(),
                           [](const auto& peer) { return peer->bodyBytesWritten() > 0; });
      },
      kHangGuardMs));

  NetworkImage icon(QString(), QSize(18, 18), window.get());
  icon.move(400, 0);
  icon.show();
  QSignalSpy finished(&icon, &NetworkImage::loadFinished);
  QElapsedTimer clock;
  clock.start();
  icon.setUrl(QString::fromStdString(ordinaryUrl));
  ++figures.injected;
  const bool ended = finished.wait(kShowBoundMs);
  const qint64 took = clock.elapsed();
  const auto stillTrickling = std::count_if(trickled.begin(), trickled.end(),
                                            [](const auto& picture) { return picture->loading(); });
  const bool shown = ended && finished.first().first().toBool() && icon.showsPicture();
  // Of one origin, the trickles end as well, each shown in its turn.
  const bool tricklesShown =
      row.oneOrigin &&
      QTest::qWaitFor(
          [&] {
            return std::none_of(trickled.begin(), trickled.end(),
                                [](const auto& picture) { return picture->loading(); });
          },
          kHangGuardMs) &&
      std::all_of(trickled.begin(), trickled.end(),
                  [](const auto& picture) { return picture->showsPicture(); });
  figures.lost += shown ? 0 : 1;
  if (shown) ++figures.survived;
  figures.fault += " (an ordinary picture of " + std::to_string(ordinary.size()) + " bytes " +
                   (shown   ? "shown after "
                    : ended ? "failed after "
                            : "not shown within ") +
                   seconds(ended ? took : kShowBoundMs).toStdString() + ")";
  figures.report();

  EXPECT_TRUE(shown) << "the ordinary picture waited behind the trickles";
  EXPECT_EQ(icon.pictureSize(), QSize(18, 18));
  if (row.oneOrigin) {
    EXPECT_TRUE(tricklesShown) << "a row icon was not shown";
  } else {
    // They were not ended to make room: they still trickle.
    EXPECT_EQ(stillTrickling, 8);
  }

  // Gone with their rows, the trickles give back what they held.
  trickled.clear();
  EXPECT_TRUE(
      QTest::qWaitFor([] { return PictureDecodeQueue::shared().heldBytes() == 0; }, kHangGuardMs));
}

INSTANTIATE_TEST_SUITE_P(
    Trickles, SlowPictureTable,
    testing::Values(TrickleRow{.id = "EightOriginsOnScreen",
                               .name = "eight trickled picture fetches",
                               .oneOrigin = false},
                    TrickleRow{
                        .id = "OneOriginOffScreenIconsFirst",
                        .name = "eight trickled row icons off screen, of the picture's origin",
                        .oneOrigin = true}),
    [](const testing::TestParamInfo<TrickleRow>& row) { return std::string(row.param.id); });

TEST_F(SlowPictures, AFetchThatNeverEndsIsEndedByItsDeadlineAndGivesBackItsRoom) {
  fault_test::Figures figures{"a picture fetch that never ends", 0, 0, 0, "fetches left running"};
  constexpr auto kShortDeadline = 2s;
  NetworkImage::fetchDeadline() = kShortDeadline;
  // A byte a millisecond: well above the minimum rate, and a megabyte takes a quarter of an hour.
  LongAnswerServer steady(LongAnswerServer::endlessText(1 << 20),
                          LongAnswerServer::Framing::announced, 1ms);
  QElapsedTimer clock;
  clock.start();
  auto picture = banner(steady.baseUrl() + "/banner.png", 0);
  QSignalSpy finished(picture.get(), &NetworkImage::loadFinished);
  ++figures.injected;
  const bool ended = finished.wait(kHangGuardMs);
  const qint64 took = clock.elapsed();
  const bool hungUp = steady.waitForEndedConnection(std::chrono::milliseconds(kHangGuardMs));
  const bool idle =
      QTest::qWaitFor([] { return PictureDecodeQueue::shared().heldBytes() == 0; }, kHangGuardMs);
  const bool dropped = ended && !finished.first().first().toBool();
  figures.lost += dropped && hungUp ? 0 : 1;
  if (dropped && hungUp && idle && !picture->loading()) ++figures.survived;
  figures.fault += std::string(ended ? " (ended after " : " (still fetching after ") +
                   seconds(took).toStdString() + ", deadline " +
                   seconds(std::chrono::milliseconds(kShortDeadline).count()).toStdString() + ")";
  figures.report();

  ASSERT_TRUE(ended) << "the fetch never ended";
  EXPECT_TRUE(dropped);
  EXPECT_GE(took, std::chrono::milliseconds(kShortDeadline).count()) << "ended before its deadline";
  EXPECT_FALSE(picture->loading());
  EXPECT_FALSE(picture->showsPicture());
  EXPECT_TRUE(hungUp) << "the client kept the connection";
  EXPECT_TRUE(idle) << "its room was not given back";
  EXPECT_EQ(steady.wholeAnswers(), 0);
}

// Twelve pictures of 1.9 MB, six from each of two origins, all at once: together they take more
// than the room for bytes waiting to be decoded, so they are fetched a few at a time.
struct CrowdRow {
  const char* id;
  const char* name;
  LongAnswerServer::Pace pace;
};

void PrintTo(const CrowdRow& row, std::ostream* out) { *out << row.name; }

class PictureCrowd : public SlowPictures, public testing::WithParamInterface<CrowdRow> {};

TEST_P(PictureCrowd, PicturesLargerTogetherThanTheirRoomAreAllShown) {
  const CrowdRow& row = GetParam();
  constexpr int kPerOrigin = PictureFetchSlots::sharedPerOrigin;
  constexpr qint64 kPicture = 1'900'000;
  fault_test::Figures figures{
      std::string("twelve pictures of 1.9 MB from two origins, ") + row.name, 0, 0, 0,
      "pictures not shown"};
  const std::string picture = paddedJpeg(kPicture);
  std::vector<std::unique_ptr<LongAnswerServer>> origins;
  for (int i = 0; i < 2; ++i) {
    origins.push_back(std::make_unique<LongAnswerServer>(
        LongAnswerServer::Body{{picture, 1}}, LongAnswerServer::Framing::announced, row.pace,
        LongAnswerServer::Connections::allAtOnce));
  }
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  std::vector<std::unique_ptr<NetworkImage>> pictures;
  int ended = 0;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 2 * kPerOrigin; ++i) {
    auto shown = std::make_unique<NetworkImage>(QString(), QSize(60, 60), window.get());
    shown->move(70 * (i % kPerOrigin), 70 * (i / kPerOrigin));
    shown->show();
    QObject::connect(shown.get(), &NetworkImage::loadFinished, [&ended] { ++ended; });
    shown->setUrl(QString::fromStdString(origins[std::size_t(i / kPerOrigin)]->baseUrl() +
                                         "/goods/" + std::to_string(i) + ".jpg"));
    pictures.push_back(std::move(shown));
  }
  qint64 mostHeld = 0;
  const bool allEnded = QTest::qWaitFor(
      [&] {
        mostHeld = std::max(mostHeld, queue.heldBytes());
        return ended == int(pictures.size());
      },
      kCrowdBoundMs);
  const qint64 took = clock.elapsed();
  const auto shown = std::count_if(pictures.begin(), pictures.end(),
                                   [](const auto& one) { return one->showsPicture(); });
  figures.injected += int(pictures.size());
  figures.survived += int(shown);
  figures.lost += std::ssize(pictures) - shown;
  figures.fault += " (" + std::to_string(shown) + " shown, " +
                   (allEnded ? "all ended after " : "not all ended within ") +
                   seconds(took).toStdString() + "; at most " + std::to_string(mostHeld / 1024) +
                   " KiB held waiting to be decoded)";
  figures.report();

  EXPECT_TRUE(allEnded) << ended << " of " << pictures.size() << " ended";
  EXPECT_EQ(shown, std::ssize(pictures)) << "pictures waited for room only another could free";
  EXPECT_LE(mostHeld, queue.budget());
  pictures.clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return queue.heldBytes() == 0; }, kHangGuardMs));
}

INSTANTIATE_TEST_SUITE_P(
    Room, PictureCrowd,
    testing::Values(CrowdRow{.id = "AtFullSpeed", .name = "at full speed", .pace = {}},
                    // 15 KB each tenth of a second: 150 KB/s a picture.
                    CrowdRow{.id = "Trickled",
                             .name = "each trickled at 150 KB/s",
                             .pace = {.burst = 0, .piece = 15'000, .pause = 100ms}}),
    [](const testing::TestParamInfo<CrowdRow>& row) { return std::string(row.param.id); });

// Six icons of rows not shown, from a hostile origin, send most of their announced bytes at once
// and then trickle the rest, holding their room until their own deadline; six pictures on screen
// of another origin, which together do not fit in the room the icons left, are all shown, one
// after another, long before that deadline.
TEST_F(SlowPictures, PicturesOnScreenAreShownWhileAnotherOriginsIconsHoldTheirRoom) {
  constexpr int kIcons = PictureFetchSlots::sharedPerOrigin;
  constexpr qint64 kIcon = 1'900'000;
  constexpr qint64 kBurst = 1'800'000;
  constexpr qint64 kPicture = 996'000;
  fault_test::Figures figures{"six pictures on screen beside six trickled icons of 1.8 MB sent", 0,
                              0, 0, "pictures not shown"};
  LongAnswerServer hostile(LongAnswerServer::Body{{paddedJpeg(kIcon), 1}},
                           LongAnswerServer::Framing::announced,
                           LongAnswerServer::Pace{.burst = kBurst, .piece = 1, .pause = kTrickle},
                           LongAnswerServer::Connections::allAtOnce);
  std::vector<std::unique_ptr<NetworkImage>> icons;
  for (int i = 0; i < kIcons; ++i) {
    icons.push_back(offScreenIcon(hostile.baseUrl() + "/phones/" + std::to_string(i) + ".jpg"));
  }
  // The icons' bytes read, and held among those waiting to be decoded.
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return PictureDecodeQueue::shared().heldBytes() >= kIcons * kBurst; }, kHangGuardMs));

  LongAnswerServer goods(LongAnswerServer::Body{{paddedJpeg(kPicture), 1}},
                         LongAnswerServer::Framing::announced, LongAnswerServer::Pace{},
                         LongAnswerServer::Connections::allAtOnce);
  std::vector<std::unique_ptr<NetworkImage>> pictures;
  int ended = 0;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < kIcons; ++i) {
    auto shown = std::make_unique<NetworkImage>(QString(), QSize(60, 60), window.get());
    shown->move(70 * i, 0);
    shown->show();
    QObject::connect(shown.get(), &NetworkImage::loadFinished, [&ended] { ++ended; });
    shown->setUrl(QString::fromStdString(goods.baseUrl() + "/goods/" + std::to_string(i) + ".jpg"));
    pictures.push_back(std::move(shown));
  }
  const bool allEnded = QTest::qWaitFor([&] { return ended == kIcons; }, kShowBoundMs);
  const qint64 took = clock.elapsed();
  const auto shown = std::count_if(pictures.begin(), pictures.end(),
                                   [](const auto& one) { return one->showsPicture(); });
  const auto stillTrickling =
      std::count_if(icons.begin(), icons.end(), [](const auto& icon) { return icon->loading(); });
  figures.injected += kIcons;
  figures.survived += int(shown);
  figures.lost += kIcons - shown;
  figures.fault += " (" + std::to_string(shown) + " shown, " +
                   (allEnded ? "all ended after " : "not all ended within ") +
                   seconds(took).toStdString() + ")";
  figures.report();

  EXPECT_TRUE(allEnded) << ended << " of " << kIcons << " ended";
  EXPECT_EQ(shown, kIcons) << "the icons' room kept the pictures on screen out";
  // The icons were not ended to make room: they still trickle.
  EXPECT_EQ(stillTrickling, kIcons);
  icons.clear();
  pictures.clear();
  EXPECT_TRUE(
      QTest::qWaitFor([] { return PictureDecodeQueue::shared().heldBytes() == 0; }, kHangGuardMs));
}

// Three hundred icons of rows not shown, six from each of fifty origins, each announcing a few
// bytes and trickling them, take all the room the off-screen pictures may hold until their peers
// end (the minimum rate, after a minute); two ordinary pictures on screen of another origin are
// shown about as soon as they are alone, from the share of the room kept for pictures on screen.
TEST_F(SlowPictures, PicturesOnScreenAreShownBesideHundredsOfTrickledIconsOfManyOrigins) {
  constexpr int kOrigins = 50;
  constexpr int kIconsPerOrigin = PictureFetchSlots::sharedPerOrigin;
  // Together more than the whole room; each within one read-ahead, so its room is at its most
  // once its length is announced.
  constexpr qint64 kIcon = 60'000;
  static_assert(kOrigins * kIconsPerOrigin * kIcon > PictureDecodeQueue::sharedBudget);
  static_assert(kIcon <= PictureFetch::readAhead);
  fault_test::Figures figures{
      "two pictures on screen beside " + std::to_string(kOrigins * kIconsPerOrigin) +
          " trickled off-screen icons of " + std::to_string(kOrigins) + " origins",
      0, 0, 0, "pictures not shown"};
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  LongAnswerServer goods(LongAnswerServer::Body{{noisePng(120).toStdString(), 1}},
                         LongAnswerServer::Framing::announced, LongAnswerServer::Pace{},
                         LongAnswerServer::Connections::allAtOnce);
  int path = 0;
  // Two ordinary pictures on screen, asked for at once: how long until both are shown, if they
  // are within the bound.
  const auto showTwo = [&](std::vector<std::unique_ptr<NetworkImage>>& pictures) {
    int ended = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2; ++i) {
      auto shown = std::make_unique<NetworkImage>(QString(), QSize(60, 60), window.get());
      shown->move(70 * i, 300);
      shown->show();
      QObject::connect(shown.get(), &NetworkImage::loadFinished, [&ended] { ++ended; });
      shown->setUrl(
          QString::fromStdString(goods.baseUrl() + "/goods/" + std::to_string(path++) + ".png"));
      pictures.push_back(std::move(shown));
    }
    const bool allEnded = QTest::qWaitFor([&] { return ended == 2; }, kShowBoundMs);
    const bool allShown = std::all_of(pictures.begin(), pictures.end(),
                                      [](const auto& one) { return one->showsPicture(); });
    return allEnded && allShown ? std::optional<qint64>(clock.elapsed()) : std::nullopt;
  };

  // Control: the two pictures alone.
  std::vector<std::unique_ptr<NetworkImage>> alone;
  const std::optional<qint64> aloneTook = showTwo(alone);
  ++figures.controls;
  if (aloneTook) ++figures.controlsPassed;
  alone.clear();

  // A byte every 50 ms from each icon's peer, after its headers.
  std::vector<std::unique_ptr<LongAnswerServer>> origins;
  std::vector<std::unique_ptr<NetworkImage>> icons;
  for (int i = 0; i < kOrigins; ++i) {
    origins.push_back(std::make_unique<LongAnswerServer>(
        LongAnswerServer::Body{{paddedJpeg(kIcon), 1}}, LongAnswerServer::Framing::announced,
        LongAnswerServer::Pace{.burst = 0, .piece = 1, .pause = 50ms},
        LongAnswerServer::Connections::allAtOnce));
    for (int j = 0; j < kIconsPerOrigin; ++j) {
      icons.push_back(
          offScreenIcon(origins.back()->baseUrl() + "/phones/" + std::to_string(j) + ".jpg"));
    }
  }
  // The icons hold all the room they may: the others wait for it.
  const bool filled = QTest::qWaitFor(
      [&] {
        return queue.waiting() > 0 &&
               queue.heldOffScreen() + PictureFetch::readAhead > queue.offScreenBudget();
      },
      kHangGuardMs);
  const qint64 heldByIcons = queue.heldBytes();

  std::vector<std::unique_ptr<NetworkImage>> beside;
  const std::optional<qint64> besideTook = showTwo(beside);
  const auto stillTrickling =
      std::count_if(icons.begin(), icons.end(), [](const auto& icon) { return icon->loading(); });
  const long long shown = std::count_if(beside.begin(), beside.end(),
                                        [](const auto& one) { return one->showsPicture(); });
  figures.injected += 2;
  figures.survived += int(shown);
  figures.lost += 2 - shown;
  const auto took = [](const std::optional<qint64>& ms) {
    return ms ? seconds(*ms).toStdString() : "more than " + seconds(kShowBoundMs).toStdString();
  };
  figures.fault += " (shown after " + took(besideTook) + ", " + took(aloneTook) + " alone; " +
                   std::to_string(heldByIcons / 1024) + " KiB held by the icons)";
  figures.report();

  EXPECT_TRUE(aloneTook) << "the pictures alone were not shown";
  EXPECT_TRUE(filled) << "the icons did not take their room";
  EXPECT_TRUE(besideTook) << "the pictures on screen waited for the icons' room";
  EXPECT_EQ(shown, 2);
  // The icons were not ended to make room: they still trickle.
  EXPECT_EQ(stillTrickling, std::ssize(icons));
  icons.clear();
  beside.clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return queue.heldBytes() == 0; }, kHangGuardMs));
}

// A fetch that failed, and what brings the picture back.
enum class Failure { linkDropped, hostSilent, serverError, notFound };
// What brings it back once the address's pause is over: shown again or given the address again
// after the pause out of sight, or left in sight all along.
enum class Again { shownAgain, sameAddressAgain, leftInSight };

struct FailedRow {
  const char* id;
  const char* name;
  Failure failure;
  Again again;
  bool fetchedAgain;  // else nothing is asked for again, the placeholder stays
};

void PrintTo(const FailedRow& row, std::ostream* out) { *out << row.name; }

class FailedPicture : public SlowPictures, public testing::WithParamInterface<FailedRow> {};

TEST_P(FailedPicture, APictureWhoseFetchFailedOnTheWayIsFetchedAgainAfterAPause) {
  const FailedRow& row = GetParam();
  fault_test::Figures figures{std::string("a picture whose fetch failed: ") + row.name, 0, 0, 0,
                              "pictures not shown"};
  // A silent host fails the fetch within a second or two.
  NetworkImage::fetchMinimumRate() = {.window = 1s, .minimumBytes = 1};
  const QByteArray picture = noisePng(24);
  std::atomic<int> asked{0};
  FakeService service;
  service.start();
  service.route("GET", "/avatars/a.png", [&](const fake_service::RecordedRequest&) {
    const int turn = ++asked;
    if (row.failure == Failure::notFound) return Reply{.status = 404, .body = "{}"};
    if (row.failure == Failure::hostSilent && turn == 1) return Reply::hang();
    if (row.failure == Failure::serverError && turn == 1) return Reply{.status = 500, .body = "{}"};
    return Reply{.body = picture.toStdString(), .contentType = "image/png", .headers = {}};
  });
  fault_test::OutageProxy proxy(std::uint16_t(service.port()));
  if (row.failure == Failure::linkDropped) proxy.cutOn("/avatars/a.png");
  const QString url = QString::fromStdString(proxy.baseUrl() + "/avatars/a.png");

  NetworkImage avatar(QString(), QSize(), window.get());
  avatar.setGeometry(0, 0, 24, 24);
  avatar.show();
  QSignalSpy finished(&avatar, &NetworkImage::loadFinished);
  avatar.setUrl(url);
  ++figures.injected;
  ASSERT_TRUE(finished.wait(kHangGuardMs));
  ASSERT_FALSE(finished.first().first().toBool());
  EXPECT_FALSE(avatar.showsPicture());
  // The host answers again.
  if (row.failure == Failure::linkDropped) proxy.restore();

  // Within the address's pause the picture asks nothing, whatever brings it back.
  const int askedAtFailure = asked.load();
  switch (row.again) {
    case Again::shownAgain:
      avatar.hide();
      avatar.show();
      break;
    case Again::sameAddressAgain:
      avatar.setUrl(url);
      break;
    case Again::leftInSight:
      avatar.resize(28, 28);
      break;
  }
  const bool askedInThePause = avatar.loading() || asked.load() != askedAtFailure;
  if (row.again != Again::leftInSight) avatar.hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !PictureRetries::shared().paused(url); }, kHangGuardMs));
  switch (row.again) {
    case Again::shownAgain:
      avatar.show();
      break;
    case Again::sameAddressAgain:
      avatar.setUrl(url);
      break;
    case Again::leftInSight:
      break;
  }
  // Left in sight, it tries by itself as the pause ends.
  const bool fetching = row.again == Again::leftInSight
                            ? QTest::qWaitFor([&] { return finished.size() == 2; }, kShowBoundMs)
                            : avatar.loading();
  const bool endedAgain =
      fetching && QTest::qWaitFor([&] { return finished.size() == 2; }, kShowBoundMs);
  const bool shown = endedAgain && finished.last().first().toBool() && avatar.showsPicture();
  figures.lostIn("requests within the pause") += askedInThePause ? 1 : 0;
  if (row.fetchedAgain) {
    figures.lost += shown ? 0 : 1;
    if (shown && !askedInThePause) ++figures.survived;
  } else if (!fetching && !askedInThePause) {
    // Not found is the host's answer: told, and not asked for again.
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();

  EXPECT_FALSE(askedInThePause) << "the picture asked for its address within its pause";
  if (row.fetchedAgain) {
    EXPECT_TRUE(fetching) << "the failed picture was not fetched again";
    EXPECT_EQ(asked.load(), askedAtFailure + 1);
    EXPECT_TRUE(shown) << "the picture was not shown once its host answered";
  } else {
    EXPECT_FALSE(fetching) << "a picture not found was asked for again";
    EXPECT_FALSE(avatar.showsPicture());
    EXPECT_EQ(asked.load(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TriedAgain, FailedPicture,
    testing::Values(FailedRow{.id = "LinkDroppedShownAgain",
                              .name = "a dropped link, the picture shown again",
                              .failure = Failure::linkDropped,
                              .again = Again::shownAgain,
                              .fetchedAgain = true},
                    FailedRow{.id = "SilentHostSameAddressAgain",
                              .name = "a silent host, the same address given again",
                              .failure = Failure::hostSilent,
                              .again = Again::sameAddressAgain,
                              .fetchedAgain = true},
                    FailedRow{.id = "ServerErrorLeftInSight",
                              .name = "a server error, the picture left in sight",
                              .failure = Failure::serverError,
                              .again = Again::leftInSight,
                              .fetchedAgain = true},
                    FailedRow{.id = "NotFoundShownAgain",
                              .name = "an address not found, the picture shown again",
                              .failure = Failure::notFound,
                              .again = Again::shownAgain,
                              .fetchedAgain = false}),
    [](const testing::TestParamInfo<FailedRow>& row) { return std::string(row.param.id); });

// More failing addresses in sight than the back-off keeps quiet ones for: a tree of phones with a
// picture each, their host in trouble. Each address keeps its pause for as long as it fails, so
// the host hears of each once a pause, each pause twice as long as the last, rather than every
// couple of seconds. Timed where the host hears them: an address asked again within its pause
// (sooner after its last request than the pause its failures have earned) counts against it.
// Past the back-off's hard bound (lowered here) its addresses go, their pauses kept by their
// origin: none is asked for within the pause it had earned, and a picture of the host never
// asked for waits for the origin's pause too.
struct FailingCrowdRow {
  const char* id;
  const char* name;
  int addresses;
  int capacity;  // of the back-off's table, and its bound
  int bound;
};

void PrintTo(const FailingCrowdRow& row, std::ostream* out) { *out << row.name; }

class FailingCrowd : public SlowPictures, public testing::WithParamInterface<FailingCrowdRow> {
 protected:
  void TearDown() override {
    PictureRetries::shared().setLimits(PictureRetries::sharedCapacity, PictureRetries::sharedBound);
    SlowPictures::TearDown();
  }
};

TEST_P(FailingCrowd, ManyFailingAddressesInSightAreEachAskedOncePerPause) {
  const FailingCrowdRow& row = GetParam();
  ASSERT_GT(row.addresses, row.capacity);
  const bool pastTheBound = row.addresses > row.bound;
  PictureRetries::shared().setLimits(row.capacity, row.bound);
  // At first and at the end of the first three pauses (after 2, 6 and 14 s).
  constexpr std::size_t kAsks = 4;
  fault_test::Figures figures{row.name, 0, 0, 0, "addresses asked for within their pause"};
  using Steady = std::chrono::steady_clock;
  std::mutex mutex;
  std::map<std::string, std::vector<Steady::time_point>> askedAt;  // guarded by mutex
  std::size_t addressesAskedEnough = 0;                            // guarded by mutex
  FakeService host;
  host.start();
  host.fallback([&](const fake_service::RecordedRequest& request) {
    std::lock_guard lock(mutex);
    std::vector<Steady::time_point>& times = askedAt[request.path];
    times.push_back(Steady::now());
    if (times.size() == kAsks) ++addressesAskedEnough;
    return Reply{.status = 503, .body = "{}"};
  });
  // A picture of the host that is never shown: it waits for the origin's pause alone.
  const QString neverAsked = QString::fromStdString(host.baseUrl() + "/phones/never.png");
  bool originPaused = false;
  std::vector<std::unique_ptr<NetworkImage>> phones;
  for (int i = 0; i < row.addresses; ++i) {
    auto picture = std::make_unique<NetworkImage>(QString(), QSize(4, 4), window.get());
    picture->move(i % 200 * 4, i / 200 * 4);
    picture->show();
    picture->setUrl(
        QString::fromStdString(host.baseUrl() + "/phones/" + std::to_string(i) + ".png"));
    phones.push_back(std::move(picture));
  }
  QElapsedTimer clock;
  clock.start();
  figures.injected = row.addresses;
  const bool askedEnough = QTest::qWaitFor(
      [&] {
        originPaused = originPaused || PictureRetries::shared().paused(neverAsked);
        std::lock_guard lock(mutex);
        return addressesAskedEnough == std::size_t(row.addresses);
      },
      kCrowdBoundMs);
  phones.clear();
  const qint64 took = clock.elapsed();

  std::lock_guard lock(mutex);
  std::size_t requests = 0;
  for (const auto& [path, times] : askedAt) {
    requests += times.size();
    for (std::size_t i = 1; i < times.size(); ++i) {
      // The process's clock counts whole milliseconds: a pause may end up to one early.
      if (times[i] - times[i - 1] < PictureRetries::pauseAfter(int(i)) - 1ms) {
        ++figures.lost;
        break;
      }
    }
  }
  figures.survived = int(askedAt.size()) - int(figures.lost);
  std::printf(
      "[ back-off ] %d addresses failing, %d kept at most: %zu requests in %.1f s (%.0f a "
      "second)\n",
      row.addresses, row.bound, requests, double(took) / 1000.0,
      double(requests) * 1000.0 / double(std::max<qint64>(took, 1)));
  figures.report();
  EXPECT_TRUE(askedEnough) << "the addresses were not asked for again at the end of their pauses";
  EXPECT_EQ(askedAt.size(), std::size_t(row.addresses));
  EXPECT_EQ(figures.lost, 0) << "addresses asked for within their pause";
  EXPECT_EQ(originPaused, pastTheBound)
      << (pastTheBound ? "the addresses that went left no pause to their origin"
                       : "an origin paused within the bound");
}

INSTANTIATE_TEST_SUITE_P(
    BackOff, FailingCrowd,
    testing::Values(FailingCrowdRow{.id = "WithinTheBound",
                                    .name = "1,100 failing picture addresses in sight",
                                    .addresses = 1100,
                                    .capacity = PictureRetries::sharedCapacity,
                                    .bound = PictureRetries::sharedBound},
                    FailingCrowdRow{
                        .id = "PastTheBound",
                        .name = "160 failing picture addresses in sight past a bound of 48",
                        .addresses = 160,
                        .capacity = 16,
                        .bound = 48}),
    [](const testing::TestParamInfo<FailingCrowdRow>& row) { return std::string(row.param.id); });

}  // namespace
