/*
 * Drives the clipboard dialog against a loopback service and checks the rows of each tab, the text
 * after a failed load, the toasts and the files saved in the downloads folder. openDialog waits
 * for the first load, and after _refresh a test waits again before it reads the table. Downloads
 * come from a second fake service. The toast list is cumulative, so a download round first notes
 * its length and looks past it.
 */
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTableWidget>

#include "commons/download/file_download.h"
#include "commons/executable_folder.h"
#include "commons/network/reader/trusted_roots.h"
#include "device_tools_fixture.h"
#include "screen/device/clipboard/clipboard_dialog.h"
#include "screen/device/clipboard/clipboard_file_name.h"

namespace device_tools_test {
namespace {

const char kPaste[] = "/api/phone/cloud/paste";

// Three text rows and one file row, so tab 0 lists 3 and tab 1 lists 1. The file's name carries
// parent folders and forbidden characters, and the last text has a time that does not parse. The
// default URL serves the tests that download nothing.
Json clipboardRows(const std::string& fileUrl = "https://127.0.0.1/none") {
  return Json::array({
      {{"fileType", 0}, {"content", "第一段"}, {"createTime", "2024-03-01 08:00:00"}},
      {{"fileType", 1},
       {"fileName", "..\\..\\a:b?.txt"},
       {"fileUrl", fileUrl},
       {"createTime", "2024-03-01 08:00:00"}},
      {{"fileType", 0}, {"content", "second"}, {"createTime", "2024-03-01 09:00:00"}},
      {{"fileType", 0}, {"content", "third"}, {"createTime", "bad time"}},
  });
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

class Clipboard : public DeviceTools {
 protected:
  ClipboardDialog* openDialog() {
    auto* dialog = open(new ClipboardDialog("D1"), ClipboardDialog::tag, true);
    EXPECT_TRUE(bridge_test::eventually([&] { return !dialog->isLoading(); }));
    return dialog;
  }
};

TEST(ClipboardFileName, KeepsTheLastComponentAndReplacesForbiddenCharacters) {
  // Traced for the third case: what follows the last backslash is a:b?.txt, then the colon and the
  // question mark each become an underscore, giving a_b_.txt. A last component that is empty, one
  // dot or two dots leaves no usable name, so the fallback stands in.
  const std::pair<QString, QString> cases[] = {
      {"report.txt", "report.txt"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\a:b?.txt", "a_b_.txt"},
      {"x<y>|\"*\t.bin", "x_y_____.bin"},
      {"folder/", clipboard_file::fallbackName},
      {"..", clipboard_file::fallbackName},
      {"a/.", clipboard_file::fallbackName},
      {"", clipboard_file::fallbackName},
  };
  for (const auto& [server, local] : cases) {
    EXPECT_EQ(clipboard_file::localName(server), local) << server.toStdString();
  }
}

TEST(ClipboardFileName, CreateTimesAreShownInLocalTime) {
  EXPECT_EQ(clipboard_file::createTimeText("2024-03-01 08:00:00"), "2024-03-01 08:00:00");
  // The expected text is computed from UTC on the machine that runs the test, so it holds in any
  // time zone. A time without a zone is shown unchanged, and one that does not parse comes back as
  // it was.
  const QDateTime utc(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
  EXPECT_EQ(clipboard_file::createTimeText("2024-03-01T08:00:00Z"),
            utc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(clipboard_file::createTimeText("bad time"), "bad time");
}

TEST_F(Clipboard, TabsListTheirKindAndEveryDrawingAsksAgain) {
  service.reply("GET", kPaste, Reply::envelope(200, clipboardRows()));
  auto* dialog = openDialog();
  ASSERT_NE(dialog->table(), nullptr);
  EXPECT_EQ(dialog->table()->rowCount(), 3);
  // The file row is left out of the numbering: the service's third row is table row 1, with its
  // time in column 1.
  EXPECT_EQ(dialog->table()->item(1, 1)->text(), "2024-03-01 09:00:00");

  dialog->_refresh(1);
  ASSERT_TRUE(bridge_test::eventually([&] { return !dialog->isLoading(); }));
  EXPECT_EQ(dialog->table()->rowCount(), 1);
  dialog->_refresh(0);
  ASSERT_TRUE(bridge_test::eventually([&] { return !dialog->isLoading(); }));
  EXPECT_EQ(dialog->table()->rowCount(), 3);

  // One request for the opening and one for each _refresh: going back to tab 0 does not reuse the
  // first answer.
  const auto asked = requestsTo(kPaste);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].query, "productIds=D1");

  // "复制" puts exactly the row's text on the clipboard.
  auto* copy = dialog->table()->cellWidget(1, 2)->findChild<VarnoTextButton*>("copy");
  ASSERT_NE(copy, nullptr);
  copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "second");
  EXPECT_EQ(messages.drain(1).last(), "toast ✓ 已复制到剪贴板");
}

TEST_F(Clipboard, RefusalsShowNoRowsAndUndecodableAnswersTheErrorText) {
  service.reply("GET", kPaste, Reply::envelope(500, nullptr, "no"));
  auto* dialog = openDialog();
  ASSERT_NE(dialog->table(), nullptr);
  EXPECT_EQ(dialog->table()->rowCount(), 0);

  // Valid JSON but not an envelope object. It takes another path than the refusal above: no table
  // at all and an error text, instead of an empty table.
  service.reply("GET", kPaste, Reply{.body = "[1]"});
  dialog->_refresh(0);
  ASSERT_TRUE(bridge_test::eventually([&] { return !dialog->isLoading(); }));
  EXPECT_EQ(dialog->table(), nullptr);
  EXPECT_TRUE(dialog->errorText().startsWith("请求数据出错: 【"))
      << dialog->errorText().toStdString();
  EXPECT_TRUE(dialog->errorText().endsWith("】，请稍后再来..."));
}

TEST_F(Clipboard, DownloadsOverHttpsOrHttpStayInsideTheDownloadsFolder) {
  for (const bool tls : {true, false}) {
    SCOPED_TRACE(tls ? "https" : "http");
    // The toasts are counted from the start of the test; the earlier round's have all gone.
    const int before = int(messages.drain().size());
    fake_service::FakeService files({.tls = tls});
    files.start();
    // The https round adds the file service's certificate as an extra root so that the handshake
    // can succeed; the http round needs none. The setting outlives the dialog, so the round clears
    // it at its end.
    trusted_roots::setExtra(tls ? QByteArray::fromStdString(files.certificatePem()) : QByteArray());
    files.reply("GET", "/f/clip%20one.txt",
                Reply{.body = "clipboard bytes", .contentType = "text/plain"});
    service.reply("GET", kPaste,
                  Reply::envelope(200, clipboardRows(files.baseUrl() + "/f/clip one.txt")));
    const QString folder = executableFolder() + "downloads";
    // A file left by an earlier round would end the wait for its existence at once.
    QFile::remove(folder + "/a_b_.txt");
    auto* dialog = openDialog();
    dialog->_refresh(1);
    ASSERT_TRUE(bridge_test::eventually([&] { return !dialog->isLoading(); }));
    auto* download = dialog->table()->cellWidget(0, 2)->findChild<VarnoTextButton*>("download");
    ASSERT_NE(download, nullptr);
    download->click();
    ASSERT_NE(dialog->currentDownload(), nullptr);
    ASSERT_TRUE(bridge_test::eventually([&] { return QFile::exists(folder + "/a_b_.txt"); }));
    // Read as soon as the name exists, so the bytes must be complete by the time the file gets
    // this name.
    QFile saved(folder + "/a_b_.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "clipboard bytes");
    // The row's URL has a plain space, so the dialog's download must have percent-encoded it.
    EXPECT_EQ(files.requests().at(0).target, "/f/clip%20one.txt");
    EXPECT_TRUE(messages.drain(before + 1)
                    .mid(before)
                    .contains("toast ✓ 已下载到[" + executableFolder() + "downloads\\a_b_.txt]"));

    test_support::runTask(
        dialog->_downloadFile(QString::fromStdString(files.baseUrl()) + "/gone", "gone.txt"));
    EXPECT_TRUE(
        messages.drain(before + 2).mid(before).contains("toast ✗ [gone.txt]远程文件不存在"));
    trusted_roots::setExtra({});
    files.stop();
  }
}

// The downloads folder is the user's: a file of theirs named like a download's part (and one
// under the download's own name) stays as it was whatever the download's end, and a download
// leaves nothing of its own but the file it saved.
TEST_F(Clipboard, AUsersFileNamedLikeAPartIsNeverTouched) {
  fake_service::FakeService files;
  files.start();
  files.reply("GET", "/f/notes.txt",
              Reply{.body = "downloaded notes", .contentType = "application/octet-stream"});
  files.reply("GET", "/f/broken.txt", Reply::json({}, 500));
  const QString folder = executableFolder() + "downloads";
  QDir().mkpath(folder);
  const QByteArray usersPart = "the user's own notes.txt.part";
  writeFile(folder + "/notes.txt.part", usersPart);
  writeFile(folder + "/notes.txt", "older notes");
  ClipboardDialog dialog("D1");
  const FileDownload::Options options = ClipboardDialog::downloadOptions();
  // downloadOptions gives shared settings by reference, so the copy taken above is put back after
  // the loop. The short delay keeps any retry from slowing the test.
  ClipboardDialog::downloadOptions().retryDelay = std::chrono::milliseconds(1);

  const struct {
    const char* path;
    const char* toast;
    const char* saved;  // what notes.txt holds after it
  } cases[] = {
      {"/f/missing.txt", "toast ✗ [notes.txt]远程文件不存在", "older notes"},
      {"/f/broken.txt", "toast ✗ [notes.txt]下载失败", "older notes"},
      {"/f/notes.txt", "toast ✓ 已下载到[", "downloaded notes"},
  };
  // The order counts: the two failures run while notes.txt still holds the older text, and the
  // success, which replaces it, comes last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const int before = int(messages.drain().size());
    test_support::runTask(
        dialog._downloadFile(QString::fromStdString(files.baseUrl()) + c.path, "notes.txt"));
    const QStringList shown = messages.drain(before + 1).mid(before);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(c.toast)) << shown.first().toStdString();
    EXPECT_EQ(readFile(folder + "/notes.txt"), c.saved);
    EXPECT_EQ(readFile(folder + "/notes.txt.part"), usersPart);
    // The exact listing, hidden files included, catches a temporary file left behind; it also
    // needs a folder that held no other files at the start.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"notes.txt", "notes.txt.part"}));
  }
  ClipboardDialog::downloadOptions() = options;
  files.stop();
}

}  // namespace
}  // namespace device_tools_test
