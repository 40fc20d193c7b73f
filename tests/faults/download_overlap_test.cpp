// Clipboard files downloaded against servers that misbehave: the same file asked for twice while
// its answer is held part-way, by a server that would answer a second request with other bytes;
// files longer than the download's bound, with their length announced or not; and a file whose
// name a folder holds. The second
// request joins the download that runs: one request, one part, one file whole with the bytes of
// the download the user is told of, no failure told, and an edit the user makes once told the
// file is saved stays. An oversized file leaves nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "commons/download/file_download.h"
#include "commons/executable_folder.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "figures.h"
#include "held_answer_server.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "screen/device/clipboard/clipboard_dialog.h"
#include "temp_app_dir.h"
#include "toast_window.h"

namespace {

using namespace std::chrono_literals;

std::string fileBytes(char seed, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of all files in the folder, hidden ones too.
qint64 bytesIn(const QString& folder) {
  qint64 total = 0;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    total += file.size();
  }
  return total;
}

// How many bytes of `saved` are not those of `served` (a missing or extra byte counts).
long long differingBytes(const QByteArray& saved, const std::string& served) {
  const qsizetype common = std::min<qsizetype>(saved.size(), qsizetype(served.size()));
  long long differing = std::abs(saved.size() - qsizetype(served.size()));
  for (qsizetype i = 0; i < common; ++i) {
    if (saved[i] != served[static_cast<std::size_t>(i)]) ++differing;
  }
  return differing;
}

bool ends(DownloadStatus status) {
  return status == DownloadStatus::complete || status == DownloadStatus::notFound ||
         status == DownloadStatus::failed;
}

// The end of the download the dialog started last, as it reports it: at once when it has
// already ended (it may end as it starts), else when it does; with what its file held at the
// moment it was reported saved.
class DownloadEnd {
 public:
  explicit DownloadEnd(FileDownload* download) {
    if (download == nullptr) return;
    if (ends(download->status())) {
      _end = download->status();
      return;
    }
    const QString path = download->targetPath();
    QObject::connect(download, &FileDownload::statusChanged, download,
                     [this, path](DownloadStatus s) {
                       if (!ends(s)) return;
                       _end = s;
                       if (s == DownloadStatus::complete) _savedAtEnd = readAll(path);
                     });
  }
  DownloadEnd(const DownloadEnd&) = delete;
  DownloadEnd& operator=(const DownloadEnd&) = delete;

  std::optional<DownloadStatus> get() const { return _end; }
  const QByteArray& savedAtEnd() const { return _savedAtEnd; }
  bool wait() const {
    return QTest::qWaitFor([this] { return _end.has_value(); }, 60000);
  }

 private:
  std::optional<DownloadStatus> _end;
  QByteArray _savedAtEnd;
};

// Every toast shown while it lives, in order.
class ShownToasts : public QObject {
 public:
  ShownToasts() { QCoreApplication::instance()->installEventFilter(this); }
  ~ShownToasts() override { QCoreApplication::instance()->removeEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* toast = qobject_cast<VarnoToastWidget*>(watched);
    if (event->type() != QEvent::Show || toast == nullptr) return false;
    // A later toast may get the address of one that is gone: those are held weakly.
    if (std::none_of(_seen.begin(), _seen.end(), [toast](const auto& s) { return s == toast; })) {
      _seen.push_back(toast);
      texts << toast->message();
    }
    return false;
  }

 private:
  std::vector<QPointer<VarnoToastWidget>> _seen;
};

class ClipboardDownloads : public testing::Test {
 protected:
  void SetUp() override { options = ClipboardDialog::downloadOptions(); }
  void TearDown() override { ClipboardDialog::downloadOptions() = options; }

  QString shownToast() const { return window.shownToast(); }

  // The server's address of the file.
  static QString urlOf(const fault_test::HeldAnswerServer& server) {
    return QString::fromStdString(server.baseUrl()) + "/clip/notes.txt";
  }

  // The dialog is asked for the file twice: the second time once the first download has written
  // kHold bytes, where the server holds its answer. `first` and `second` follow the download the
  // dialog holds after each press.
  void askTwice(ClipboardDialog& dialog, const fault_test::HeldAnswerServer& server,
                std::unique_ptr<DownloadEnd>& first, std::unique_ptr<DownloadEnd>& second) {
    test_support::runTask(dialog._downloadFile(urlOf(server), "notes.txt"));
    first = std::make_unique<DownloadEnd>(dialog.currentDownload());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytesIn(folder) >= qint64(kHold); }, 60000))
        << "the first download wrote nothing";
    test_support::runTask(dialog._downloadFile(urlOf(server), "notes.txt"));
    second = std::make_unique<DownloadEnd>(dialog.currentDownload());
  }

  // Where the server holds each answer, and the first answer's bytes.
  static constexpr std::size_t kHold = 64 << 10;
  const std::string firstBytes = fileBytes('a', 256 << 10);

  test_support::TempAppDir appFolder;
  fault_test::ToastWindow window;
  FileDownload::Options options;
  const QString folder = executableFolder() + "downloads";
  // Made once the application folder is set.
  const QString savedToast = "已下载到[" + executableFolder() + "downloads\\notes.txt]";
  // The toast of a download saved beside the file of its name.
  const QString besideToast = "已下载到[" + executableFolder() + "downloads\\notes (1).txt]";
};

// The part files in the folder.
QStringList partsIn(const QString& folder) {
  return QDir(folder).entryList({"*.veyra-part"}, QDir::Files | QDir::Hidden);
}

// The file is asked for a second time while the first download is held with part of it on disk.
// The second request joins the first: no second request reaches the server (whose second answer
// would hold other bytes), one part is written, and the file is whole with the first answer's
// bytes, told once as saved and never as failed.
TEST_F(ClipboardDownloads, ASecondDownloadOfAFileOnItsWayJoinsTheFirstAndNeitherFails) {
  fault_test::Figures figures{"the same clipboard file downloaded twice at once", 0, 0, 0,
                              fault_test::kBytesMissing};
  fault_test::HeldAnswerServer server({firstBytes, fileBytes('b', 192 << 10)}, kHold);
  ClipboardDialog dialog(QStringLiteral("D1"));
  ShownToasts toasts;

  std::unique_ptr<DownloadEnd> firstEnd, secondEnd;
  ASSERT_NO_FATAL_FAILURE(askTwice(dialog, server, firstEnd, secondEnd));
  const DownloadEnd& first = *firstEnd;
  const DownloadEnd& second = *secondEnd;
  ++figures.injected;
  // Whatever the second press started has begun to write by now: a part is made as it starts.
  const QStringList partsWhileBoth = partsIn(folder);
  server.release(1);
  server.release(0);
  const bool firstEnded = first.wait();
  const bool secondEnded = second.wait();
  const bool told = QTest::qWaitFor([&] { return !toasts.texts.isEmpty(); }, 60000);

  // Lost: the bytes of the saved file that are not those of a download reported saved, as the
  // file stands when both have ended (or the wait for one gave up).
  const QByteArray saved = readAll(folder + "/notes.txt");
  const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const DownloadEnd* end : {&first, &second}) {
    if (end->get() == DownloadStatus::complete) {
      figures.lost += differingBytes(end->savedAtEnd(), firstBytes);
    }
  }
  figures.lost += differingBytes(saved, firstBytes);
  // Left behind: the bytes of any other file there (a download's part).
  figures.lostIn(fault_test::kBytesLeftBehind) =
      bytesIn(folder) - QFileInfo(folder + "/notes.txt").size();
  const bool failureTold = toasts.texts.contains("[notes.txt]下载失败");
  if (figures.lost == 0 && figures.lostIn(fault_test::kBytesLeftBehind) == 0 &&
      first.get() == DownloadStatus::complete && second.get() == DownloadStatus::complete &&
      !failureTold && left == QStringList{"notes.txt"}) {
    ++figures.survived;
  }
  figures.report();

  ASSERT_TRUE(firstEnded);
  ASSERT_TRUE(secondEnded);
  EXPECT_EQ(figures.lost, 0) << "a download was reported saved with other bytes";
  EXPECT_EQ(first.get(), DownloadStatus::complete);
  EXPECT_EQ(second.get(), DownloadStatus::complete) << "the second press was told as failed";
  EXPECT_EQ(server.requestCount(), 1) << "the file was fetched twice";
  EXPECT_EQ(partsWhileBoth.size(), 1) << partsWhileBoth.join(' ').toStdString();
  EXPECT_EQ(saved, QByteArray::fromStdString(firstBytes));
  EXPECT_EQ(left, QStringList({"notes.txt"})) << "a part was left behind";
  ASSERT_TRUE(told);
  // Both have ended, so every toast of theirs is asked for: one shown, none waiting its turn.
  EXPECT_EQ(OverlayHost::instance().queuedToasts(), 0);
  EXPECT_EQ(toasts.texts, QStringList({savedToast})) << toasts.texts.join(" | ").toStdString();
}

// The file is asked for twice while its answer is held; the first answer ends and the user is
// told the file is saved, edits it, and only then could anything else of the two presses end.
// The edit stays. Asked for once more after that, the file is fetched again, as the user asked.
TEST_F(ClipboardDownloads, AnEditMadeAfterTheSavedToastIsKeptWhenTheFileWasAskedForTwice) {
  fault_test::Figures figures{"a clipboard file edited after two downloads of it", 0, 0, 0,
                              fault_test::kBytesMissing};
  const std::string laterBytes = fileBytes('c', 128 << 10);
  fault_test::HeldAnswerServer server({firstBytes, laterBytes, laterBytes}, kHold);
  const QString path = folder + "/notes.txt";
  ClipboardDialog dialog(QStringLiteral("D1"));
  ShownToasts toasts;

  std::unique_ptr<DownloadEnd> firstEnd, secondEnd;
  ASSERT_NO_FATAL_FAILURE(askTwice(dialog, server, firstEnd, secondEnd));
  const DownloadEnd& first = *firstEnd;
  const DownloadEnd& second = *secondEnd;
  ++figures.injected;

  server.release(0);
  ASSERT_TRUE(first.wait());
  ASSERT_EQ(first.get(), DownloadStatus::complete);
  ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.texts.contains(savedToast); }, 60000));
  const QByteArray edit = "the user's own notes\n";
  {
    QFile edited(path);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(edited.write(edit), edit.size());
  }
  // Whatever else the two presses started may go on now, and has ended once this wait is over.
  server.release(1);
  const bool secondEnded = second.wait();
  const QByteArray afterBoth = readAll(path);
  // Lost: the bytes of the user's edit that the file no longer holds.
  figures.lost += differingBytes(afterBoth, edit.toStdString());
  if (figures.lost == 0 && secondEnded) ++figures.survived;
  figures.report();
  ASSERT_TRUE(secondEnded);
  EXPECT_EQ(afterBoth, edit) << "the edit was replaced behind the user's back";
  EXPECT_EQ(second.get(), DownloadStatus::complete);
  EXPECT_EQ(server.requestCount(), 1) << "the file was fetched twice";
  EXPECT_EQ(OverlayHost::instance().queuedToasts(), 0);
  EXPECT_EQ(toasts.texts, QStringList({savedToast})) << toasts.texts.join(" | ").toStdString();

  // A press after the end is a new request: the file is fetched again and replaces the edit.
  server.release(2);
  test_support::runTask(dialog._downloadFile(urlOf(server), "notes.txt"));
  const DownloadEnd again(dialog.currentDownload());
  ASSERT_TRUE(again.wait());
  EXPECT_EQ(again.get(), DownloadStatus::complete);
  EXPECT_EQ(server.requestCount(), 2);
  EXPECT_EQ(readAll(path), QByteArray::fromStdString(laterBytes));
  EXPECT_TRUE(partsIn(folder).isEmpty()) << partsIn(folder).join(' ').toStdString();
}

// Two addresses of one file name: two entries of the clipboard that carry it (other bytes), or
// one file whose signed address was refreshed between the presses (the same bytes). Both
// downloads are held part-way; the later press ends first and is told saved, the user edits the
// file, and only then does the earlier one end. The edit stays; the earlier download is saved
// beside it under a name of its own, which its toast names.
TEST_F(ClipboardDownloads, AnEditMadeAfterTheSavedToastIsKeptWhenAnotherAddressOfItsNameEndsLater) {
  fault_test::Figures figures{"a clipboard file edited while another address of its name ran", 0, 0,
                              0, fault_test::kBytesMissing};
  const struct {
    const char* name;
    const char* earlier;  // the addresses, on the server
    const char* later;
    char laterSeed;  // of the later answer's bytes: 'a' is the earlier one's
  } cases[] = {
      {"two entries of one file name", "/clip/1/notes.txt", "/clip/2/notes.txt", 'd'},
      {"a refreshed signed address", "/clip/notes.txt?sig=1", "/clip/notes.txt?sig=2", 'a'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const std::string laterBytes = fileBytes(c.laterSeed, 256 << 10);
    fault_test::HeldAnswerServer server({firstBytes, laterBytes}, kHold);
    const QString base = QString::fromStdString(server.baseUrl());
    const QString path = folder + "/notes.txt";
    ClipboardDialog dialog(QStringLiteral("D1"));
    ShownToasts toasts;

    test_support::runTask(dialog._downloadFile(base + c.earlier, "notes.txt"));
    const DownloadEnd earlier(dialog.currentDownload());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytesIn(folder) >= qint64(kHold); }, 60000))
        << "the earlier download wrote nothing";
    test_support::runTask(dialog._downloadFile(base + c.later, "notes.txt"));
    const DownloadEnd later(dialog.currentDownload());
    ++figures.injected;
    server.release(1);
    ASSERT_TRUE(later.wait());
    ASSERT_EQ(later.get(), DownloadStatus::complete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.texts.contains(savedToast); }, 60000))
        << toasts.texts.join(" | ").toStdString();
    const QByteArray edit = "the user's own notes\n";
    {
      QFile edited(path);
      ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(edited.write(edit), edit.size());
    }
    server.release(0);
    const bool earlierEnded = earlier.wait();
    const bool told = QTest::qWaitFor([&] { return toasts.texts.size() >= 2; }, 60000);

    // Lost: the bytes of the user's edit that the file no longer holds, and the bytes of the
    // earlier download told saved that no file holds.
    const QByteArray afterBoth = readAll(path);
    const QString beside = folder + "/notes (1).txt";
    figures.lost += differingBytes(afterBoth, edit.toStdString());
    if (earlier.get() == DownloadStatus::complete) {
      figures.lost += differingBytes(readAll(beside), firstBytes);
    }
    if (figures.lost == 0 && earlierEnded) ++figures.survived;
    EXPECT_EQ(afterBoth, edit) << "the edit was replaced behind the user's back";
    ASSERT_TRUE(earlierEnded);
    EXPECT_EQ(earlier.get(), DownloadStatus::complete);
    EXPECT_EQ(readAll(beside), QByteArray::fromStdString(firstBytes));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(told);
    EXPECT_EQ(toasts.texts, QStringList({savedToast, besideToast}))
        << toasts.texts.join(" | ").toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({"notes (1).txt", "notes.txt"}));
  }
  figures.report();
}

// A folder stands under the file's name when the download begins (a folder the user made, or a
// file name the server gave twice, once for a folder of the phone's). It stays, and the file is
// saved beside it under the first free name, which the toast names, as when the folder is made
// while the file downloads.
TEST_F(ClipboardDownloads, AFolderOfTheFilesNameStaysAndTheFileIsSavedBesideIt) {
  fault_test::Figures figures{"a folder under a clipboard file's name", 0, 0, 0,
                              fault_test::kBytesMissing};
  fault_test::HeldAnswerServer server({firstBytes}, firstBytes.size());
  server.release(0);
  const QString kept = folder + "/notes.txt/kept.txt";
  ASSERT_TRUE(QDir().mkpath(folder + "/notes.txt"));
  {
    QFile inside(kept);
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  }
  ClipboardDialog dialog(QStringLiteral("D1"));
  ShownToasts toasts;
  test_support::runTask(dialog._downloadFile(urlOf(server), "notes.txt"));
  const DownloadEnd end(dialog.currentDownload());
  ++figures.injected;
  const bool ended = end.wait();
  const bool told = QTest::qWaitFor([&] { return !toasts.texts.isEmpty(); }, 60000);

  // Lost: the file's bytes that no file beside the folder holds, and the folder's own file.
  const QString beside = folder + "/notes (1).txt";
  figures.lost = differingBytes(readAll(beside), firstBytes);
  figures.lostIn("user files") = QFileInfo(kept).isFile() ? 0 : 1;
  if (ended && end.get() == DownloadStatus::complete && figures.lost == 0 &&
      QFileInfo(kept).isFile() && toasts.texts == QStringList{besideToast}) {
    ++figures.survived;
  }
  figures.report();
  ASSERT_TRUE(ended);
  EXPECT_EQ(end.get(), DownloadStatus::complete);
  EXPECT_EQ(readAll(beside), QByteArray::fromStdString(firstBytes));
  EXPECT_TRUE(QFileInfo(kept).isFile()) << "the folder was touched";
  ASSERT_TRUE(told);
  EXPECT_EQ(toasts.texts, QStringList({besideToast})) << toasts.texts.join(" | ").toStdString();
  EXPECT_TRUE(partsIn(folder).isEmpty()) << partsIn(folder).join(' ').toStdString();
}

// The session ends (a logout, a forced one, a switch of account) while a clipboard file
// downloads. The file is still saved, as the user asked; but its ring and its toast, which name the
// last account's file, are not shown to the account logged in next.
TEST_F(ClipboardDownloads, ADownloadWhoseSessionEndsOnItsWayIsSavedAndToldToNobodyAfter) {
  fault_test::Figures figures{"a session ended while a clipboard file downloads", 0, 0, 0,
                              fault_test::kBytesMissing};
  OverlayHost& overlays = OverlayHost::instance();
  struct Sessions {
    explicit Sessions(OverlayHost& host) : host(host) { host.beginSession(); }
    ~Sessions() { host.endSession(); }
    OverlayHost& host;
  } sessions(overlays);
  fault_test::HeldAnswerServer server({firstBytes}, kHold);
  ClipboardDialog dialog(QStringLiteral("D1"));
  ShownToasts toasts;
  test_support::runTask(dialog._downloadFile(urlOf(server), "notes.txt"));
  const DownloadEnd end(dialog.currentDownload());
  ASSERT_TRUE(QTest::qWaitFor([&] { return bytesIn(folder) >= qint64(kHold); }, 60000))
      << "the download wrote nothing";

  ++figures.injected;
  overlays.endSession();
  overlays.beginSession();  // the next account's
  server.release(0);
  const bool ended = end.wait();
  // The end has been reported: whatever it shows is asked for by now.
  QCoreApplication::processEvents();
  const bool toldNothing = toasts.texts.isEmpty() && overlays.queuedToasts() == 0 &&
                           overlays.toastContent() == nullptr &&
                           overlays.dialogContents().isEmpty();

  figures.lost = differingBytes(readAll(folder + "/notes.txt"), firstBytes);
  if (ended && end.get() == DownloadStatus::complete && figures.lost == 0 && toldNothing) {
    ++figures.survived;
  }
  figures.report();
  ASSERT_TRUE(ended);
  EXPECT_EQ(end.get(), DownloadStatus::complete);
  EXPECT_EQ(figures.lost, 0) << "the file was not saved whole";
  EXPECT_TRUE(toasts.texts.isEmpty()) << toasts.texts.join(" | ").toStdString();
  EXPECT_EQ(overlays.queuedToasts(), 0);
  EXPECT_EQ(overlays.dialogContents().size(), 0) << "a ring opened after the end";
}

// A file longer than the bound fails without a retry as soon as its length says so, or, with
// no length, as soon as that many bytes have come: the client hangs up long before the end,
// and nothing of the file is kept.
TEST_F(ClipboardDownloads, AFileLongerThanTheBoundFailsAsSoonAsItIsKnown) {
  fault_test::Figures figures{"a clipboard file longer than the bound", 0, 0, 0,
                              fault_test::kBytesLeftBehind};
  constexpr qint64 kBound = 1 << 20;
  constexpr std::int64_t kBody = std::int64_t(256) << 20;
  ClipboardDialog::downloadOptions().maxBytes = kBound;
  ClipboardDialog dialog(QStringLiteral("D1"));
  using Framing = fault_test::LongAnswerServer::Framing;
  for (const Framing framing : {Framing::announced, Framing::chunked}) {
    SCOPED_TRACE(framing == Framing::announced ? "announced length" : "chunks without a length");
    fault_test::LongAnswerServer endless(kBody, framing);
    test_support::runTask(
        dialog._downloadFile(QString::fromStdString(endless.baseUrl()) + "/big.bin", "big.bin"));
    const DownloadEnd end(dialog.currentDownload());
    ++figures.injected;
    const bool ended = end.wait();
    const bool hungUp = ended && endless.waitForEndedConnection(60s);
    // Lost: the bytes of the file left in the folder in vain.
    const qint64 kept = bytesIn(folder);
    figures.lost += kept;
    ASSERT_TRUE(ended);
    EXPECT_EQ(end.get(), DownloadStatus::failed);
    ASSERT_TRUE(hungUp);
    EXPECT_EQ(endless.wholeAnswers(), 0);
    EXPECT_LT(endless.bodyBytesWritten(), kBody) << "the whole file was taken";
    EXPECT_EQ(kept, 0) << "part of the file was kept";
    if (end.get() == DownloadStatus::failed && endless.wholeAnswers() == 0 && kept == 0) {
      ++figures.survived;
    }
    EXPECT_EQ(shownToast(), "[big.bin]下载失败");
  }

  // The length alone tells: the answer stops after its first bytes, far below the bound, and
  // the download must end all the same.
  fault_test::HeldAnswerServer held({std::string(kBound + 1, 'h')}, 64 << 10);
  test_support::runTask(
      dialog._downloadFile(QString::fromStdString(held.baseUrl()) + "/big.bin", "big.bin"));
  const DownloadEnd end(dialog.currentDownload());
  ++figures.injected;
  const bool ended = end.wait();
  const qint64 kept = bytesIn(folder);
  figures.lost += kept;
  ASSERT_TRUE(ended) << "the announced length was not refused";
  EXPECT_EQ(end.get(), DownloadStatus::failed);
  EXPECT_EQ(held.requestCount(), 1) << "tried again";
  EXPECT_EQ(kept, 0) << "part of the file was kept";
  if (end.get() == DownloadStatus::failed && held.requestCount() == 1 && kept == 0) {
    ++figures.survived;
  }
  figures.report();
}

}  // namespace
