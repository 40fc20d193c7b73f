// injectPicture end to end: the host's chooser gives a file, the pod's journal shows what was
// sent, and nothing is left behind on disk.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <cstring>
#include <fstream>

#include "client_fixture.h"
#include "offscreen_app.h"
#include "scoped_env.h"

namespace {

// What the test's chooser answers, and what it was asked.
struct AskedRequest {
  // Held as copies, so the tests can inspect a request after the chooser call has returned,
  // whatever becomes of the caller's pointers.
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;
  // Starts at a value no list position has, so an entry that was never filled in differs from a
  // request that preselects filter 0.
  int selectedFilter = -1;
};

// A result of 1 picks path, 0 cancels, and a negative value fails with errorCode. Requests pile up
// in asked until the script is reset.
struct ChooserScript {
  int result = 0;  // cancel unless a test says otherwise
  std::string path;
  int errorCode = 0;
  std::vector<AskedRequest> asked;
};

// The chooser callback has no context parameter, so the script it reads is a single static shared
// by the tests of this process; each test must start from a reset one.
ChooserScript& chooser() {
  static ChooserScript script;
  return script;
}

}  // namespace

// The test's definition of the host's file chooser, which injectPicture reaches through its C
// name. It records the request before looking at the script, so cancelled and failed calls are
// counted too.
extern "C" int lumo_choose_picture_file(const LumoPictureFileRequest* request, char* path,
                                        std::size_t capacity, int* errorCode) {
  AskedRequest asked{request->title, {}, request->selectedFilter};
  for (int i = 0; i < request->filterCount; ++i) {
    asked.filters.emplace_back(request->filters[i].name, request->filters[i].pattern);
  }
  chooser().asked.push_back(std::move(asked));
  if (chooser().result == 1) {
    // The terminating zero needs room as well: a path of 10 characters takes a capacity of 11. One
    // that does not fit is answered as a cancel instead of being cut short.
    if (chooser().path.size() >= capacity) return 0;
    std::memcpy(path, chooser().path.c_str(), chooser().path.size() + 1);
  }
  // The caller's error code is written on failure alone; a pick or a cancel leaves it as it was.
  if (chooser().result < 0) *errorCode = chooser().errorCode;
  return chooser().result;
}

namespace client_test {
namespace {

// Gives lower-case hex, the form in which the tests compare it with the journal's md5 strings.
std::string md5Of(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

std::string md5Of(const std::vector<std::uint8_t>& bytes) {
  return md5Of(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size())));
}

// Digest of the file's bytes as they lie on disk, the expectation for a picture that is sent
// unchanged.
std::string fileMd5(const std::filesystem::path& file) {
  return md5Of(QByteArray::fromStdString(readFile(file)));
}

// Decodes the file and encodes it again in memory at Qt's default quality. The digest matches what
// the client sends only while the client encodes with the same quality; changing it there means
// changing it here.
std::string jpegMd5Of(const std::filesystem::path& file) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImage(QString::fromStdString(file.string())).save(&buffer, "JPEG"));
  return md5Of(jpeg);
}

// The NV12 of a 1920 × 1080 red picture turned and letterboxed: red in columns 437-841 of
// 1280 × 720, black elsewhere. Values from the conversion's formulas: black is Y 0, U and V
// 128; red (255, 0, 0) is Y trunc(0.299·255) = 76, U trunc(−0.14713·255 + 128) = 90 and
// V trunc(0.615·255 + 128) = 284, clamped to 255. The 2 × 2 blocks at column 436 hold two
// black and two red pixels: U (128 + 90 + 128 + 90) ÷ 4 = 109, V (128 + 284 + 128 + 284) ÷ 4
// = 206.
std::vector<std::uint8_t> letterboxedRedNv12() {
  // The turned picture is 405 columns wide, so it starts at (1280 − 405) ÷ 2 = 437, and kRight =
  // 437 + 405 = 842 is the first black column after it.
  constexpr int kWidth = 1280, kHeight = 720, kLeft = 437, kRight = 842;
  std::vector<std::uint8_t> nv12;
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x) nv12.push_back(x >= kLeft && x < kRight ? 76 : 0);
  }
  // Chroma has half the rows but the same 1280 bytes in each, as a U, V pair serves two columns.
  // Together that makes 921600 + 460800 = 1382400 bytes.
  for (int row = 0; row < kHeight / 2; ++row) {
    for (int x = 0; x < kWidth; x += 2) {
      // Only the left edge splits a block, into black 436 and red 437. The right edge falls on an
      // even column: block 840 holds 840 and 841, both red, and block 842 is fully black.
      if (x == 436) {
        nv12.insert(nv12.end(), {109, 206});
      } else if (x >= kLeft && x < kRight) {
        nv12.insert(nv12.end(), {90, 255});
      } else {
        nv12.insert(nv12.end(), {128, 128});
      }
    }
  }
  return nv12;
}

class PictureInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    // The script outlives each test, so it is cleared on both sides: an answer left by an earlier
    // test would otherwise be picked here.
    chooser() = {};
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(temporary);
  }
  void TearDown() override { chooser() = {}; }

  // Returns once the pod has reported the connection, so a picture injected next has a live
  // session. The client holds a pointer to the fixture's sink and must go first; a local in the
  // test body does. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  ClientPtr connectedClient(const char* code) {
    ClientPtr client = makeClient(code);
    client->setSink(&sink);
    client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", 288, 512,
                    128000, 8, 0);
    EXPECT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty()) << "never connected";
    return client;
  }
  // The format is passed explicitly and not taken from the name, which lets a test store PNG data
  // as photo.tif. A quality of −1 means Qt's default.
  std::filesystem::path writePicture(const std::string& name, const QImage& picture,
                                     const char* format, int quality = -1) {
    std::filesystem::path file = pictures / name;
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), format, quality));
    return file;
  }
  // The choice stays in force for later injectPicture calls until it is replaced or the script is
  // reset.
  void choose(const std::filesystem::path& file) {
    chooser().result = 1;
    chooser().path = file.string();
  }
  // What the client sent as pictures before a marker call (vendor op 11 or copyToRemote).
  std::vector<nlohmann::json> picturesSent(IUniBrixClient& client, bool vendor) {
    // On the vendor stack setAuxOptionA is journaled as op 11 and a picture as op 7. The marker is
    // matched by its op alone, and reading stops at the first one, so a second call for the same
    // stack in one test would not see pictures sent after the first.
    if (vendor) {
      client.setAuxOptionA(515151);
      return argsOf(entriesBefore(podsim, [](const Json& e) { return e["op"] == 11; }), 7);
    }
    client.copyToRemote("marker", 6);
    return argsOf(entriesBefore(podsim, [](const Json& e) { return e["op"] == "copyToRemote"; }),
                  "sendPicture");
  }
  // Nothing but the user's pictures in their folder, and nothing in the temporary folder.
  void expectNothingLeftBehind(std::size_t pictureCount) {
    // Counts the folder's direct entries, so an intermediate BMP, NV12 or JPEG file forgotten
    // beside the pictures raises the number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pictures), {}),
              static_cast<long>(pictureCount));
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
  }

  // Declaration order matters: both folders are derived from podsim.folder(), and TMPDIR is set
  // from temporary, so podsim must be constructed first. TMPDIR is thus in place before SetUp runs
  // and before a client exists.
  PodsimProcess podsim{testPods()};
  std::filesystem::path pictures = podsim.folder() / "pictures";
  std::filesystem::path temporary = podsim.folder() / "tmp";
  test_support::ScopedEnv tmpdir{"TMPDIR", QByteArray::fromStdString(temporary.string())};
  RecordingSink sink;
};

TEST_F(PictureInjectionTest, ALandscapePictureIsTurnedLetterboxedAndSentAsNv12ForLumoyun) {
  ClientPtr client = connectedClient("lumoyun");
  QImage red(1920, 1080, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  choose(writePicture("red.png", red, "PNG"));

  testing::internal::CaptureStdout();
  client->injectPicture();
  std::string out = testing::internal::GetCapturedStdout();
  // Searched for one by one, so other output between the lines is allowed. The sizes follow the
  // steps: the turn swaps 1920 × 1080, then 1080 · 720 ÷ 1920 = 405.
  for (const char* line : {"原图尺寸: 1920×1080\n", "旋转后尺寸: 1080×1920\n",
                           "缩放后尺寸: 405×720（目标1280×720）\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  auto sent = picturesSent(*client, true);
  ASSERT_EQ(sent.size(), 1u);
  // 1280 · 720 · 3 ÷ 2: both the length argument and the bytes that arrived must be one full NV12
  // frame.
  EXPECT_EQ(sent[0]["length"], 1382400);
  EXPECT_EQ(sent[0]["picture"]["length"], 1382400);
  EXPECT_EQ(sent[0]["picture"]["md5"], md5Of(letterboxedRedNv12()));

  ASSERT_EQ(chooser().asked.size(), 1u);
  const AskedRequest& asked = chooser().asked[0];
  EXPECT_EQ(asked.title, "");
  EXPECT_EQ(asked.filters,
            (std::vector<std::pair<std::string, std::string>>{
                {"图片文件 (*.BMP;*.JPG;*.PNG;*.GIF)", "*.BMP;*.JPG;*.JPEG;*.PNG;*.GIF"},
                {"所有文件 (*.*)", "*.*"}}));
  EXPECT_EQ(asked.selectedFilter, 0);
  expectNothingLeftBehind(1);
}

TEST_F(PictureInjectionTest, UnsupportedOrUndecodablePicturesSendNothingAndSayWhy) {
  ClientPtr client = connectedClient("lumoyun");
  QImage picture(64, 32, QImage::Format_RGB32);
  picture.fill(Qt::green);
  struct Case {
    std::filesystem::path file;
    std::string error;
  };
  auto garbage = pictures / "broken.png";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // client opens the file.
  std::ofstream(garbage) << "not a picture";
  // Each case fails at a different step: photo.tif holds valid PNG data but is refused for its
  // name, broken.png has a good name but cannot be decoded, and missing.png does not exist.
  for (const Case& c :
       {Case{writePicture("photo.tif", picture, "PNG"), "选择的文件不是支持的图片格式！\n"},
        Case{garbage, "无法加载图片: " + garbage.string() + "\n"},
        Case{pictures / "missing.png",
             "文件不存在: " + (pictures / "missing.png").string() + "\n"}}) {
    SCOPED_TRACE(c.file.string());
    choose(c.file);
    testing::internal::CaptureStderr();
    client->injectPicture();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
  }
  EXPECT_TRUE(picturesSent(*client, true).empty());
  // Two files, photo.tif and broken.png; missing.png was never written.
  expectNothingLeftBehind(2);
}

TEST_F(PictureInjectionTest, ACancelledOrFailedChooserSendsNothing) {
  for (const char* code : {"lumoyun", "baiduyun"}) {
    SCOPED_TRACE(code);
    ClientPtr client = connectedClient(code);
    // Back to result 0, a cancel, with an empty request list. Without this the second code would
    // start with the first one's failure and its two requests.
    chooser() = {};
    testing::internal::CaptureStderr();
    client->injectPicture();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    chooser().result = -1;
    chooser().errorCode = 12290;
    testing::internal::CaptureStderr();
    client->injectPicture();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "文件选择失败，错误码：12290\n");
    // One request for the cancel and one for the failure: the client does not ask again by itself.
    EXPECT_EQ(chooser().asked.size(), 2u);
    EXPECT_TRUE(picturesSent(*client, std::string(code) == "lumoyun").empty());
  }
}

TEST_F(PictureInjectionTest, OtherCodesSendJpegBytesAndLowerCaseJpegFilesUnchanged) {
  ClientPtr client = connectedClient("baiduyun");
  QImage gradient(96, 64, QImage::Format_RGB32);
  // The largest channel values are 190, 189 and 158, so nothing overflows, and the varied content
  // makes JPEG quality visible in the bytes.
  for (int y = 0; y < gradient.height(); ++y) {
    for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x * 2, y * 3, x + y));
  }
  auto png = writePicture("gradient.png", gradient, "PNG");
  // Finer than the default quality, so re-encoding shows in the bytes.
  auto jpeg = writePicture("photo.jpeg", gradient, "JPEG", 95);
  auto upperJpeg = writePicture("photo2.JPEG", gradient, "JPEG", 95);
  struct Case {
    std::filesystem::path file;
    std::string md5;
  };
  // The list order is the sending order, which the index comparison below relies on. Only the
  // exact extension .jpeg passes the file through; .JPEG is decoded and encoded again like the
  // PNG.
  std::vector<Case> cases = {
      {png, jpegMd5Of(png)}, {jpeg, fileMd5(jpeg)}, {upperJpeg, jpegMd5Of(upperJpeg)}};
  // Were both digests equal, the .JPEG case would pass whether or not the client re-encoded the
  // file.
  ASSERT_NE(cases[2].md5, fileMd5(upperJpeg)) << "re-encoding must be visible";
  for (const Case& c : cases) {
    choose(c.file);
    client->injectPicture();
  }
  auto sent = picturesSent(*client, false);
  ASSERT_EQ(sent.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].file.string());
    EXPECT_EQ(sent[i]["picture"]["md5"], cases[i].md5);
  }
  ASSERT_FALSE(chooser().asked.empty());
  EXPECT_EQ(chooser().asked[0].title, "请选择图片");
  EXPECT_EQ(chooser().asked[0].filters,
            (std::vector<std::pair<std::string, std::string>>{
                {".png", "*.png"}, {".jpeg", "*.jpeg"}, {".jpg", "*.jpg"}, {".bmp", "*.bmp"}}));
  expectNothingLeftBehind(3);
}

// "huaweiyun" clients use the vendor stack but the JPEG pipeline, which only the streaming
// player can send: the file is asked for the JPEG way and nothing goes out.
TEST_F(PictureInjectionTest, HuaweiyunTakesTheJpegPathAndSendsNothing) {
  ClientPtr client = connectedClient("huaweiyun");
  QImage red(1920, 1080, QImage::Format_RGB32);
  red.fill(Qt::red);
  choose(writePicture("red.png", red, "PNG"));
  testing::internal::CaptureStdout();
  client->injectPicture();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no NV12 steps
  ASSERT_EQ(chooser().asked.size(), 1u);
  EXPECT_EQ(chooser().asked[0].title, "请选择图片");
  // The client runs on the vendor stack, so the vendor marker is used, and a picture sent there
  // before it would be found as op 7.
  EXPECT_TRUE(picturesSent(*client, true).empty());
  expectNothingLeftBehind(1);
}

}  // namespace
}  // namespace client_test
