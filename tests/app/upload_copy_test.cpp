// The tar of an uploaded file or picture is a copy of the user's file: written only into the
// program's private folder under the user's cache (never beside the picked file, where a link
// may wait under its predictable name), readable by the user alone, and deleted however its
// task ends; what a killed run left behind goes at the next start.
#include <archive.h>
#include <archive_entry.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#include "cloud_fixture.h"
#include "commons/utils/file_utils.h"
#include "commons/utils/upload_copies.h"
#include "provider/app_session_services.h"
#include "provider/flush_before_exit.h"

namespace cloud_test {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name in the folder, hidden ones and links included.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

struct Status {
  bool exists = false;
  bool regular = false;
  bool folder = false;
  mode_t permissions = 0;
  uid_t owner = 0;
};

// What lstat says of the path (a link is not followed).
Status statusOf(const QString& path) {
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return {};
  return {true, S_ISREG(status.st_mode), S_ISDIR(status.st_mode), status.st_mode & 07777,
          status.st_uid};
}

// The one entry of a tar: its path and content.
std::pair<std::string, std::string> onlyEntryOf(const QString& tar) {
  std::pair<std::string, std::string> found;
  struct archive* reader = archive_read_new();
  archive_read_support_format_tar(reader);
  int entries = 0;
  if (archive_read_open_filename(reader, QFile::encodeName(tar).constData(), 4096) == ARCHIVE_OK) {
    struct archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
      ++entries;
      found.first = archive_entry_pathname(entry);
      char buffer[4096];
      la_ssize_t got = 0;
      while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
        found.second.append(buffer, size_t(got));
      }
    }
  }
  archive_read_free(reader);
  EXPECT_EQ(entries, 1) << tar.toStdString();
  return found;
}

class UploadCopies : public CloudTest {
 protected:
  FileChannel taskOf(const QString& path, const QByteArray& bytes, std::int64_t fileType = 2) {
    const QString md5 = md5Of(bytes);
    const QString extension = file_utils::fileExtension(path);
    const QString taskId = "files/" + md5 + extension;
    return FileChannel{.filePath = path,
                       .fileMd5 = md5,
                       .md5Name = md5 + extension,
                       .fileName = taskId,
                       .appName = QFileInfo(path).fileName(),
                       .fileUrl = "http://files.example/" + taskId,
                       .fileSize = bytes.size(),
                       .storage = (bytes.size() + 512) / 1024,
                       .fileType = fileType};
  }
  FileChannel added(const QString& name, const QByteArray& bytes) {
    FileChannel task = taskOf(file(name, bytes), bytes);
    test_support::runTask(transfers().addUploadTask(task));
    return task;
  }
  QString tarPathOf(const FileChannel& task) {
    const std::vector<FileProgressChannel> parts = transfers().state().partsOf(task.fileName);
    return parts.size() == 2 ? parts[1].filePath : QString();
  }
  static Json result(const FileChannel& task, const QString& part, int status) {
    return {{"taskId", utf8(task.fileName)}, {"fileName", utf8(part)}, {"status", status}};
  }
};

// Where the tar could have gone before: beside the picked file, under its predictable name.
TEST_F(UploadCopies, TheTarIsWrittenOnlyIntoTheProgramsPrivateFolder) {
  const QString victim = app.write("elsewhere/victim.txt", "the victim's own bytes");
  const struct {
    const char* name;
    std::function<void(const QString& folder, const QString& md5)> prepare;
  } cases[] = {
      {"a link planted under the tar's name",
       [&victim](const QString& folder, const QString& md5) {
         ASSERT_TRUE(QFile::link(victim, folder + "/" + md5 + ".tar"));
       }},
      {"a folder the user may only read",
       [](const QString& folder, const QString&) {
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
       }},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = "shared notes " + QByteArray::number(++index);
    const QString source = file(QString("shared%1/notes.txt").arg(index), bytes);
    const QString folder = QFileInfo(source).path();
    const FileChannel task = taskOf(source, bytes);
    c.prepare(folder, task.fileMd5);
    const QStringList before = entriesOf(folder);

    test_support::runTask(transfers().addUploadTask(task));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(entriesOf(folder), before) << "something was written beside the picked file";
    EXPECT_EQ(readAll(victim), "the victim's own bytes");

    const QString tar = tarPathOf(task);
    EXPECT_TRUE(tar.startsWith(upload_copies::folder() + "/")) << tar.toStdString();
    EXPECT_EQ(QFileInfo(tar).fileName(), task.fileMd5 + ".tar");
    const Status copy = statusOf(tar);
    EXPECT_TRUE(copy.regular);
    EXPECT_EQ(copy.permissions, 0600u);
    EXPECT_EQ(copy.owner, ::geteuid());
    // The run's folder, the uploads folder and the program's folder: the user's alone.
    for (const QString& private_ : {QFileInfo(tar).path(), upload_copies::folder(),
                                    QFileInfo(upload_copies::folder()).path()}) {
      const Status status = statusOf(private_);
      EXPECT_TRUE(status.folder) << private_.toStdString();
      EXPECT_EQ(status.permissions, 0700u) << private_.toStdString();
      EXPECT_EQ(status.owner, ::geteuid()) << private_.toStdString();
    }
    EXPECT_TRUE(upload_copies::folder().startsWith(app.path() + "/cache/"));
    EXPECT_EQ(onlyEntryOf(tar),
              std::make_pair("data/media/0/Download/" + utf8(task.md5Name), bytes.toStdString()));
  }
}

// The copy goes as soon as its task no longer needs it, however the task ends; the picked file
// stays.
TEST_F(UploadCopies, TheTarIsDeletedHoweverItsTaskEnds) {
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  const struct {
    const char* name;
    std::function<void(const FileChannel&)> end;
  } cases[] = {
      {"its part arrived",
       [this](const FileChannel& task) {
         test_support::runTask(
             transfers().onUploadResult(result(task, "files/" + task.fileMd5 + ".tar", 0)));
       }},
      {"the file's part failed",
       [this](const FileChannel& task) {
         test_support::runTask(transfers().onUploadResult(result(task, task.fileName, -1)));
       }},
      {"cancelled", [this](const FileChannel& task) { transfers().removeUploadTask(task); }},
      {"the session ended",
       [this](const FileChannel&) {
         AppSessionServices session(providers->container);
         test_support::runTask(session.clearUploads());
       }},
      {"the program quits", [](const FileChannel&) { flushBeforeExit(); }},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileChannel task =
        added(QString("doc%1.txt").arg(++index), QByteArray("document ") + c.name);
    const QString tar = tarPathOf(task);
    ASSERT_TRUE(statusOf(tar).regular);
    c.end(task);
    EXPECT_FALSE(statusOf(tar).exists);
    EXPECT_TRUE(QFile::exists(task.filePath));
  }

  // The transfer list itself goes (the program ends without quitting through its window).
  QString tar;
  {
    TransferDataNotifier own;
    const QByteArray bytes = "a document of a list that goes";
    test_support::runTask(own.addUploadTask(taskOf(file("last.txt", bytes), bytes)));
    tar = own.state().uploadProgressMap.begin()->second[1].filePath;
    ASSERT_TRUE(statusOf(tar).regular);
  }
  EXPECT_FALSE(statusOf(tar).exists);
  EXPECT_EQ(shown.drain(1), QStringList{"notice failure doc2.txt 上传失败：null, 请稍后再试"});
}

// A run that was killed could not delete its copies: the next start deletes them, but never
// those of a run still living (its lock held), nor its own.
TEST_F(UploadCopies, TheNextStartDeletesWhatDeadRunsLeftBehind) {
  const FileChannel task = added("notes.txt", "this run's notes");
  const QString uploads = upload_copies::folder();
  app.write(uploads.mid(app.path().size() + 1) + "/dead/0123.tar", "a dead run's copy");
  app.write(uploads.mid(app.path().size() + 1) + "/dead.lock", {});
  app.write(uploads.mid(app.path().size() + 1) + "/living/4567.tar", "a living run's copy");
  const QString livingLock = app.write(uploads.mid(app.path().size() + 1) + "/living.lock", {});
  // A folder whose lock a sweep that was cut short already deleted.
  app.write(uploads.mid(app.path().size() + 1) + "/cut/89ab.tar", "a copy of a cut sweep");
  const int held = ::open(QFile::encodeName(livingLock).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(upload_copies::removeLeftovers(), 2);
  QStringList left = entriesOf(uploads);
  EXPECT_EQ(left.size(), 4) << left.join(' ').toStdString();
  EXPECT_TRUE(left.contains("living") && left.contains("living.lock"))
      << left.join(' ').toStdString();
  EXPECT_TRUE(statusOf(tarPathOf(task)).regular);

  ::close(held);  // the living run ends without deleting its copies
  EXPECT_EQ(upload_copies::removeLeftovers(), 1);
  left = entriesOf(uploads);
  EXPECT_EQ(left.size(), 2) << left.join(' ').toStdString();
  EXPECT_TRUE(statusOf(tarPathOf(task)).regular);
}

// The private folder is the user's own: a wider one is narrowed, and one that is a link or
// another user's is refused, with nothing written through it.
TEST_F(UploadCopies, ThePrivateFolderIsNeverALinkNorAnotherUsersFolder) {
  const QString program = app.path() + "/cache/lumo_mobile";
  QDir().mkpath(program);
  ::chmod(QFile::encodeName(program).constData(), 0777);
  added("first.txt", "first");
  EXPECT_EQ(statusOf(program).permissions, 0700u);

  const QString elsewhere = app.path() + "/elsewhere";
  QDir().mkpath(elsewhere);
  const struct {
    const char* name;
    std::function<bool()> replace;  // false when it cannot be set up here
  } cases[] = {
      {"a link", [&] { return QFile::link(elsewhere, upload_copies::folder()); }},
      {"another user's folder",
       [&] {
         return QDir().mkdir(upload_copies::folder()) &&
                ::chown(QFile::encodeName(upload_copies::folder()).constData(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    upload_copies::removeRun();
    const QString folder = upload_copies::folder();
    ASSERT_TRUE(QFile::remove(folder) || QDir(folder).removeRecursively());
    if (!c.replace()) {
      std::printf("[ skipped  ] %s: cannot be set up by this user\n", c.name);
      continue;
    }
    const QByteArray bytes = QByteArray("refused ") + c.name;
    const FileChannel task = taskOf(file(QString(c.name) + ".txt", bytes), bytes);
    EXPECT_THROW(test_support::runTask(transfers().addUploadTask(task)), std::runtime_error);
    EXPECT_FALSE(transfers().state().hasTask(task.fileName));
    EXPECT_TRUE(entriesOf(elsewhere).isEmpty());
  }
}

}  // namespace
}  // namespace cloud_test
