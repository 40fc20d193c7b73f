// Pixel-buffer textures: copies only after a mark or a request and only while a view listens,
// never torn, released after each copy, one image per texture written in place while no view
// holds it, the latest copy copied out, unregistration with one completion, and the view that
// shows them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/textures/pixel_buffer_texture.h"
#include "engine/textures/texture_registrar.h"
#include "engine/textures/texture_view.h"
#include "offscreen_app.h"

namespace {

using engine::PixelBuffer;
using engine::PixelBufferTexture;
using engine::TextureRegistrar;

bool CalledOnGuiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Works like a cloud-phone session: a frame buffer written on a worker thread under a lock that
// the texture callback takes and the release callback gives back.
class FrameSource {
 public:
  FrameSource(std::size_t width, std::size_t height) : _pixels(width * height) {
    _descriptor.width = width;
    _descriptor.height = height;
    _descriptor.buffer = reinterpret_cast<const std::uint8_t*>(_pixels.data());
    _descriptor.release_context = this;
    _descriptor.release_callback = [](void* context) {
      auto* self = static_cast<FrameSource*>(context);
      ++self->releases;
      self->_mutex.unlock();
    };
  }

  // Every pixel gets the same 32-bit value, so a frame copied while being written shows two.
  void Fill(std::uint32_t value) {
    std::lock_guard lock(_mutex);
    for (auto& pixel : _pixels) pixel = value;
  }

  PixelBufferTexture texture{[this](std::size_t width, std::size_t height) -> const PixelBuffer* {
    _mutex.lock();
    ++copies;
    requestedWidth = width;
    requestedHeight = height;
    return &_descriptor;
  }};
  std::atomic<int> copies{0};
  std::atomic<int> releases{0};
  std::atomic<std::size_t> requestedWidth{0};
  std::atomic<std::size_t> requestedHeight{0};

 private:
  std::vector<std::uint32_t> _pixels;
  PixelBuffer _descriptor;
  std::mutex _mutex;
};

// The one 32-bit value of a uniform frame; nullopt when the frame is torn or missing.
std::optional<std::uint32_t> UniformValue(const QImage& frame) {
  if (frame.isNull()) return std::nullopt;
  std::uint32_t first;
  std::memcpy(&first, frame.constScanLine(0), 4);
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(frame.constScanLine(y));
    if (!std::all_of(row, row + frame.width(), [first](std::uint32_t p) { return p == first; })) {
      return std::nullopt;
    }
  }
  return first;
}

// Another texture of the same registrar with a view or a listener of its own. Once a frame marked
// for it has been copied and its view told, the texture thread has handled every mark before that
// one and the GUI thread every tick and repaint posted before: the positive event after which a
// check that nothing else was copied or repainted holds, however slow the machine.
class Sentinel {
 public:
  explicit Sentinel(TextureRegistrar& registrar) : _registrar(registrar) {
    _id = registrar.RegisterTexture(&_source.texture);
    _token = registrar.AddFrameListener(_id, [this] { ++_told; });
  }
  ~Sentinel() {
    _registrar.RemoveFrameListener(_token);
    bool gone = false;
    _registrar.UnregisterTexture(_id, [&] { gone = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone; }, 30000));
  }
  Sentinel(const Sentinel&) = delete;
  Sentinel& operator=(const Sentinel&) = delete;

  // Marks a new frame of the sentinel and waits until its listener heard of it.
  void roundTrip() {
    const int told = _told;
    _source.Fill(static_cast<std::uint32_t>(told + 1));
    ASSERT_TRUE(_registrar.MarkTextureFrameAvailable(_id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return _told > told; }, 30000)) << "the sentinel was lost";
  }
  // Waits until the GUI thread's timers of `interval` have fired `ticks` times after now.
  static void waitForTicks(int interval, int ticks) {
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(interval);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired >= ticks; }, 30000));
  }

 private:
  TextureRegistrar& _registrar;
  FrameSource _source{4, 4};
  std::int64_t _id = -1;
  std::uint64_t _token = 0;
  int _told = 0;
};

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::offscreenApplication(); }
};

TEST_F(TextureTest, FramesMarkedAt200HzAreCopiedWholeAndReleasedAfterEachCopy) {
  TextureRegistrar registrar;
  FrameSource source(288, 512);
  const std::int64_t id = registrar.RegisterTexture(&source.texture);
  ASSERT_GE(id, 1);

  std::vector<std::uint32_t> seen;
  bool torn = false;
  bool listenedOnGui = true;
  registrar.AddFrameListener(id, [&] {
    listenedOnGui = listenedOnGui && CalledOnGuiThread();
    const auto value = UniformValue(registrar.LatestFrame(id));
    if (!value) torn = true;
    if (value) seen.push_back(*value);
  });

  constexpr std::uint32_t kFrames = 100;
  std::thread worker([&] {
    for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
      source.Fill(frame);
      EXPECT_TRUE(registrar.MarkTextureFrameAvailable(id));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // 200 Hz
    }
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == kFrames; }, 30000));

  EXPECT_FALSE(torn);
  EXPECT_TRUE(listenedOnGui);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(source.copies.load(), source.releases.load());
  EXPECT_GE(source.copies.load(), 1);
  EXPECT_LE(source.copies.load(), static_cast<int>(kFrames));  // never more copies than marks

  // A frame written without a mark is not copied.
  const int copies = source.copies.load();
  source.Fill(999);
  Sentinel(registrar).roundTrip();
  EXPECT_EQ(source.copies.load(), copies);
  EXPECT_EQ(UniformValue(registrar.LatestFrame(id)), kFrames);
  ASSERT_TRUE(registrar.MarkTextureFrameAvailable(id));
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.back() == 999u; }, 30000));
}

TEST_F(TextureTest, ViewsHearOfFramesCopiedOnAStreamingThreadAndOfOneAfterAQuietSpell) {
  TextureRegistrar registrar;
  FrameSource source(288, 512);
  const std::int64_t id = registrar.RegisterTexture(&source.texture);
  std::vector<std::uint32_t> seen;
  bool torn = false;
  registrar.AddFrameListener(id, [&] {
    const auto value = UniformValue(registrar.LatestFrame(id));
    if (!value) torn = true;
    if (value) seen.push_back(*value);
  });
  // Each frame is copied at once on the thread that has it, as a session does.
  const auto stream = [&](std::uint32_t first, std::uint32_t last) {
    std::thread([&] {
      for (std::uint32_t frame = first; frame <= last; ++frame) {
        source.Fill(frame);
        EXPECT_TRUE(registrar.CopyTextureFrame(id));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }).join();
  };

  stream(1, 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == 60u; }, 30000));
  // Quiet long enough for the views' tick to stop (after 16 idle ticks of 16 ms: a timer of
  // the same period firing twice as often has outlasted it); the next frame must still be heard.
  Sentinel::waitForTicks(16, 32);
  stream(61, 61);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.back() == 61u; }, 30000));

  EXPECT_FALSE(torn);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(source.copies.load(), 61);
  EXPECT_EQ(source.releases.load(), 61);
  registrar.UnregisterTexture(id);
}

TEST_F(TextureTest, UnregisteringWhileFramesArriveCompletesOnceAndStopsCopies) {
  TextureRegistrar registrar;
  FrameSource source(64, 64);
  const std::int64_t id = registrar.RegisterTexture(&source.texture);
  registrar.AddFrameListener(id, [] {});

  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (std::uint32_t frame = 1; !stop; ++frame) {
      source.Fill(frame);
      registrar.MarkTextureFrameAvailable(id);
    }
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return source.copies.load() > 10; }, 30000));

  int completions = 0;
  int copiesAtCompletion = -1;
  bool completedOnGui = false;
  registrar.UnregisterTexture(id, [&] {
    ++completions;
    copiesAtCompletion = source.copies.load();
    completedOnGui = CalledOnGuiThread();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 30000));
  {
    // The texture thread goes on with other textures' marks while frames of this one are
    // still being marked.
    Sentinel sentinel(registrar);
    sentinel.roundTrip();
    sentinel.roundTrip();
  }
  stop = true;
  worker.join();

  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(completedOnGui);
  EXPECT_EQ(source.copies.load(), copiesAtCompletion);  // the engine let go of the texture
  EXPECT_EQ(source.releases.load(), source.copies.load());
  EXPECT_FALSE(registrar.MarkTextureFrameAvailable(id));
  EXPECT_TRUE(registrar.LatestFrame(id).isNull());

  // Unregistering an id that is gone still completes, once.
  int late = 0;
  registrar.UnregisterTexture(id, [&] { ++late; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return late == 1; }, 30000));
}

TEST_F(TextureTest, UnusableFramesAreReleasedButNotShown) {
  TextureRegistrar registrar;
  std::vector<std::uint8_t> pixels(16, 0xff);
  PixelBuffer frame;
  std::atomic<int> releases{0};
  frame.release_context = &releases;
  frame.release_callback = [](void* context) { ++*static_cast<std::atomic<int>*>(context); };
  std::atomic<int> calls{0};
  PixelBufferTexture texture([&](std::size_t, std::size_t) -> const PixelBuffer* {
    ++calls;
    return &frame;
  });
  const std::int64_t id = registrar.RegisterTexture(&texture);
  registrar.AddFrameListener(id, [] {});

  const struct {
    const char* what;
    const std::uint8_t* buffer;
    std::size_t width;
    std::size_t height;
  } cases[] = {
      {"no pixels", nullptr, 2, 2},
      {"zero width", pixels.data(), 0, 2},
      {"too high", pixels.data(), 1, TextureRegistrar::kMaxFrameSide + 1},
  };
  int expected = 0;
  for (const auto& c : cases) {
    frame.buffer = c.buffer;
    frame.width = c.width;
    frame.height = c.height;
    ASSERT_TRUE(registrar.MarkTextureFrameAvailable(id));
    ++expected;
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases.load() == expected; }, 30000)) << c.what;
    EXPECT_TRUE(registrar.LatestFrame(id).isNull()) << c.what;
  }
  EXPECT_EQ(calls.load(), expected);
  EXPECT_EQ(registrar.RegisterTexture(nullptr), -1);
  registrar.UnregisterTexture(id);
}

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(TextureTest, ViewShowsTheLatestCopyScaledAndRepaintsOnlyAfterAMark) {
  TextureRegistrar registrar;
  FrameSource source(4, 2);
  const std::int64_t id = registrar.RegisterTexture(&source.texture);
  const std::uint32_t red = 0xff0000ff;    // RGBA bytes ff 00 00 ff
  const std::uint32_t green = 0xff00ff00;  // RGBA bytes 00 ff 00 ff

  engine::TextureView view(&registrar, id);
  PaintCounter counter;
  view.installEventFilter(&counter);
  view.resize(40, 20);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  source.Fill(red);
  registrar.MarkTextureFrameAvailable(id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !registrar.LatestFrame(id).isNull(); }, 30000));
  EXPECT_EQ(source.requestedWidth.load(), 40u);
  EXPECT_EQ(source.requestedHeight.load(), 20u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 30000));
  QImage shown = view.grab().toImage();
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(38, 18), QColor(255, 0, 0));

  // New pixels without a mark: nothing repaints and the old copy stays. Views are told in the
  // sentinel's tick at the latest, and the repaints they ask for are posted events.
  Sentinel sentinel(registrar);
  const auto settled = [&] {
    sentinel.roundTrip();
    QCoreApplication::sendPostedEvents();
    return counter.paints;
  };
  const int paints = settled();
  source.Fill(green);
  EXPECT_EQ(settled(), paints);
  EXPECT_EQ(view.grab().toImage().pixelColor(20, 10), QColor(255, 0, 0));

  const int afterGrab = counter.paints;
  registrar.MarkTextureFrameAvailable(id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > afterGrab; }, 30000));
  EXPECT_EQ(view.grab().toImage().pixelColor(20, 10), QColor(0, 255, 0));
  registrar.UnregisterTexture(id);
}

TEST_F(TextureTest, NothingIsCopiedWithoutAListenerAndAViewShownLaterGetsTheNextFrame) {
  TextureRegistrar registrar;
  FrameSource source(8, 4);
  const std::int64_t id = registrar.RegisterTexture(&source.texture);
  // Both ways an owner hands a frame over: a mark for the texture thread, a copy on its own.
  const struct {
    const char* how;
    std::function<void()> handOver;
  } ways[] = {
      {"marked", [&] { ASSERT_TRUE(registrar.MarkTextureFrameAvailable(id)); }},
      {"copied at once", [&] { std::thread([&] { registrar.CopyTextureFrame(id); }).join(); }},
  };

  Sentinel sentinel(registrar);
  source.Fill(1);
  for (const auto& way : ways) way.handOver();
  sentinel.roundTrip();
  EXPECT_EQ(source.copies.load(), 0) << "the owner's callback ran for a frame nobody paints";
  EXPECT_TRUE(registrar.LatestFrame(id).isNull());

  engine::TextureView view(&registrar, id);
  view.resize(16, 8);
  EXPECT_EQ(registrar.FrameListenerCount(id), 0u) << "a view not shown listens";
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(registrar.FrameListenerCount(id), 1u);
  std::uint32_t value = 1;
  for (const auto& way : ways) {
    source.Fill(++value);
    way.handOver();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return UniformValue(registrar.LatestFrame(id)) == value; }, 30000))
        << way.how;
  }
  EXPECT_EQ(source.copies.load(), 2);
  EXPECT_EQ(source.releases.load(), 2);

  // Hidden, it stops listening: frames are not copied again.
  view.hide();
  EXPECT_EQ(registrar.FrameListenerCount(id), 0u);
  source.Fill(++value);
  for (const auto& way : ways) way.handOver();
  sentinel.roundTrip();
  EXPECT_EQ(source.copies.load(), 2);
  EXPECT_EQ(UniformValue(registrar.LatestFrame(id)), value - 1);
  registrar.UnregisterTexture(id);
}

TEST_F(TextureTest, BgraFramesPaintWithTheirColoursAfterOneCopyIntoAnImageReusedInPlace) {
  TextureRegistrar registrar;
  // 4 × 2 pixels as a decoder delivers them (blue, green, red, alpha): left red, right blue.
  std::vector<std::uint8_t> pixels(4 * 2 * 4);
  const auto paint = [&](std::array<std::uint8_t, 4> left, std::array<std::uint8_t, 4> right) {
    for (std::size_t pixel = 0; pixel < 8; ++pixel) {
      const auto& bgra = (pixel % 4) < 2 ? left : right;
      std::memcpy(pixels.data() + pixel * 4, bgra.data(), 4);
    }
  };
  constexpr std::array<std::uint8_t, 4> kRed{0, 0, 255, 255};
  constexpr std::array<std::uint8_t, 4> kBlue{255, 0, 0, 255};
  constexpr std::array<std::uint8_t, 4> kGreen{0, 255, 0, 255};
  paint(kRed, kBlue);
  PixelBuffer frame{pixels.data(), 4, 2, nullptr, nullptr, engine::PixelFormat::kBGRA8888};
  PixelBufferTexture texture(
      [&](std::size_t, std::size_t) -> const PixelBuffer* { return &frame; });
  const std::int64_t id = registrar.RegisterTexture(&texture);
  const auto copy = [&] {
    bool copied = false;
    std::thread([&] { copied = registrar.CopyTextureFrame(id); }).join();
    return copied;
  };

  engine::TextureView view(&registrar, id);
  PaintCounter counter;
  view.installEventFilter(&counter);
  view.resize(40, 20);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const int paints = counter.paints;
  ASSERT_TRUE(copy());
  QImage first = registrar.LatestFrame(id);
  EXPECT_EQ(first.format(), QImage::Format_RGB32) << "an image that needs converting to paint";
  EXPECT_EQ(first.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(first.pixelColor(3, 1), QColor(0, 0, 255));
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > paints; }, 30000));
  const QImage shown = view.grab().toImage();
  EXPECT_EQ(shown.pixelColor(4, 10), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(35, 10), QColor(0, 0, 255));

  // While a view holds the image, the next frame goes into a new one and the held one stays.
  paint(kGreen, kGreen);
  ASSERT_TRUE(copy());
  QImage second = registrar.LatestFrame(id);
  EXPECT_NE(second.constBits(), first.constBits());
  EXPECT_EQ(first.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(second.pixelColor(0, 0), QColor(0, 255, 0));

  // Held by nobody, the image is overwritten in place: no new image per frame.
  const uchar* bits = second.constBits();
  first = QImage();
  second = QImage();
  paint(kBlue, kBlue);
  ASSERT_TRUE(copy());
  const QImage third = registrar.LatestFrame(id);
  EXPECT_EQ(third.constBits(), bits);
  EXPECT_EQ(third.pixelColor(3, 1), QColor(0, 0, 255));
  registrar.UnregisterTexture(id);
}

TEST_F(TextureTest, TheLatestCopyIsCopiedOutWithItsBytesAndSizeAndTheImageStaysTheEnginesAlone) {
  TextureRegistrar registrar;
  // 3 × 2 pixels as a decoder delivers them, every pixel's bytes its own.
  std::vector<std::uint8_t> pixels(3 * 2 * 4);
  const auto fill = [&](std::uint8_t first) {
    for (std::size_t byte = 0; byte < pixels.size(); ++byte) {
      pixels[byte] = static_cast<std::uint8_t>(first + byte);
    }
  };
  PixelBuffer frame{pixels.data(), 3, 2, nullptr, nullptr, engine::PixelFormat::kBGRA8888};
  PixelBufferTexture texture(
      [&](std::size_t, std::size_t) -> const PixelBuffer* { return &frame; });
  const std::int64_t id = registrar.RegisterTexture(&texture);
  registrar.AddFrameListener(id, [] {});
  const auto copy = [&] {
    bool copied = false;
    std::thread([&] { copied = registrar.CopyTextureFrame(id); }).join();
    return copied;
  };
  std::vector<std::uint8_t> out{0xee};
  std::size_t width = 0;
  std::size_t height = 0;
  engine::PixelFormat format = engine::PixelFormat::kRGBA8888;

  EXPECT_FALSE(registrar.CopyLatestFrame(id, out, width, height, format)) << "before any copy";
  EXPECT_EQ(out, std::vector<std::uint8_t>{0xee});

  fill(1);
  ASSERT_TRUE(copy());
  ASSERT_TRUE(registrar.CopyLatestFrame(id, out, width, height, format));
  EXPECT_EQ(out, pixels);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  EXPECT_EQ(format, engine::PixelFormat::kBGRA8888);

  // The caller holds nothing of the engine's image: the next frame overwrites it in place.
  const uchar* bits = registrar.LatestFrame(id).constBits();
  fill(100);
  ASSERT_TRUE(copy());
  EXPECT_EQ(registrar.LatestFrame(id).constBits(), bits);
  ASSERT_TRUE(registrar.CopyLatestFrame(id, out, width, height, format));
  EXPECT_EQ(out, pixels);

  bool gone = false;
  registrar.UnregisterTexture(id, [&] { gone = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return gone; }, 30000));
  EXPECT_FALSE(registrar.CopyLatestFrame(id, out, width, height, format)) << "once gone";
}

}  // namespace
