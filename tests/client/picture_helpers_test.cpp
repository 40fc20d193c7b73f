// The steps of picture injection on pictures made by the test.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <filesystem>
#include <fstream>

#include "nv12.h"
#include "picture_injection.h"
#include "picture_transform.h"

namespace lumo_client {
namespace {

// Checks the helpers that turn a user's picture into the bytes that are sent, each on small inputs
// with results worked out by hand. The tests cover the stages separately: recognising a file by
// name, naming the intermediate files, turning, letterboxing into 1280 × 720, and converting BGRA
// to NV12 or re-encoding in another format. Each test gets its own temporary folder from the
// fixture, so files written by one are not seen by another. Failure cases also compare the message
// on stderr in full, so an extra or changed line fails the test.
class PictureHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string; the
    // finished name is copied to folder afterwards, once the assertion has passed.
    std::string pattern = (std::filesystem::temp_directory_path() / "pictures-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

TEST_F(PictureHelpersTest, TheRotationIsAQuarterTurnAnticlockwiseOnOpaqueBlack) {
  QImage picture(4, 2, QImage::Format_ARGB32);
  // Each pixel gets its own colour, so a mirrored or clockwise turn cannot pass: (3, 0) with red
  // 180 must land at (0, 0), and (0, 1) at (1, 3).
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgba(x * 60, y * 100, 7, 255));
  }
  picture.setPixel(3, 1, qRgba(255, 255, 255, 0));  // transparent: black after the turn
  QImage rotated = rotatePictureLeft(picture);
  ASSERT_EQ(rotated.width(), 2);
  ASSERT_EQ(rotated.height(), 4);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The right edge comes to the top: (x, y) goes to (y, width − 1 − x).
      QRgb expected = x == 3 && y == 1 ? qRgba(0, 0, 0, 255) : picture.pixel(x, y);
      EXPECT_EQ(rotated.pixel(y, 3 - x), expected) << x << "," << y;
    }
  }
}

TEST_F(PictureHelpersTest, TheLetterboxFillsTheHeightUnlessThePictureIsWiderThan16To9) {
  struct Case {
    int width, height;
    LetterboxRect box;
  };
  // Sizes and offsets are truncated. 1080 × 1920 gives a width of 720 · 1080 ÷ 1920 = 405 and x =
  // 875 ÷ 2 = 437. 1281 × 720 is just wider than 16:9, so its height is 1280 · 720 ÷ 1281 = 719,
  // and y = 1 ÷ 2 = 0 leaves the spare row at the bottom.
  for (const Case& c :
       {Case{1080, 1920, {437, 0, 405, 720}}, Case{1280, 720, {0, 0, 1280, 720}},  // exactly 16:9
        Case{3840, 2160, {0, 0, 1280, 720}}, Case{2000, 500, {0, 200, 1280, 320}},
        Case{1, 1, {280, 0, 720, 720}}, Case{1281, 720, {0, 0, 1280, 719}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    LetterboxRect box = letterboxIn1280x720(c.width, c.height);
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.width, c.box.width);
    EXPECT_EQ(box.height, c.box.height);
  }
}

TEST_F(PictureHelpersTest, TheFittedPictureSitsBetweenBlackBars) {
  QImage portrait(1080, 1920, QImage::Format_RGB32);
  portrait.fill(QColor(0, 0, 255));
  QImage frame = fitPictureInto1280x720(portrait);
  ASSERT_EQ(frame.size(), QSize(1280, 720));
  // The picture covers columns 437 to 437 + 405 − 1 = 841. Both sides of each edge are probed in
  // the first, middle and last row, which also shows that no bar lies above or below.
  for (int y : {0, 360, 719}) {
    EXPECT_EQ(frame.pixel(436, y), qRgba(0, 0, 0, 255));
    EXPECT_EQ(frame.pixel(437, y), qRgba(0, 0, 255, 255));
    EXPECT_EQ(frame.pixel(841, y), qRgba(0, 0, 255, 255));
    EXPECT_EQ(frame.pixel(842, y), qRgba(0, 0, 0, 255));
  }
  // Too flat to keep a row: the scaling fails.
  QImage flat(10000, 1, QImage::Format_RGB32);
  flat.fill(Qt::white);
  testing::internal::CaptureStderr();
  // 1280 · 1 ÷ 10000 truncates to a height of 0, and the caller learns of it through a null image.
  EXPECT_TRUE(fitPictureInto1280x720(flat).isNull());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "缩放失败\n");
}

// One 2 × 2 block of BGRA pixels.
std::vector<std::uint8_t> block(std::array<QRgb, 4> colours) {
  std::vector<std::uint8_t> pixels;
  for (QRgb c : colours) {
    // Bytes go in as blue, green, red, alpha; the four pixels are in the order top left, top
    // right, bottom left, bottom right.
    pixels.insert(pixels.end(),
                  {static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                   static_cast<std::uint8_t>(qRed(c)), 255});
  }
  return pixels;
}

TEST_F(PictureHelpersTest, Nv12TakesYPerPixelAndClampedMeanChromaPerBlock) {
  const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0),
             blue = qRgb(0, 0, 255);
  struct Case {
    const char* name;
    std::array<QRgb, 4> pixels;
    // Four Y bytes in pixel order, then one U and one V shared by the block. For half red, V is
    // (128 + 284) ÷ 2 = 206; clamping red's 284 to 255 before averaging would give 191.
    std::vector<std::uint8_t> nv12;
  };
  // Y = trunc(0.587 G + 0.299 R + 0.114 B); U and V from the block's mean. Red's V (284) and
  // green's (−3) are clamped, not wrapped to 28 and 253.
  for (const Case& c : {Case{"black", {black, black, black, black}, {0, 0, 0, 0, 128, 128}},
                        Case{"red", {red, red, red, red}, {76, 76, 76, 76, 90, 255}},
                        Case{"green", {green, green, green, green}, {149, 149, 149, 149, 54, 0}},
                        Case{"blue", {blue, blue, blue, blue}, {29, 29, 29, 29, 239, 102}},
                        Case{"half red", {black, red, black, red}, {0, 76, 0, 76, 109, 206}}}) {
    SCOPED_TRACE(c.name);
    auto pixels = block(c.pixels);
    // The filler 0xEE occurs in none of the expected results, so a byte the conversion leaves
    // unwritten shows up as a mismatch.
    std::vector<std::uint8_t> nv12(nv12Size(2, 2), 0xEE);
    bgraToNv12(pixels.data(), 2, 2, nv12.data());
    EXPECT_EQ(nv12, c.nv12);
  }
}

TEST_F(PictureHelpersTest, Nv12FilesHoldTheYPlaneAndHalfAsManyChromaRows) {
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(Qt::black);
  ASSERT_TRUE(frame.save(QString::fromStdString(path("frame.bmp")), "BMP"));
  ASSERT_TRUE(convertBmpToNv12File(path("frame.bmp"), path("frame.yuv")));
  EXPECT_EQ(std::filesystem::file_size(path("frame.yuv")), 1280u * 720u * 3u / 2u);

  QImage odd(4, 3, QImage::Format_RGB32);  // an odd row count leaves its last row out
  odd.fill(Qt::black);
  ASSERT_TRUE(odd.save(QString::fromStdString(path("odd.bmp")), "BMP"));
  ASSERT_TRUE(convertBmpToNv12File(path("odd.bmp"), path("odd.yuv")));
  EXPECT_EQ(std::filesystem::file_size(path("odd.yuv")), 4u * 3u + 4u);

  QImage narrow(3, 2, QImage::Format_RGB32);
  narrow.fill(Qt::black);
  ASSERT_TRUE(narrow.save(QString::fromStdString(path("narrow.bmp")), "BMP"));
  // Each U, V pair spans two columns, so an odd width is refused. The refusal must come before the
  // output is opened, or an empty narrow.yuv would remain.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(convertBmpToNv12File(path("narrow.bmp"), path("narrow.yuv")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "图片宽度必须是偶数\n");
  EXPECT_FALSE(std::filesystem::exists(path("narrow.yuv")));

  // The input is the good frame from above, so the absent folder alone makes this fail; the
  // converter does not create it.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(convertBmpToNv12File(path("frame.bmp"), path("missing/frame.yuv")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "无法创建输出文件: " + path("missing/frame.yuv") + "\n");
}

TEST_F(PictureHelpersTest, SupportedPicturesAreKnownByTheirExtensionInAnyCase) {
  struct Case {
    const char* path;
    bool supported;
  };
  // Just the names matter here, as none of these files is created. The part after the file name's
  // last dot decides: a.png.txt counts as txt, and the dot in /pics.d belongs to a folder.
  for (const Case& c :
       {Case{"a.png", true}, Case{"a.PNG", true}, Case{"a.Jpeg", true}, Case{"/x/a.jpg", true},
        Case{"a.gif", true}, Case{"a.bmp", true}, Case{"a.tif", false}, Case{"a.png.txt", false},
        Case{"noext", false}, Case{"/pics.d/noext", false}, Case{"a.", false}}) {
    EXPECT_EQ(isSupportedPictureFile(c.path), c.supported) << c.path;
  }
}

TEST_F(PictureHelpersTest, InjectionFilesAreNamedAfterThePictureInsideTheWorkFolder) {
  struct Case {
    const char* picture;
    const char* bmp;
    const char* nv12;
  };
  // Only the last extension is dropped, so my.photo.png keeps "my.photo", and a dot in the folder
  // name does not cut anything off.
  for (const Case& c :
       {Case{"/pics/my.photo.png", "/work/my.photo_argb.bmp", "/work/my.photo_nv12.yuv"},
        Case{"/pics.d/noext", "/work/noext_argb.bmp", "/work/noext_nv12.yuv"}}) {
    InjectionFiles files = injectionFilesFor(c.picture, "/work");
    EXPECT_EQ(files.argbBmp, c.bmp);
    EXPECT_EQ(files.nv12, c.nv12);
  }
}

TEST_F(PictureHelpersTest, PicturesAreReEncodedInTheTargetsFormat) {
  QImage picture(32, 16, QImage::Format_RGB32);
  picture.fill(Qt::cyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(path("in.png")), "PNG"));
  ASSERT_TRUE(convertPictureFile(path("in.png"), path("tmp.jpeg")));
  std::ifstream in(path("tmp.jpeg"), std::ios::binary);
  // Zeroed so that a missing or too short file fails the comparisons below. A JPEG begins with FF
  // D8 FF, whereas a PNG merely copied under the new name would begin with 89.
  unsigned char magic[3] = {};
  in.read(reinterpret_cast<char*>(magic), 3);
  EXPECT_EQ(magic[0], 0xFF);
  EXPECT_EQ(magic[1], 0xD8);
  EXPECT_EQ(magic[2], 0xFF);
  EXPECT_FALSE(convertPictureFile(path("absent.png"), path("out.jpeg")));
}

}  // namespace
}  // namespace lumo_client
