// Picture fetches from peers that trickle their bytes at about 300 bytes a second, above the
// minimum rate, so that nothing but a fetch's own deadline ends them: they hold among the bytes
// waiting to be decoded no more room than they received, so an ordinary picture asked for behind
// eight of them shows at once; and a fetch that never ends is ended by its deadline, its room
// given back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commons/widgets/network_image.h"
#include "commons/widgets/picture_decode_queue.h"
#include "fake_service.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "png_bytes.h"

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

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 2) + " s"; }

class SlowPictures : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    deadline = NetworkImage::fetchDeadline();
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
  }
  void TearDown() override { NetworkImage::fetchDeadline() = deadline; }

  // A banner on screen, fetching `url`.
  std::unique_ptr<NetworkImage> banner(const std::string& url, int row) {
    auto shown = std::make_unique<NetworkImage>(QString(), QSize(300, 40), window.get());
    shown->move(0, 40 * row);
    shown->show();
    shown->setUrl(QString::fromStdString(url));
    return shown;
  }

  std::chrono::milliseconds deadline{};
  std::unique_ptr<QWidget> window;
};

TEST_F(SlowPictures, EightTrickledFetchesLeaveRoomForAnOrdinaryPicture) {
  fault_test::Figures figures{"eight trickled picture fetches and an ordinary picture", 0, 0, 0,
                              "pictures not shown"};
  // Each peer announces the most a picture may be, and sends it a byte at a time.
  std::vector<std::unique_ptr<LongAnswerServer>> peers;
  std::vector<std::unique_ptr<NetworkImage>> trickled;
  for (int i = 0; i < 8; ++i) {
    peers.push_back(
        std::make_unique<LongAnswerServer>(LongAnswerServer::endlessText(NetworkImage::maxBytes),
                                           LongAnswerServer::Framing::announced, kTrickle));
    trickled.push_back(banner(peers.back()->baseUrl() + "/banner.png", i));
  }
  // Every trickle under way before the ordinary picture is asked for.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::all_of(peers.begin(), peers.end(),
                           [](const auto& peer) { return peer->bodyBytesWritten() > 0; });
      },
      kHangGuardMs));

  QImage drawn(36, 36, QImage::Format_ARGB32);
  drawn.fill(Qt::darkCyan);
  const QByteArray ordinary = test_support::pngBytes(drawn);
  FakeService service;
  service.start();
  service.reply("GET", "/icons/ordinary.png",
                Reply{.body = ordinary.toStdString(), .contentType = "image/png", .headers = {}});
  NetworkImage icon(QString(), QSize(18, 18), window.get());
  icon.move(400, 0);
  icon.show();
  QSignalSpy finished(&icon, &NetworkImage::loadFinished);
  QElapsedTimer clock;
  clock.start();
  icon.setUrl(QString::fromStdString(service.baseUrl() + "/icons/ordinary.png"));
  ++figures.injected;
  const bool ended = finished.wait(kShowBoundMs);
  const qint64 took = clock.elapsed();
  const auto stillTrickling = std::count_if(trickled.begin(), trickled.end(),
                                            [](const auto& picture) { return picture->loading(); });
  const bool shown = ended && finished.first().first().toBool() && icon.showsPicture();
  figures.lost += shown ? 0 : 1;
  if (shown) ++figures.survived;
  figures.fault += " (an ordinary picture of " + std::to_string(ordinary.size()) + " bytes " +
                   (shown ? "shown after " : "not shown within ") +
                   seconds(shown ? took : kShowBoundMs).toStdString() + ")";
  figures.report();

  EXPECT_TRUE(shown) << "the ordinary picture waited behind the trickles";
  EXPECT_EQ(icon.pictureSize(), QSize(18, 18));
  // They were not ended to make room: they still trickle.
  EXPECT_EQ(stillTrickling, 8);

  // Gone with their rows, the trickles give back what they held.
  trickled.clear();
  EXPECT_TRUE(
      QTest::qWaitFor([] { return PictureDecodeQueue::shared().heldBytes() == 0; }, kHangGuardMs));
}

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

}  // namespace
