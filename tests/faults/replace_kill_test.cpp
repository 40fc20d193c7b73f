// A download (the clipboard's files, the upgrade package) and a screenshot that replace an older
// file of their name, killed at the very moment they replace it: strace runs the writer and
// kills it (SIGKILL) as it enters the rename. The older file must still be whole under its name
// and the new one complete beside it. An uninterrupted run then shows, in strace's record, the
// order of the steps: the new file written and flushed to disk before it is renamed over the
// older one, which is never removed first.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "contained_process.h"
#include "fake_service.h"
#include "figures.h"
#include "scoped_env.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray png(int blue) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(qRgba(0, 0, blue, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A whole picture of the writer's frame (64 × 64 of the given blue).
bool isPicture(const QByteArray& bytes, int blue) {
  const QImage image = QImage::fromData(bytes, "PNG");
  return image.size() == QSize(64, 64) && image.pixel(0, 0) == qRgba(0, 0, blue, 255) &&
         image.pixel(63, 63) == qRgba(0, 0, blue, 255);
}

struct WriterRun {
  std::vector<std::string> output;  // the writer's lines
  QStringList trace;                // strace's record of the file steps
};

// Runs the writer under strace to its end; with `killAtRename`, strace kills it as it enters a
// rename.
WriterRun runWriter(const std::vector<std::string>& writer, const QString& traceFile,
                    bool killAtRename) {
  QStringList args = {"-f",
                      "-q",
                      "-y",
                      "-o",
                      traceFile,
                      "-e",
                      "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat"};
  if (killAtRename)
    args << "-e"
         << "inject=rename,renameat,renameat2:signal=KILL";
  args << "--";
  for (const std::string& arg : writer) args << QString::fromStdString(arg);
  // Should the run not end, strace goes with its writer when this returns.
  test_support::ContainedProcess strace;
  strace.start(QStringLiteral("/usr/bin/strace"), args);
  // Bounds a hang only: a sanitised writer under a tracer is slow on a busy machine.
  EXPECT_TRUE(strace.waitForFinished(300'000)) << "the writer did not end";
  WriterRun run;
  for (const QByteArray& line : strace.readAllStandardOutput().split('\n')) {
    if (!line.isEmpty()) run.output.push_back(line.toStdString());
  }
  run.trace = QString::fromUtf8(readAll(traceFile)).split('\n', Qt::SkipEmptyParts);
  return run;
}

// The index of the first line of the record that matches, or -1.
qsizetype firstLine(const QStringList& trace, const QRegularExpression& pattern) {
  for (qsizetype i = 0; i < trace.size(); ++i) {
    if (pattern.match(trace[i]).hasMatch()) return i;
  }
  return -1;
}

// The paths in the folder that match the part pattern.
QStringList partsIn(const QString& folder, const QString& partPattern) {
  const QRegularExpression whole(QRegularExpression::anchoredPattern(partPattern));
  QStringList parts;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (whole.match(folder + "/" + name).hasMatch()) parts << folder + "/" + name;
  }
  return parts;
}

// The record shows the part flushed to disk, then renamed over the target, which was never
// removed before.
void expectFlushedThenRenamed(const QStringList& trace, const QString& target,
                              const QString& part) {
  const QString whole = QRegularExpression::escape(target);
  const qsizetype synced =
      firstLine(trace, QRegularExpression("f(data)?sync\\(\\d+<" + part + ">"));
  const qsizetype renamed =
      firstLine(trace, QRegularExpression("rename(at2?)?\\(.*\"" + part + "\".*\"" + whole + "\""));
  const qsizetype removed =
      firstLine(trace, QRegularExpression("unlink(at)?\\(.*\"" + whole + "\""));
  const std::string record = trace.join('\n').toStdString();
  EXPECT_GE(synced, 0) << "the part was never flushed to disk:\n" << record;
  EXPECT_GT(renamed, synced) << "not renamed over the target after the flush:\n" << record;
  EXPECT_TRUE(removed < 0 || removed > renamed) << "the older file was removed first:\n" << record;
}

TEST(KillAtReplace, TheOlderFileStaysWholeUntilTheNewOneTakesItsPlace) {
  // The sanitiser's leak check cannot run under a tracer.
  test_support::ScopedEnv noLeakCheck("ASAN_OPTIONS",
                                      qgetenv("ASAN_OPTIONS") + QByteArray(":detect_leaks=0"));
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  fake_service::FakeService server;
  server.start();
  std::string package;
  for (int i = 0; package.size() < 300'000; ++i)
    package += "new package line " + std::to_string(i) + "\n";
  fake_service::Reply reply;
  reply.body = package;
  reply.contentType = "application/octet-stream";
  server.reply("GET", "/files/package.bin", reply);

  const struct {
    const char* fault;
    const char* unit;  // what the user loses when the older file goes
    QString target;
    QString part;  // a pattern of the part's path
    QByteArray older;
    std::vector<std::string> writer;
    std::function<bool(const QByteArray&)> isNew;
    const char* done;
  } cases[] = {
      {"SIGKILL as a download replaces its file",
       "downloaded files",
       folder.filePath("package.bin"),
       QRegularExpression::escape(folder.filePath(".package.bin.")) + "[0-9a-f]{16}\\.veyra-part",
       QByteArray("older package\n").repeated(500),
       {FAULT_REPLACE_CHILD, "download", server.baseUrl() + "/files/package.bin",
        folder.path().toStdString(), "package.bin"},
       [&package](const QByteArray& bytes) { return bytes.toStdString() == package; },
       "complete"},
      {"SIGKILL as a screenshot replaces its file",
       "screenshots",
       folder.filePath("shot.png"),
       QRegularExpression::escape(folder.filePath("shot.png.part")),
       png(10),
       {FAULT_REPLACE_CHILD, "picture", folder.filePath("shot.png").toStdString(), "64", "64",
        "200"},
       [](const QByteArray& bytes) { return isPicture(bytes, 200); },
       "written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    fault_test::Figures figures{c.fault, 0, 0, 0, c.unit};
    writeAll(c.target, c.older);

    const WriterRun killed = runWriter(c.writer, folder.filePath("killed.trace"), true);
    ++figures.injected;
    // Lost: the older file, when it is not whole under its name.
    const bool olderWhole = readAll(c.target) == c.older;
    figures.lost = olderWhole ? 0 : 1;
    const std::string record = killed.trace.join('\n').toStdString();
    ASSERT_GE(firstLine(killed.trace, QRegularExpression("\\+\\+\\+ killed by SIGKILL")), 0)
        << "the writer was not killed at its rename:\n"
        << record;
    EXPECT_EQ(killed.output, std::vector<std::string>()) << "it ended as if written";
    EXPECT_TRUE(olderWhole) << "the older file is not whole under its name";
    const QStringList parts = partsIn(folder.path(), c.part);
    ASSERT_EQ(parts.size(), 1) << "no part of the killed writer";
    EXPECT_TRUE(c.isNew(readAll(parts.first()))) << "the new file was not complete";
    expectFlushedThenRenamed(killed.trace, c.target, c.part);
    if (olderWhole) ++figures.survived;

    // Not killed, the control: the new file takes the older one's place, and nothing else is
    // left.
    const WriterRun whole = runWriter(c.writer, folder.filePath("whole.trace"), false);
    ++figures.controls;
    const bool replaced =
        whole.output == std::vector<std::string>({c.done}) && c.isNew(readAll(c.target));
    EXPECT_EQ(whole.output, std::vector<std::string>({c.done}));
    EXPECT_TRUE(c.isNew(readAll(c.target)));
    // A part of a name of its own is left by the killed writer alone (the next start removes
    // it); one of a fixed name was taken over and renamed.
    EXPECT_TRUE(partsIn(folder.path(), c.part).isEmpty() || partsIn(folder.path(), c.part) == parts)
        << partsIn(folder.path(), c.part).join(' ').toStdString();
    expectFlushedThenRenamed(whole.trace, c.target, c.part);
    if (replaced) ++figures.controlsPassed;
    figures.report();
    EXPECT_EQ(figures.lost, 0);
  }
}

}  // namespace
