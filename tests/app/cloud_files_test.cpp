// The cloud disk's file work: hashing, the one-entry tar, extensions, and the APK reader over a
// stand-in of the packaging tool run as a real process.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include "commons/utils/file_utils.h"
#include "commons/utils/varno_parser_apk_info/aapt_util.h"
#include "commons/utils/varno_parser_apk_info/disable_logger.h"
#include "commons/utils/varno_parser_apk_info/parser_apk_info_aapt.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "scoped_env.h"
#include "temp_app_dir.h"

namespace {

using namespace std::chrono_literals;

// Every message the reader hands its logger.
class RecordingLogger : public Logger {
 public:
  void log(const QString& message) override { messages << message; }
  QStringList messages;
};

struct TarEntry {
  std::string path;
  std::string content;
  bool regular = false;
};

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<TarEntry> readTar(const QString& path) {
  std::vector<TarEntry> entries;
  struct archive* reader = archive_read_new();
  archive_read_support_format_tar(reader);
  EXPECT_EQ(archive_read_open_filename(reader, path.toLocal8Bit().constData(), 4096), ARCHIVE_OK);
  struct archive_entry* entry = nullptr;
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    TarEntry read{archive_entry_pathname(entry), {}, archive_entry_filetype(entry) == AE_IFREG};
    char buffer[4096];
    la_ssize_t got = 0;
    while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
      read.content.append(buffer, size_t(got));
    }
    entries.push_back(read);
  }
  archive_read_free(reader);
  return entries;
}

class CloudFiles : public testing::Test {
 protected:
  void SetUp() override { test_support::offscreenApplication(); }

  // A stand-in "aapt2" at `relative` that prints `version` to the error output (or the standard
  // output) with `exitCode`, and `badging.txt` beside it for "dump badging".
  QString tool(const QString& relative, bool versionOnStdout = false, int exitCode = 0) const {
    const QByteArray script =
        "#!/bin/sh\nPATH=/usr/bin:/bin\nif [ \"$1\" = version ]; then\n"
        "  echo 'Android Asset Packaging Tool (aapt) 2.19-test'" +
        QByteArray(versionOnStdout ? "" : " >&2") + "\n  exit " + QByteArray::number(exitCode) +
        "\nfi\nif [ \"$1\" = dump ] && [ \"$2\" = badging ]; then\n"
        "  cat \"$(dirname \"$0\")/badging.txt\"; echo 'W: noise' >&2; exit 1\nfi\nexit 2\n";
    const QString path = app.write(relative, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  test_support::TempAppDir app;
  test_support::ScopedEnv path{"PATH", app.path().toUtf8() + "/bin"};
};

TEST_F(CloudFiles, BothHashesGiveTheLowerCaseMd5AndAMissingFileSaysWhere) {
  const QString path = app.write("data.bin", QByteArray(200000, '\x7f') + "tail");
  const QString expected = QString::fromLatin1(
      QCryptographicHash::hash(QByteArray(200000, '\x7f') + "tail", QCryptographicHash::Md5)
          .toHex());
  EXPECT_EQ(file_utils::computeMd5(path), expected);
  EXPECT_EQ(file_utils::computeStreamedMd5(path), expected);
  EXPECT_EQ(file_utils::computeMd5(app.write("empty", {})), "d41d8cd98f00b204e9800998ecf8427e");

  const QString missing = app.file("nowhere.txt");
  try {
    file_utils::computeMd5(missing);
    FAIL() << "a missing file hashed";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(QString::fromUtf8(error.what()), "File does not exist at path: " + missing);
  }
  EXPECT_THROW(file_utils::computeStreamedMd5(missing), std::runtime_error);
}

// A hash run on a thread of its own, so that one that waits or reads for ever does not hold the
// case, with the witness of what it read: the bytes the hashing thread's reads returned while it
// hashed, as the kernel counts them for that thread ("rchar" of its io figures). The thread stays
// until the object goes, so its figures can be read after the hash ended.
class HashOnItsOwnThread {
 public:
  HashOnItsOwnThread(QString (*hash)(const QString&), const QString& path)
      : _state(std::make_shared<State>()) {
    std::thread([hash, path, state = _state] {
      std::unique_lock lock(state->mutex);
      state->thread = ::gettid();
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->go; });
      lock.unlock();
      std::string text;
      try {
        text = hash(path).toStdString();
      } catch (const std::exception& error) {
        text = error.what();
      }
      lock.lock();
      state->text = text;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->release; });
    }).detach();
    std::unique_lock lock(_state->mutex);
    // Only bounds a hang.
    _state->changed.wait_for(lock, 60s, [&] { return _state->thread > 0; });
    _readBefore = bytesReadBy(_state->thread);
    _state->go = true;
    _state->changed.notify_all();
  }
  ~HashOnItsOwnThread() {
    std::lock_guard lock(_state->mutex);
    _state->release = true;
    _state->changed.notify_all();
  }
  HashOnItsOwnThread(const HashOnItsOwnThread&) = delete;
  HashOnItsOwnThread& operator=(const HashOnItsOwnThread&) = delete;

  // The digest or the error's text once the hash ended; none when it had not when the bound
  // (which only bounds a hang) passed.
  std::optional<std::string> outcome() {
    std::unique_lock lock(_state->mutex);
    _state->changed.wait_for(lock, 60s, [&] { return _state->text.has_value(); });
    return _state->text;
  }
  // What the hashing thread's reads returned since it began to hash, up to now.
  long long bytesRead() const {
    std::lock_guard lock(_state->mutex);
    return bytesReadBy(_state->thread) - _readBefore;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    pid_t thread = 0;
    bool go = false;
    bool release = false;
    std::optional<std::string> text;
  };

  // The bytes the thread's reads returned so far; -1 when its figures cannot be read.
  static long long bytesReadBy(pid_t thread) {
    std::ifstream io("/proc/self/task/" + std::to_string(thread) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") return value;
    }
    return -1;
  }

  std::shared_ptr<State> _state;
  long long _readBefore = -1;
};

// A pipe or a device is refused from what it is, before anything of it is read and without
// waiting for a writer: the witnesses are the hashing thread's reads (none) and the pipe itself.
TEST_F(CloudFiles, BothHashesRefuseANamedPipeOrADeviceWithoutWaitingOrReadingIt) {
  const QString waiting = app.file("waiting");
  const QString holding = app.file("holding");
  for (const QString& pipe : {waiting, holding}) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  }
  // The second pipe has a writer and holds bytes that a read would take.
  const int held = ::open(QFile::encodeName(holding).constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  const std::string heldBytes = "bytes nobody should read";
  ASSERT_EQ(::write(held, heldBytes.data(), heldBytes.size()), ssize_t(heldBytes.size()));
  const struct {
    const char* what;
    QString path;
  } paths[] = {{"a named pipe nobody ever opened to write", waiting},
               {"a named pipe holding bytes", holding},
               {"a device without end", "/dev/zero"}};
  for (const auto& c : paths) {
    for (const auto hash : {&file_utils::computeMd5, &file_utils::computeStreamedMd5}) {
      SCOPED_TRACE(c.what);
      HashOnItsOwnThread hashing(hash, c.path);
      // Taken before any writer opens the first pipe: a hash that waited for one never ends.
      const std::optional<std::string> outcome = hashing.outcome();
      const long long read = hashing.bytesRead();
      // A hash still waiting for a writer is let go, so that it leaves no thread behind.
      const int writer = ::open(QFile::encodeName(waiting).constData(), O_RDWR | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      EXPECT_EQ(outcome, "Cannot read the file at path: " + c.path.toStdString());
      EXPECT_EQ(read, 0) << "the hash read from it";
    }
  }
  std::string left(heldBytes.size() + 1, '\0');
  const ssize_t got = ::read(held, left.data(), left.size());
  ::close(held);
  EXPECT_EQ(left.substr(0, std::max<ssize_t>(got, 0)), heldBytes) << "the pipe's bytes were read";
}

TEST_F(CloudFiles, TheTarHoldsExactlyTheFileUnderItsPhonePathInANewPrivateFile) {
  const QByteArray content = QByteArray(70000, 'a') + "end";
  const QString source = app.write("photo.JPG", content);
  const QString tar = app.file("out.tar");

  const std::int64_t size = file_utils::compressSingleFileToTar(
      source, tar, "data/media/0/DCIM/0123456789abcdef0123456789abcdef.jpg");

  EXPECT_EQ(size, QFileInfo(tar).size());
  EXPECT_EQ(size % 512, 0);
  struct stat status {};
  ASSERT_EQ(::lstat(QFile::encodeName(tar).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::vector<TarEntry> entries = readTar(tar);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "data/media/0/DCIM/0123456789abcdef0123456789abcdef.jpg");
  EXPECT_TRUE(entries[0].regular);
  EXPECT_EQ(entries[0].content, content.toStdString());

  EXPECT_THROW(file_utils::compressSingleFileToTar(app.file("missing"), app.file("m.tar"), "x"),
               std::runtime_error);
  EXPECT_FALSE(QFileInfo::exists(app.file("m.tar"))) << "a failed archive stays behind";
  EXPECT_THROW(file_utils::compressSingleFileToTar(source, app.file("no/such/dir/a.tar"), "x"),
               std::runtime_error);
}

// A file or a link already at the tar's path is never replaced nor followed.
TEST_F(CloudFiles, TheTarNeverReplacesNorFollowsWhatIsAlreadyThere) {
  const QString source = app.write("notes.txt", "notes");
  const QString victim = app.write("victim.txt", "the victim's own bytes");
  const QString older = app.write("older.tar", "an older archive");
  const QString link = app.file("planted.tar");
  ASSERT_TRUE(QFile::link(victim, link));
  for (const QString& tar : {older, link}) {
    EXPECT_THROW(file_utils::compressSingleFileToTar(source, tar, "x"), std::runtime_error)
        << tar.toStdString();
  }
  EXPECT_EQ(readAll(older), "an older archive");
  EXPECT_EQ(readAll(victim), "the victim's own bytes");
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
}

// Peak resident memory since the last reset, in bytes (the kernel's VmHWM).
std::int64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

// Starts a new peak at the present resident memory.
bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear.flush());
}

// A large file goes through the archive in pieces: packing 1 GiB (a sparse file, the archive
// written to /dev/null) raises the process's peak memory by far less than the file's size.
TEST_F(CloudFiles, PackingALargeFileKeepsMemoryFlat) {
  constexpr std::int64_t kSize = std::int64_t(1) << 30;
  constexpr std::int64_t kBound = std::int64_t(64) << 20;
  const QString source = app.file("large.bin");
  {
    QFile sparse(source);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(kSize));
  }
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(sink, 0);
  ASSERT_TRUE(resetPeakResident());
  const std::int64_t before = peakResidentBytes();
  const std::int64_t size =
      file_utils::writeSingleFileTar(source, sink, "data/media/0/Download/large.bin");
  const std::int64_t growth = peakResidentBytes() - before;
  ::close(sink);
  ASSERT_GT(before, 0);
  EXPECT_LT(growth, kBound) << "peak memory grew by " << (growth >> 20) << " MiB";
  EXPECT_GE(size, kSize + 1024);  // the header, the content and the end blocks
  EXPECT_EQ(size % 512, 0);
}

TEST_F(CloudFiles, ExtensionsAreLowerCaseAfterTheLastDot) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {{"Photo.JPG", ".jpg"},     {"app.v2.APK", ".apk"}, {"README", ".readme"},
               {"archive.tar.gz", ".gz"}, {".hidden", ".hidden"}, {"trailing.", "."}};
  for (const auto& c : cases) EXPECT_EQ(file_utils::fileExtension(c.name), c.extension) << c.name;
}

TEST_F(CloudFiles, DeletingIgnoresAMissingFile) {
  const QString path = app.write("temp.tar", "x");
  file_utils::deleteFile(path);
  EXPECT_FALSE(QFile::exists(path));
  file_utils::deleteFile(path);  // nothing to delete: no error
}

TEST_F(CloudFiles, TheBadgingDumpGivesNameAndVersionsOfTheLastPackageLine) {
  const struct {
    const char* name;
    const char* output;
    ApkInfo expected;
  } cases[] = {
      {"typical",
       "package: name='com.example.app' versionCode='120' versionName='1.2.0' "
       "platformBuildVersionName='13'\r\nsdkVersion:'21'\napplication-label:'Example'\n",
       {"com.example.app", "120", "1.2.0"}},
      {"no version name", "package: name='a.b' versionCode='7'\n", {"a.b", "7", std::nullopt}},
      {"no white space before the first attribute",
       "package:name='x' versionCode='3'",
       {std::nullopt, "3", std::nullopt}},
      {"a value holding a colon is cut there",
       "package: name='a' versionName='1:2'",
       {"a", std::nullopt, std::nullopt}},
      {"a later package line replaces all",
       "package: name='a' versionCode='1' versionName='x'\n"
       "package: name='b'\n",
       {"b", std::nullopt, std::nullopt}},
      {"nothing usable", "ERROR: dump failed because no AndroidManifest.xml found\nnoise", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParserApkInfoAapt parser(std::make_shared<DisableLogger>());
    EXPECT_EQ(parser.parseString(QString::fromUtf8(c.output)), c.expected);
  }

  auto logger = std::make_shared<RecordingLogger>();
  ParserApkInfoAapt parser(logger);
  parser.parseString("package: name='a'\nno colon here");
  EXPECT_EQ(logger->messages, (QStringList{"row >> package: name='a'", "row >> no colon here",
                                           "error row >> no colon here"}));
}

TEST_F(CloudFiles, TheToolIsUsableOnlyWhenItsVersionTextGoesToTheErrorOutput) {
  const QString folder = app.path() + "/";
  EXPECT_EQ(test_support::runTask(AaptUtil::getAaptApp(folder)), std::nullopt);

  const struct {
    const char* name;
    bool versionOnStdout;
    int exitCode;
    bool usable;
  } cases[] = {{"version on the error output", false, 0, true},
               {"version on the standard output", true, 0, false},
               {"failing version", false, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = tool("aapt2", c.versionOnStdout, c.exitCode);
    EXPECT_EQ(test_support::runTask(AaptUtil::getAaptApp(folder)),
              c.usable ? std::optional<QString>(path) : std::nullopt);
  }

  // A file that cannot run counts as missing; a usable tool on PATH is found too.
  const QString broken = app.write("aapt2", "not a program");
  QFile::setPermissions(broken, QFile::ReadOwner);
  EXPECT_EQ(test_support::runTask(AaptUtil::getAaptApp(folder)), std::nullopt);
  QFile::remove(broken);
  const QString onPath = tool("bin/aapt2");
  EXPECT_EQ(test_support::runTask(AaptUtil::getAaptApp(folder)), onPath);
}

TEST_F(CloudFiles, AnApkIsReadWithTheKeptToolOnly) {
  ParserApkInfoAapt parser(std::make_shared<DisableLogger>());
  try {
    test_support::runTask(parser.parseFile(app.file("a.apk")));
    FAIL() << "parsed without a tool";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "aapt not found");
  }
  EXPECT_FALSE(test_support::runTask(parser.aaptInit(app.file("absent"))));
  EXPECT_FALSE(test_support::runTask(parser.aaptInit(QString())));
  EXPECT_EQ(parser.aaptPath(), std::nullopt);

  const QString path = tool("tools/aapt2");
  app.write("tools/badging.txt",
            "package: name='com.example.game' versionCode='42' "
            "versionName='4.2'\nlaunchable-activity: name='Main'\n");
  EXPECT_TRUE(test_support::runTask(parser.aaptInit(path)));
  // The exit code and the error output of the dump do not matter.
  EXPECT_EQ(test_support::runTask(parser.parseFile(app.file("game.apk"))),
            (ApkInfo{"com.example.game", "42", "4.2"}));
}

}  // namespace
