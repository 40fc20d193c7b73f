// The writers that put a downloaded file or a screenshot in place of an older one, for the
// replace tests: one write to its end, in a process of its own, so that the test can kill it
// at the moment it replaces the file (under strace, which tells what it did and when).
//   fault_replace_child download <url> <folder> <name>
//     the application's download into the folder; prints "complete", "notFound" or "failed"
//   fault_replace_child picture <path> <width> <height> <blue>
//     the runner's PNG writer with a frame of one colour; prints "written"
#include <QCoreApplication>
#include <QEventLoop>
#include <QUrl>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "commons/download/file_download.h"
#include "sessions/png_writer.h"

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

int download(const QString& url, const QString& folder, const QString& name) {
  FileDownload task(QUrl(url), folder, name,
                    FileDownload::Options{.retries = 0, .allowHttp = true});
  QEventLoop loop;
  DownloadStatus end = DownloadStatus::failed;
  QObject::connect(&task, &FileDownload::statusChanged, &loop, [&](DownloadStatus status) {
    if (status == DownloadStatus::enqueued || status == DownloadStatus::running) return;
    end = status;
    loop.quit();
  });
  task.start();
  if (task.status() == DownloadStatus::running) loop.exec();
  say(end == DownloadStatus::complete   ? "complete"
      : end == DownloadStatus::notFound ? "notFound"
                                        : "failed");
  return 0;
}

int picture(const std::string& path, int width, int height, int blue) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = static_cast<std::uint8_t>(blue);
    bgra[i + 3] = 255;
  }
  SavePng(bgra.data(), width, height, path, PNG_TRANSFORM_BGR, PNG_COLOR_TYPE_RGBA);
  say("written");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "download") {
    QCoreApplication application(argc, argv);
    return download(QString::fromStdString(args[1]), QString::fromStdString(args[2]),
                    QString::fromStdString(args[3]));
  }
  if (args.size() == 5 && args[0] == "picture") {
    return picture(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4]));
  }
  std::fprintf(stderr,
               "usage: fault_replace_child download URL FOLDER NAME | picture PATH W H B\n");
  return 2;
}
