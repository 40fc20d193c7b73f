// A whole download put in place only when its target is as it was when the download began:
// what stood there is replaced; a file put there or changed since, or a folder of its name, stays,
// and the download is saved beside it under the first free name "<name> (<n>).<extension>", cut
// to the longest name a file system takes at a character's end. The same holds in a folder whose
// file system has neither renames that refuse to replace nor hard links.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "commons/download/replacing_file.h"
#include "plain_renames_only.h"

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
  enum class Standing { nothing, file, folder };  // under the target's name at the start
  const QString longName = QString(250, QLatin1Char('n')) + ".txt";
  // 244 bytes and a character of four (two UTF-16 units): with " (1).txt" one byte too long.
  const QString smile = QString::fromUcs4(U"\U0001F600");
  const QString splitName = QString(244, QLatin1Char('n')) + smile + ".txt";
  const struct {
    const char* name;
    QString file;
    Standing atStart;
    std::function<bool(const QString& target)> meanwhile;  // done between start and commit
    QString savedAs;                                       // empty: the target itself
  } cases[] = {
      {"untouched", "notes.txt", Standing::file, [](const QString&) { return true; }, {}},
      {"absent throughout",
       "notes.txt",
       Standing::nothing,
       [](const QString&) { return true; },
       {}},
      {"put there since", "notes.txt", Standing::nothing,
       [](const QString& target) { return put(target, "someone else's"); }, "notes (1).txt"},
      {"edited since", "notes.txt", Standing::file,
       [](const QString& target) { return put(target, "the user's edit, longer"); },
       "notes (1).txt"},
      {"removed since",
       "notes.txt",
       Standing::file,
       [](const QString& target) { return QFile::remove(target); },
       {}},
      {"changed, the first free name taken", "notes.txt", Standing::file,
       [](const QString& target) {
         return put(target, "the user's edit, longer") &&
                put(QFileInfo(target).dir().filePath("notes (1).txt"), "kept too");
       },
       "notes (2).txt"},
      {"a folder of the name at the start", "notes.txt", Standing::folder,
       [](const QString&) { return true; }, "notes (1).txt"},
      {"a folder of the name made since", "notes.txt", Standing::nothing,
       [](const QString& target) { return QDir().mkdir(target); }, "notes (1).txt"},
      {"a hidden file's name", ".notes", Standing::nothing,
       [](const QString& target) { return put(target, "someone else's"); }, ".notes (1)"},
      {"a name without an extension", "README", Standing::nothing,
       [](const QString& target) { return put(target, "someone else's"); }, "README (1)"},
      {"a name as long as a name can be", longName, Standing::nothing,
       [](const QString& target) { return put(target, "someone else's"); },
       // cut to the longest name a file system takes
       QString(255 - 8, QLatin1Char('n')) + " (1).txt"},
      {"a long name whose cut falls inside a character", splitName, Standing::nothing,
       [](const QString& target) { return put(target, "someone else's"); },
       // the whole character goes, never half of it
       QString(244, QLatin1Char('n')) + " (1).txt"},
  };
  const QByteArray before = "what stood there at the start";
  const QByteArray downloaded = "the downloaded file";
  for (const bool plainRenamesOnly : {false, true}) {
    SCOPED_TRACE(plainRenamesOnly ? "neither no-replace renames nor links"
                                  : "no-replace renames and links");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      QTemporaryDir folder;
      ASSERT_TRUE(folder.isValid());
      const QString target = folder.filePath(c.file);
      if (c.atStart == Standing::file) {
        ASSERT_TRUE(put(target, before));
      }
      if (c.atStart == Standing::folder) {
        ASSERT_TRUE(QDir().mkpath(target + "/kept"));
      }
      std::optional<PlainRenamesOnly> fileSystem;
      if (plainRenamesOnly) fileSystem.emplace();
      const FileState atStart = FileState::of(target);
      ReplacingFile file(target);
      ASSERT_TRUE(file.open());
      ASSERT_TRUE(file.write(downloaded));
      ASSERT_TRUE(c.meanwhile(target));
      const FileState meanwhile = FileState::of(target);
      const QByteArray standing = contentsOf(target);

      const QString saved = file.commitUnlessChanged(atStart);
      const bool refused = PlainRenamesOnly::refused() > 0;
      fileSystem.reset();
      const QString expected = c.savedAs.isEmpty() ? target : folder.filePath(c.savedAs);
      EXPECT_EQ(saved, expected);
      EXPECT_EQ(contentsOf(expected), downloaded);
      if (!c.savedAs.isEmpty()) {
        EXPECT_EQ(contentsOf(target), standing) << "the changed file was replaced";
        EXPECT_TRUE(FileState::of(target) == meanwhile) << "the changed file was touched";
      }
      // Only a target still as it was is replaced by a plain rename at once; every other
      // commit asked the file system for what it has not.
      if (plainRenamesOnly && !(c.savedAs.isEmpty() && meanwhile.exists)) {
        EXPECT_TRUE(refused) << "the file system's refusals were never met";
      }
      if (c.atStart == Standing::folder) {
        EXPECT_TRUE(QFileInfo(target + "/kept").isDir()) << "the folder's content went";
      }
      // Nothing else is left: no part, no other name.
      QStringList files;
      if (QFileInfo(target).isFile()) files << c.file;
      if (!c.savedAs.isEmpty()) files << c.savedAs;
      if (c.savedAs == "notes (2).txt") files << "notes (1).txt";
      files.sort();
      EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    }
  }
}

}  // namespace
