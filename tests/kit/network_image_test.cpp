// The network picture without a size of its own: built quietly, sized by its parent, as the
// promotion strip builds it, decoded only once it has a size and again when it grows beyond the
// picture it decoded; pictures that find no room for their bytes among those waiting to be
// decoded, which wait their turn holding none, a picture on screen before a row icon; a fetch
// that reads no further than the room it has; a picture hearing only of the address it shows;
// pictures waiting for their pauses sharing one timer; and a host in trouble, asked again only
// after a pause that grows, shared by the pictures of its address. Against a loopback server
// serving real PNG bytes.
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/widgets/network_image.h"
#include "commons/widgets/picture_decode_queue.h"
#include "commons/widgets/picture_retries.h"
#include "fake_service.h"
#include "kit_test_support.h"
#include "png_bytes.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;
using kit_test::KitTest;

// Generous: a sanitised build on a busy machine. Only a hang guard.
constexpr int kWaitMs = 60000;

class NetworkImageTest : public KitTest {};

// Qt's warnings while it lives, also passed on to the handler before it.
class QtWarnings {
 public:
  QtWarnings() { _previous = qInstallMessageHandler(&QtWarnings::record); }
  ~QtWarnings() { qInstallMessageHandler(_previous); }
  static QStringList& seen() {
    static QStringList messages;
    return messages;
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) seen() << message;
    if (_previous != nullptr) _previous(type, context, message);
  }
  static inline QtMessageHandler _previous = nullptr;
};

TEST_F(NetworkImageTest, WithoutASizeItIsBuiltQuietlyAndTakesTheGeometryItIsGiven) {
  QtWarnings::seen().clear();
  QWidget strip(host.get());
  NetworkImage* picture = nullptr;
  {
    QtWarnings warnings;
    picture = new NetworkImage(QString(), QSize(), &strip);
  }
  EXPECT_TRUE(QtWarnings::seen().isEmpty()) << QtWarnings::seen().join('\n').toStdString();
  strip.resize(600, 60);
  strip.show();
  picture->setGeometry(strip.rect());
  EXPECT_EQ(picture->size(), QSize(600, 60));

  // A size of its own stays as it is.
  NetworkImage fixed(QString(), QSize(16, 16), &strip);
  fixed.setGeometry(strip.rect());
  EXPECT_EQ(fixed.size(), QSize(16, 16));
}

QByteArray pngOf(QSize size) {
  QImage picture(size, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  return test_support::pngBytes(picture);
}

// How many times `path` was asked of the service.
std::size_t requestsOf(const FakeService& service, const std::string& path) {
  std::size_t count = 0;
  for (const auto& request : service.requests()) count += request.path == path ? 1 : 0;
  return count;
}

QString addressOf(const FakeService& service, const char* path) {
  return QString::fromStdString(service.baseUrl() + path);
}

// Resizes the widget from its size to `to` one pixel at a time, as a dragged window does, without
// the event loop running in between.
void drag(QWidget* widget, QSize to) {
  const QSize from = widget->size();
  const int steps =
      std::max(std::abs(to.width() - from.width()), std::abs(to.height() - from.height()));
  for (int i = 1; i <= steps; ++i) {
    widget->resize(from.width() + (to.width() - from.width()) * i / steps,
                   from.height() + (to.height() - from.height()) * i / steps);
  }
}

TEST_F(NetworkImageTest, DecodesOnlyOnceLaidOutAndAgainOnlyWhenItGrowsBeyondItsPicture) {
  FakeService pictures;
  pictures.start();
  struct Step {
    QSize size;                    // dragged to, in one burst of resizes
    std::optional<QSize> decoded;  // the one decoding the burst brings; none: none at all
  };
  const struct {
    const char* name;
    QSize picture;
    QSize laidOut;  // the size the layout gives it once the picture has arrived
    QSize decoded;  // at that size
    std::vector<Step> steps;
  } cases[] = {
      {"wide banner growing with its window",
       {1200, 90},
       {300, 60},
       {300, 22},
       {{{900, 60}, QSize(800, 60)},
        {{1000, 60}, std::nullopt},  // its height bounds it now
        {{1100, 120}, QSize(1100, 82)}}},
      {"wide banner shrinking and growing back",
       {1200, 90},
       {600, 60},
       {600, 45},
       {{{300, 40}, std::nullopt}, {{600, 60}, std::nullopt}, {{600, 200}, std::nullopt}}},
      {"banner as tall as its strip widening",
       {1200, 90},
       {800, 60},
       {800, 60},
       {{{1000, 60}, std::nullopt}, {{1000, 75}, QSize(1000, 75)}}},
      {"small picture shown whole", {160, 40}, {300, 60}, {160, 40}, {{{900, 300}, std::nullopt}}},
  };
  int served = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/growing/" + std::to_string(served++) + ".png";
    pictures.reply(
        "GET", path,
        Reply{.body = pngOf(c.picture).toStdString(), .contentType = "image/png", .headers = {}});
    NetworkImage picture(QString(), QSize(), host.get());
    picture.show();  // at Qt's default size: not laid out yet
    QSignalSpy decodes(&picture, &NetworkImage::pictureDecoded);
    QSignalSpy finished(&picture, &NetworkImage::loadFinished);
    picture.setUrl(QString::fromStdString(pictures.baseUrl() + path));
    ASSERT_TRUE(picture.loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture.loading(); }, kWaitMs));
    EXPECT_EQ(decodes.count(), 0) << "decoded before it had a size";
    EXPECT_FALSE(picture.showsPicture());
    EXPECT_TRUE(finished.isEmpty());

    picture.setGeometry(QRect(QPoint(), c.laidOut));
    advance(NetworkImage::resizeSettling);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !decodes.isEmpty() && !picture.loading(); }, kWaitMs));
    EXPECT_EQ(picture.pictureSize(), c.decoded);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().first().toBool());

    for (const Step& step : c.steps) {
      SCOPED_TRACE(QStringLiteral("dragged to %1x%2")
                       .arg(step.size.width())
                       .arg(step.size.height())
                       .toStdString());
      const QSize before = picture.pictureSize();
      const qsizetype decodedBefore = decodes.count();
      drag(&picture, step.size);
      // Nothing waits for a size that needs no other picture.
      EXPECT_EQ(picture.loading(), step.decoded.has_value());
      advance(NetworkImage::resizeSettling);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !picture.loading(); }, kWaitMs));
      EXPECT_EQ(decodes.count() - decodedBefore, step.decoded ? 1 : 0);
      EXPECT_EQ(picture.pictureSize(), step.decoded.value_or(before));
    }
    EXPECT_EQ(finished.count(), 1) << "a decoding for a larger size counted as a new load";
    // The larger decodings took the bytes kept in the cache instead of fetching them again.
    EXPECT_EQ(pictures.requestCount(), std::size_t(served));
  }
}

TEST_F(NetworkImageTest, WithoutRoomForItsBytesItWaitsItsTurnHoldingNone) {
  FakeService pictures;
  pictures.start();
  const QByteArray icon = pngOf(QSize(40, 40));
  for (const char* path : {"/icons/waiting.png", "/icons/late.png", "/icons/gone.png"}) {
    pictures.reply("GET", path,
                   Reply{.body = icon.toStdString(), .contentType = "image/png", .headers = {}});
  }
  const auto fetches = [&pictures](const std::string& path) { return requestsOf(pictures, path); };
  const auto url = [&pictures](const char* path) { return addressOf(pictures, path); };
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  ASSERT_EQ(queue.heldBytes(), 0);

  // A picture without a size fetches its bytes and keeps them for its first size.
  NetworkImage late(QString(), QSize(), host.get());
  late.show();  // at Qt's default size: not laid out yet
  QSignalSpy lateFinished(&late, &NetworkImage::loadFinished);
  late.setUrl(url("/icons/late.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !late.loading(); }, kWaitMs));
  ASSERT_EQ(fetches("/icons/late.png"), 1u);

  // Other pictures take all the room there is.
  std::optional<PictureDecodeQueue::Claim> others = queue.takeRoom(queue.budget());
  ASSERT_TRUE(*others);

  // A picture asks for no bytes while there is no room for them: it waits its turn.
  NetworkImage waiting(QString(), QSize(16, 16), host.get());
  QSignalSpy waitingFinished(&waiting, &NetworkImage::loadFinished);
  waiting.setUrl(url("/icons/waiting.png"));
  EXPECT_TRUE(waiting.loading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waiting() == 1; }, kWaitMs));
  // Given its size, the picture with bytes at hand finds no room to decode them: it lets go of
  // them and waits its turn too.
  late.setGeometry(0, 0, 16, 16);
  advance(NetworkImage::resizeSettling);
  ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waiting() == 2; }, kWaitMs));
  EXPECT_TRUE(late.loading());
  // A picture gone ends its wait.
  auto gone = std::make_unique<NetworkImage>(QString(), QSize(16, 16), host.get());
  gone->setUrl(url("/icons/gone.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waiting() == 3; }, kWaitMs));
  gone.reset();
  EXPECT_EQ(queue.waiting(), 2);
  EXPECT_EQ(queue.heldBytes(), queue.budget());
  EXPECT_EQ(fetches("/icons/waiting.png"), 0u);

  // Room made: in turn, each fetches its bytes and shows them.
  others.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !waitingFinished.isEmpty() && !lateFinished.isEmpty(); },
                              kWaitMs));
  for (NetworkImage* picture : {&waiting, &late}) {
    EXPECT_TRUE(picture->showsPicture());
    EXPECT_EQ(picture->pictureSize(), QSize(16, 16));
  }
  EXPECT_EQ(fetches("/icons/waiting.png"), 1u);
  EXPECT_EQ(fetches("/icons/late.png"), 2u);
  EXPECT_EQ(fetches("/icons/gone.png"), 0u);
  EXPECT_EQ(queue.waiting(), 0);
  EXPECT_EQ(queue.heldBytes(), 0);
}

TEST_F(NetworkImageTest, APictureOnScreenGoesBeforeRowIconsAndAFetchReadsOnlyWithinItsRoom) {
  FakeService pictures;
  pictures.start();
  QImage noise(400, 400, QImage::Format_ARGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
  }
  const QByteArray large = test_support::pngBytes(noise);
  ASSERT_GT(large.size(), 4 * PictureFetch::readAhead);
  const struct {
    const char* path;
    QByteArray body;
  } served[] = {{"/icons/hidden.png", pngOf(QSize(40, 40))},
                {"/icons/scrolled.png", pngOf(QSize(40, 40))},
                {"/banners/shown.png", pngOf(QSize(400, 100))},
                {"/banners/again.png", pngOf(QSize(400, 100))},
                {"/banners/large.png", large}};
  for (const auto& picture : served) {
    pictures.reply(
        "GET", picture.path,
        Reply{.body = picture.body.toStdString(), .contentType = "image/png", .headers = {}});
  }
  const auto fetches = [&pictures](const std::string& path) { return requestsOf(pictures, path); };
  const auto url = [&pictures](const char* path) { return addressOf(pictures, path); };
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  ASSERT_EQ(queue.heldBytes(), 0);
  constexpr auto kOnScreen = PictureDecodeQueue::Priority::onScreen;
  std::optional<PictureDecodeQueue::Claim> others;

  // The icon of a row not in sight asks first, a banner on screen after it.
  const struct {
    const char* name;
    bool rowShown;  // else the row is hidden
    const char* icon;
    const char* banner;
  } rows[] = {
      {"a row not shown", false, "/icons/hidden.png", "/banners/shown.png"},
      {"a row shown, scrolled out of sight", true, "/icons/scrolled.png", "/banners/again.png"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Other pictures on screen take all the room there is.
    others = queue.takeRoom(queue.budget(), 0, kOnScreen);
    ASSERT_TRUE(*others);
    // A list's viewport, its row below what it shows.
    QWidget viewport(host.get());
    viewport.setGeometry(300, 0, 200, 100);
    QWidget listRow(&viewport);
    listRow.setGeometry(0, 400, 200, 20);
    NetworkImage rowIcon(QString(), QSize(16, 16), &listRow);
    if (row.rowShown) {
      viewport.show();
      listRow.show();
      rowIcon.show();
      ASSERT_TRUE(rowIcon.isVisible());
    }
    QSignalSpy rowFinished(&rowIcon, &NetworkImage::loadFinished);
    rowIcon.setUrl(url(row.icon));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waiting() == 1; }, kWaitMs));
    NetworkImage banner(QString(), QSize(200, 50), host.get());
    banner.show();
    QSignalSpy bannerFinished(&banner, &NetworkImage::loadFinished);
    banner.setUrl(url(row.banner));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waiting() == 2; }, kWaitMs));
    // Room made for one of them: the banner's turn.
    ASSERT_TRUE(queue.resize(*others, queue.budget() - PictureFetch::readAhead));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bannerFinished.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(banner.showsPicture());
    EXPECT_EQ(fetches(row.icon), 0u);
    EXPECT_TRUE(rowIcon.loading());
    others.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowFinished.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(rowIcon.showsPicture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.heldBytes() == 0; }, kWaitMs));
  }

  // Room for two read-aheads: the large picture reads that far, then waits for more.
  others = queue.takeRoom(queue.budget() - 2 * PictureFetch::readAhead, 0, kOnScreen);
  ASSERT_TRUE(*others);
  NetworkImage shown(QString(), QSize(100, 100), host.get());
  shown.show();
  QSignalSpy shownFinished(&shown, &NetworkImage::loadFinished);
  shown.setUrl(url("/banners/large.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waiting() == 1; }, kWaitMs));
  EXPECT_TRUE(shown.loading());
  EXPECT_TRUE(shownFinished.isEmpty());
  // It read past its first read-ahead, in pieces as the link gave them, and holds no more room
  // than there was.
  EXPECT_GT(queue.heldBytes(), queue.budget() - PictureFetch::readAhead);
  EXPECT_LE(queue.heldBytes(), queue.budget());
  others.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownFinished.isEmpty(); }, kWaitMs));
  EXPECT_TRUE(shown.showsPicture());
  EXPECT_EQ(shown.pictureSize(), QSize(100, 100));
  EXPECT_EQ(fetches("/banners/large.png"), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return queue.heldBytes() == 0; }, kWaitMs));
}

// A picture hears of its own address only: each picture holds one watch of the address it shows,
// moved when it is given another, dropped when it is given none or goes. The news of a failure
// then reaches the pictures of that address and costs the others nothing.
TEST_F(NetworkImageTest, APictureHearsOnlyOfTheAddressItShows) {
  FakeService pictures;
  pictures.start();
  pictures.route("GET", "/avatars/a.png", [](const fake_service::RecordedRequest&) {
    return Reply{.status = 404, .body = "{}"};
  });
  const QString a = addressOf(pictures, "/avatars/a.png");
  const QString b = addressOf(pictures, "/avatars/b.png");
  PictureRetries& retries = PictureRetries::shared();
  auto first = std::make_unique<NetworkImage>(QString(), QSize(20, 20), host.get());
  NetworkImage second(QString(), QSize(20, 20), host.get());
  NetworkImage third(QString(), QSize(20, 20), host.get());
  first->setUrl(a);
  second.setUrl(a);
  third.setUrl(b);
  const struct {
    const char* after;
    std::function<void()> change;
    int watchingA;
    int watchingB;
  } rows[] = {
      {"two pictures of a, one of b", [] {}, 2, 1},
      {"the same address given again", [&] { second.setUrl(a); }, 2, 1},
      {"the picture of b given a", [&] { third.setUrl(a); }, 3, 0},
      {"a picture given no address", [&] { second.setUrl(QString()); }, 2, 0},
      {"a picture given an address it cannot fetch",
       [&] { third.setUrl(QStringLiteral("ftp://127.0.0.1/a.png")); }, 1, 0},
      {"a picture gone", [&] { first.reset(); }, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.after);
    row.change();
    EXPECT_EQ(retries.watchers(a), row.watchingA);
    EXPECT_EQ(retries.watchers(b), row.watchingB);
  }
  settle();
}

// Pictures in sight waiting for the end of their addresses' pauses share one timer: a failing
// host with thousands of pictures in sight would otherwise hold one for each, and every timer of
// the thread would start and stop slower. Each still asks again at the end of its own pause; one
// gone meanwhile asks nothing, and one hidden waits until it is shown.
TEST_F(NetworkImageTest, PicturesWaitingForTheirPausesShareOneTimer) {
  constexpr int kPictures = 40;
  FakeService pictures;
  pictures.start();
  pictures.fallback(
      [](const fake_service::RecordedRequest&) { return Reply{.status = 500, .body = "{}"}; });
  const auto path = [](int i) { return "/phones/" + std::to_string(i) + ".png"; };
  std::vector<std::unique_ptr<NetworkImage>> shown;
  const auto allDone = [&] {
    return std::ranges::none_of(shown, [](const auto& one) { return one && one->loading(); });
  };
  for (int i = 0; i < kPictures; ++i) {
    auto picture = std::make_unique<NetworkImage>(QString(), QSize(8, 8), host.get());
    picture->move(i % 40 * 8, i / 40 * 8);
    picture->show();
    picture->setUrl(QString::fromStdString(pictures.baseUrl() + path(i)));
    shown.push_back(std::move(picture));
    // Their pauses end at times of their own.
    ASSERT_TRUE(QTest::qWaitFor(allDone, kWaitMs));
    advance(10ms);
  }
  settle();
  EXPECT_EQ(clock.pending(), 1) << "the pictures waiting for their pauses hold timers of their own";
  EXPECT_EQ(pictures.requests().size(), std::size_t(kPictures));

  constexpr int kGone = 3;
  constexpr int kHidden = 5;
  shown[kGone].reset();
  shown[kHidden]->hide();
  // The first pause of the last picture is over: every other picture in sight has asked again.
  advance(PictureRetries::firstPause);
  settle();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return pictures.requests().size() == std::size_t(2 * kPictures - 2) && allDone(); },
      kWaitMs));
  settle();
  EXPECT_EQ(requestsOf(pictures, path(kGone)), 1u);
  EXPECT_EQ(requestsOf(pictures, path(kHidden)), 1u);
  EXPECT_EQ(requestsOf(pictures, path(0)), 2u);
  EXPECT_EQ(clock.pending(), 1);
  // Shown again once its pause is over, the hidden one asks at once.
  shown[kHidden]->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf(pictures, path(kHidden)) == 2u; }, kWaitMs));
}

// A host in trouble (500) while the window is dragged: the picture's address pauses for every
// picture that shows it, longer after each failure, and the drag asks the host only when a pause
// ends; the pictures in sight come back by themselves once it answers again. An address not
// found is the host's answer: asked for once.
TEST_F(NetworkImageTest, AHostInTroubleIsAskedAgainOnlyAfterAPauseThatGrows) {
  // Smaller than every widget that shows it: shown whole, its bytes are not kept.
  const QByteArray picture = pngOf(QSize(10, 10));
  const struct {
    const char* name;
    int status;
    bool triedAgain;
  } cases[] = {
      {"a server in trouble", 500, true},
      {"an address not found", 404, false},
  };
  constexpr int kResizes = 200;
  constexpr auto kResizeEvery = 10ms;
  PictureRetries& retries = PictureRetries::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> status{c.status};
    FakeService pictures;
    pictures.start();
    pictures.route("GET", "/avatars/a.png", [&](const fake_service::RecordedRequest&) {
      const int now = status.load();
      if (now != 200) return Reply{.status = now, .body = "{}"};
      return Reply{.body = picture.toStdString(), .contentType = "image/png", .headers = {}};
    });
    const QString url = addressOf(pictures, "/avatars/a.png");
    const auto asked = [&pictures] { return requestsOf(pictures, "/avatars/a.png"); };
    // The fake times at which the host was asked.
    std::vector<std::chrono::milliseconds> askedAt;
    const auto runToItsEnd = [&](NetworkImage& one) {
      settle();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !one.loading(); }, kWaitMs));
      while (askedAt.size() < asked()) askedAt.push_back(clock.now());
    };

    NetworkImage banner(QString(), QSize(), host.get());
    banner.setGeometry(0, 0, 40, 20);
    banner.show();
    QSignalSpy finished(&banner, &NetworkImage::loadFinished);
    banner.setUrl(url);
    runToItsEnd(banner);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());

    // Dragged for two seconds, each resize run to its end.
    for (int i = 1; i <= kResizes; ++i) {
      banner.resize(40 + i % 2, 20);
      advance(kResizeEvery);
      runToItsEnd(banner);
    }
    const std::size_t askedByTheDrag = asked();
    std::printf("[ resizes  ] %s: %d resizes %lld ms apart asked the host %zu times\n", c.name,
                kResizes, static_cast<long long>(kResizeEvery.count()), askedByTheDrag);
    if (!c.triedAgain) {
      EXPECT_EQ(askedByTheDrag, 1u);
      EXPECT_EQ(retries.failures(url), 0);
      EXPECT_FALSE(banner.showsPicture());
      continue;
    }
    // Asked at its first showing and at the end of the first pause.
    EXPECT_GE(askedByTheDrag, 2u);
    EXPECT_LE(askedByTheDrag, 3u) << "the drag asked the host in trouble at its resizes";

    // Another picture of the address, shown during a pause, asks nothing and shows what a failed
    // picture shows; at the pause's end one of the two tries for both.
    NetworkImage avatar(QString(), QSize(20, 20), host.get());
    avatar.show();
    QSignalSpy avatarFinished(&avatar, &NetworkImage::loadFinished);
    avatar.setUrl(url);
    EXPECT_EQ(avatarFinished.count(), 1);
    EXPECT_FALSE(avatar.loading());
    // Whatever it set off has run to its end: the host heard nothing of it.
    runToItsEnd(avatar);
    EXPECT_EQ(asked(), askedByTheDrag) << "a picture shown during the pause asked the host";
    // Left alone in sight, the pictures ask at the end of each pause, each pause longer.
    for (int step = 0; step < 300; ++step) {
      advance(100ms);
      runToItsEnd(banner);
      runToItsEnd(avatar);
    }
    ASSERT_GE(askedAt.size(), 4u);
    for (std::size_t i = 1; i < askedAt.size(); ++i) {
      const std::chrono::milliseconds pause = askedAt[i] - askedAt[i - 1];
      EXPECT_GE(pause, PictureRetries::pauseAfter(int(i))) << "try " << i + 1;
      EXPECT_LE(pause, PictureRetries::longestPause);
      if (i >= 2) {
        EXPECT_GT(pause, askedAt[i - 1] - askedAt[i - 2]) << "the pause did not grow";
      }
    }
    EXPECT_EQ(retries.failures(url), int(askedAt.size()));

    // The host answers again: at the end of the pause one of them tries, and once it has the
    // picture the other asks for it too (before the first has decoded it).
    status = 200;
    const std::size_t askedBefore = asked();
    advance(retries.pauseLeft(url));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return banner.showsPicture() && avatar.showsPicture(); }, kWaitMs));
    EXPECT_LE(asked(), askedBefore + 2);
    EXPECT_EQ(retries.failures(url), 0) << "the success did not end the pauses";
    EXPECT_TRUE(finished.last().first().toBool());
    EXPECT_TRUE(avatarFinished.last().first().toBool());

    // The host in trouble again: a picture of another size, which has to fetch its bytes (those
    // of a picture shown whole are not kept), fails, and its pause is the first one again.
    status = c.status;
    const std::size_t askedBeforeTheTrouble = asked();
    NetworkImage larger(QString(), QSize(30, 30), host.get());
    larger.show();
    larger.setUrl(url);
    runToItsEnd(larger);
    ASSERT_EQ(asked(), askedBeforeTheTrouble + 1) << "the picture did not fetch its bytes";
    EXPECT_FALSE(larger.showsPicture());
    advance(PictureRetries::firstPause);
    runToItsEnd(larger);
    EXPECT_EQ(asked(), askedBeforeTheTrouble + 2)
        << "not asked again after the first pause: the success left the failures counted";
  }
}

}  // namespace
