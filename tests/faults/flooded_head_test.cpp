// A peer that answers "200" and then sends head lines without end, as fast as loopback carries
// them, to each road of the client that receives answers: a call to the service, a picture and a
// file download, over plain HTTP and over HTTPS. The request fails soon after the head passes
// the reader's bound, its connection is closed (nothing more is read from it), the process's
// memory grows by little and its CPU stops with the failure, and a request of the same road to a
// healthy peer, started while the head floods in, is answered all the same. Each row prints what
// it measured: the head bytes the peer wrote before and after the failure (the latter only fills
// the sockets' buffers until the peer hears the close), the memory grown, the CPU spent in the
// second after the failure and how long the healthy request took.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "commons/download/file_download.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/http.h"
#include "commons/network/reader/answer_head.h"
#include "commons/network/reader/trusted_roots.h"
#include "commons/widgets/network_image.h"
#include "fake_service.h"
#include "figures.h"
#include "flooding_server.h"
#include "offscreen_app.h"
#include "png_bytes.h"
#include "process_memory.h"
#include "temp_app_dir.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;
using namespace std::chrono_literals;

// Only bounds a hang: each wait ends on its event.
constexpr int kHangGuardMs = 60'000;
// Far more than the head's bound and the sockets' buffers between the two ends together: a
// reader that went on reading the head would let the peer write past it.
constexpr long long kMostWritten = 32LL * 1024 * 1024;
// "A few tens of megabytes".
constexpr long long kMostGrown = 48LL * 1024 * 1024;

std::chrono::milliseconds cpuTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000LL + t.tv_usec / 1000; };
  return std::chrono::milliseconds(ms(usage.ru_utime) + ms(usage.ru_stime));
}

enum class Road { call, picture, download };

struct Row {
  const char* id;
  const char* name;
  Road road;
  bool tls;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// One request of a road, started at once: `ended` tells whether it has ended, `succeeded`
// whether it brought what was asked for, `failure` what a screen shows when it failed.
class Request {
 public:
  virtual ~Request() = default;
  virtual bool ended() const = 0;
  virtual bool succeeded() const = 0;
  virtual QString failure() const { return {}; }
};

class Call final : public Request {
 public:
  explicit Call(const std::string& url) { run(QString::fromStdString(url)); }
  bool ended() const override { return _ended; }
  bool succeeded() const override { return _answer && _answer->value("code", 0) == 200; }
  QString failure() const override { return _failure; }

 private:
  QCoro::Task<void> run(QString url) {
    try {
      auto asking = HttpUtils::get(url);
      _answer = co_await std::move(asking);
    } catch (const HttpTransportException& failed) {
      _failure = failed.cause() ? failed.cause()->toString() : QStringLiteral("<no cause>");
    }
    _ended = true;
  }

  bool _ended = false;
  std::optional<Json> _answer;
  QString _failure;
};

class Picture final : public Request {
 public:
  explicit Picture(const std::string& url)
      : _image(QString(), QSize(24, 24)), _finished(&_image, &NetworkImage::loadFinished) {
    _image.setUrl(QString::fromStdString(url));
  }
  bool ended() const override { return !_finished.isEmpty(); }
  bool succeeded() const override { return ended() && _finished.first().first().toBool(); }

 private:
  NetworkImage _image;
  QSignalSpy _finished;
};

class Download final : public Request {
 public:
  Download(const std::string& url, const QString& folder)
      : _download(QUrl(QString::fromStdString(url)), folder, QStringLiteral("file.bin"),
                  {.retryDelay = 1ms, .allowHttp = true}) {
    _download.start();
  }
  bool ended() const override {
    return _download.status() != DownloadStatus::enqueued &&
           _download.status() != DownloadStatus::running;
  }
  bool succeeded() const override { return _download.status() == DownloadStatus::complete; }

 private:
  FileDownload _download;
};

class FloodedHead : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    healthy.reply("GET", "/api/user/info", Reply::envelope(200, {{"mobile", "13800000000"}}));
    Reply png;
    png.body = test_support::pngBytes(QImage(24, 24, QImage::Format_ARGB32)).toStdString();
    png.contentType = "image/png";
    healthy.reply("GET", "/banner.png", png);
    healthy.reply(
        "GET", "/file.bin",
        Reply{.body = std::string(100'000, 'f'), .contentType = "application/octet-stream"});
    healthy.start();
    Global::apiBase = QString::fromStdString(healthy.baseUrl());
  }
  void TearDown() override {
    trusted_roots::setExtra({});
    Global::apiBase.clear();
  }

  std::unique_ptr<Request> request(Road road, const std::string& base, const QString& folder) {
    switch (road) {
      case Road::call:
        return std::make_unique<Call>(base + "/api/user/info");
      case Road::picture:
        return std::make_unique<Picture>(base + "/banner.png");
      case Road::download:
        return std::make_unique<Download>(base + "/file.bin", folder);
    }
    return nullptr;
  }

  test_support::TempAppDir app;
  FakeService healthy;
};

TEST_P(FloodedHead, FailsAtTheBoundAndCostsOnlyItsOwnRequest) {
  const Row row = GetParam();
  fault_test::Figures figures{std::string("head without end: ") + row.name, 1, 0, 0,
                              "requests held"};
  fault_test::FloodingServer flood(row.tls);
  if (row.tls) trusted_roots::setExtra(QByteArray::fromStdString(flood.certificatePem()));
  QTemporaryDir floodFolder;
  QTemporaryDir healthyFolder;
  const long long residentBefore = fault_test::processMemory("VmRSS");

  const std::unique_ptr<Request> flooded = request(row.road, flood.baseUrl(), floodFolder.path());
  // Both go out at once: the reader works on them side by side.
  QElapsedTimer healthyTook;
  healthyTook.start();
  const std::unique_ptr<Request> other = request(row.road, healthy.baseUrl(), healthyFolder.path());
  std::optional<qint64> otherMs;
  const auto noteOther = [&] {
    if (!otherMs && other->ended()) otherMs = healthyTook.elapsed();
  };

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        noteOther();
        return flooded->ended();
      },
      kHangGuardMs));
  const long long writtenAtFailure = flood.written();
  const std::chrono::milliseconds cpuAtFailure = cpuTime();
  // The reader closed the connection: the peer's next write fails.
  const bool closed = QTest::qWaitFor(
      [&] {
        noteOther();
        return flood.ended() == 1;
      },
      kHangGuardMs);
  const long long writtenInAll = flood.written();
  // A second in which nothing of the flood is left to do.
  (void)QTest::qWaitFor(
      [&] {
        noteOther();
        return false;
      },
      1000);
  const std::chrono::milliseconds cpuAfter = cpuTime() - cpuAtFailure;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        noteOther();
        return otherMs.has_value();
      },
      kHangGuardMs));
  const long long grown = fault_test::processMemory("VmRSS") - residentBefore;

  std::printf(
      "[ flood    ] %s: failed%s%s; head written %lld KiB before the failure, %lld KiB after it "
      "(until the peer heard the close); memory grown %lld MiB; CPU in the second after it "
      "%lld ms; the healthy request %s in %lld ms\n",
      row.name, flooded->failure().isEmpty() ? "" : " as ", flooded->failure().toUtf8().constData(),
      writtenAtFailure / 1024, (writtenInAll - writtenAtFailure) / 1024, grown / (1024 * 1024),
      static_cast<long long>(cpuAfter.count()), other->succeeded() ? "answered" : "failed",
      static_cast<long long>(*otherMs));
  const bool held = !flooded->ended() || flooded->succeeded() || !closed ||
                    writtenInAll > kMostWritten || !other->succeeded();
  figures.lost = held ? 1 : 0;
  if (!held) ++figures.survived;

  EXPECT_FALSE(flooded->succeeded());
  if (row.road == Road::call) {
    EXPECT_EQ(flooded->failure(),
              QStringLiteral("(7)网络异常: answer head larger than %1 KiB refused")
                  .arg(AnswerHead::kMaxBytes / 1024));
  }
  EXPECT_GE(writtenAtFailure, AnswerHead::kMaxBytes) << "failed before the head passed its bound";
  EXPECT_TRUE(closed) << "the connection was not closed";
  EXPECT_LT(writtenInAll, kMostWritten) << "the head was read on after the failure";
  // A picture may be asked again once its pause is over; a call or a download never.
  if (row.road != Road::picture) {
    EXPECT_EQ(flood.accepted(), 1) << "the flooding peer was asked again";
  }
  EXPECT_LT(grown, kMostGrown);
  EXPECT_TRUE(other->succeeded()) << "the healthy request failed";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FloodedHead,
    testing::Values(Row{"CallOverHttp", "a call over HTTP", Road::call, false},
                    Row{"CallOverHttps", "a call over HTTPS", Road::call, true},
                    Row{"PictureOverHttp", "a picture over HTTP", Road::picture, false},
                    Row{"PictureOverHttps", "a picture over HTTPS", Road::picture, true},
                    Row{"DownloadOverHttp", "a download over HTTP", Road::download, false},
                    Row{"DownloadOverHttps", "a download over HTTPS", Road::download, true}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.id); });

}  // namespace
