// The video canvas control: the letterbox fitting, its painting, and the control factory.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <vector>

#include "control/video_canvas.h"
#include "sessions_fixture.h"

namespace {

// The ratio is height divided by width, so 1280.0 / 720 is a portrait frame, and rectangles are
// left, top, right, bottom. In the portrait case the height of 1000 gives a width of 560, centred
// from (1000 − 560) ÷ 2 = 220 to 780.
TEST(FitAspectRect, FitsCentresAlignsAndSnapsToTheFullSize) {
  struct Case {
    const char* what;
    CanvasRect area;
    double ratio;
    CanvasRect fitted;
  };
  const std::vector<Case> cases = {
      // 562.5 rounds to 562 (half to even), aligned: round(140.5) × 4 = 560.
      {"portrait frame in a square", {0, 0, 1000, 1000}, 1280.0 / 720, {220, 0, 780, 1000}},
      {"landscape frame in a square", {0, 0, 1000, 1000}, 720.0 / 1280, {0, 220, 1000, 780}},
      // 1280 ÷ 720 × 600 = 1066.67 → 1068 aligned, within 16 of 1080: the full height.
      {"near fit takes the full size", {0, 0, 600, 1080}, 1280.0 / 720, {0, 0, 600, 1080}},
      {"wide areas are capped at 2160", {0, 0, 3000, 100000}, 1.0, {420, 48920, 2580, 51080}},
      {"offset area", {100, 50, 300, 450}, 2.0, {100, 50, 300, 450}},
      {"no ratio fills the area", {0, 0, 333, 200}, 0.0, {0, 0, 333, 200}},
      {"empty area", {10, 10, 10, 50}, 1.0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitAspectRect(c.area, c.ratio, VideoCanvas::kMaxWidth, VideoCanvas::kMaxHeight,
                            VideoCanvas::kAlignment),
              c.fitted)
        << c.what;
  }
}

TEST(VideoCanvas, PaintsTheFrameLetterboxedAndNothingWithoutOne) {
  VideoCanvas canvas;
  canvas.resize(1000, 1000);
  canvas.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  EXPECT_TRUE(canvas.UpdateDisplayRect(0, 0, true).empty());

  // Four bytes per pixel in the order blue, green, red, alpha.
  std::vector<std::uint8_t> frame(720 * 1280 * 4);
  for (std::size_t i = 0; i < frame.size(); i += 4) {
    frame[i] = 0;        // blue
    frame[i + 1] = 0;    // green
    frame[i + 2] = 255;  // red
    frame[i + 3] = 255;
  }
  canvas.SetFrame(frame.data(), 720, 1280);
  // The rectangle is awaited with the event loop running, so the test does not need SetFrame to
  // apply it at once.
  ASSERT_TRUE(sessions_test::WaitUntil([&] {
    return canvas.display_rect() == CanvasRect{220, 0, 780, 1000};
  }));
  const QImage painted = canvas.grab().toImage();
  EXPECT_EQ(painted.pixel(500, 500), qRgb(255, 0, 0));
  // x = 100 lies in the left bar, outside 220 to 780.
  EXPECT_NE(painted.pixel(100, 500), qRgb(255, 0, 0));

  // A resize fits the frame again.
  canvas.resize(2000, 1000);
  // The height still allows a width of 560, now from (2000 − 560) ÷ 2 = 720 to 1280. Resizing a
  // visible widget delivers its resize event at once, so nothing is awaited.
  EXPECT_EQ(canvas.display_rect(), (CanvasRect{720, 0, 1280, 1000}));
}

TEST(ControlFactory, MakesAVideoCanvasForItsExactNameOnly) {
  EXPECT_NE(dynamic_cast<VideoCanvas*>(CreateControl("VideoCanvas").get()), nullptr);
  for (const char* other : {"videocanvas", "VideoCanvas ", "Video", ""}) {
    EXPECT_EQ(CreateControl(other), nullptr) << other;
  }
}

}  // namespace
