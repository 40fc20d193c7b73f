// A whole download put in place only when its target is as it was when the download began:
// what stood there is replaced; a file put there or changed since stays, and the download is
// saved beside it under the first free name "<name> (<n>).<extension>".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "commons/download/replacing_file.h"

namespace {

QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TEST(KeptTarget, AChangedTargetStaysAndTheDownloadIsSavedBesideIt) {
  const QString longName = QString(250, QLatin1Char('n')) + ".txt";
  const struct {
    const char* name;
    QString file;
    bool existedAtStart;
    std::function<bool(const QString& target)> meanwhile;  // done between start and commit
    QString savedAs;                                       // empty: the target itself
  } cases[] = {
      {"untouched", "notes.txt", true, [](const QString&) { return true; }, {}},
      {"absent throughout", "notes.txt", false, [](const QString&) { return true; }, {}},
      {"put there since", "notes.txt", false,
       [](const QString& target) { return put(target, "someone else's"); }, "notes (1).txt"},
      {"edited since", "notes.txt", true,
       [](const QString& target) { return put(target, "the user's edit, longer"); },
       "notes (1).txt"},
      {"removed since",
       "notes.txt",
       true,
       [](const QString& target) { return QFile::remove(target); },
       {}},
      {"changed, the first free name taken", "notes.txt", true,
       [](const QString& target) {
         return put(target, "the user's edit, longer") &&
                put(QFileInfo(target).dir().filePath("notes (1).txt"), "kept too");
       },
       "notes (2).txt"},
      {"a hidden file's name", ".notes", false,
       [](const QString& target) { return put(target, "someone else's"); }, ".notes (1)"},
      {"a name without an extension", "README", false,
       [](const QString& target) { return put(target, "someone else's"); }, "README (1)"},
      {"a name as long as a name can be", longName, false,
       [](const QString& target) { return put(target, "someone else's"); },
       // cut to the longest name a file system takes
       QString(255 - 8, QLatin1Char('n')) + " (1).txt"},
  };
  const QByteArray before = "what stood there at the start";
  const QByteArray downloaded = "the downloaded file";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(c.file);
    if (c.existedAtStart) {
      ASSERT_TRUE(put(target, before));
    }
    const FileState atStart = FileState::of(target);
    ReplacingFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(downloaded));
    ASSERT_TRUE(c.meanwhile(target));
    const FileState meanwhile = FileState::of(target);
    const QByteArray standing = contentsOf(target);

    const QString saved = file.commitUnlessChanged(atStart);
    const QString expected = c.savedAs.isEmpty() ? target : folder.filePath(c.savedAs);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(contentsOf(expected), downloaded);
    if (!c.savedAs.isEmpty()) {
      EXPECT_EQ(contentsOf(target), standing) << "the changed file was replaced";
      EXPECT_TRUE(FileState::of(target) == meanwhile) << "the changed file was touched";
    }
    // Nothing else is left: no part, no other name.
    QStringList files{c.file};
    if (!c.savedAs.isEmpty()) files << c.savedAs;
    if (c.savedAs == "notes (2).txt") files << "notes (1).txt";
    files.sort();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
  }
}

}  // namespace
