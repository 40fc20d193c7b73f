#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include "commons/download/replacing_file.h"
#include "commons/network/transfer_rate_guard.h"
#include "commons/utils/clock_timer.h"

class NetworkReply;

// How a download stands. Only the last three end it.
enum class DownloadStatus { enqueued, running, complete, notFound, failed };

// One file fetched in the background into a folder: over HTTPS only (an address of another
// scheme fails at once, and so does a redirect away from HTTPS), written to a part file of its
// own, flushed to disk and renamed over the file of its name once complete (ReplacingFile): an
// interrupted download never looks like a finished one, and a file of that name from before
// stays whole until the new one takes its place. A transport failure or a server error is tried
// again, up to `retries` more times; a 404 answer is "not found" at once. An answer whose head
// runs past the reader's bound fails without a retry, and so does a file longer than
// `maxBytes`: at once when its length is announced, else as soon as that
// many bytes have come. An answer that falls below `minimumRate` (a peer trickling its bytes,
// which the idle time-out never catches) fails without a retry, as another try would crawl
// again. A download that has started and not ended is found by its address and file (running):
// two downloads of one file would each write a part of their own and each put its whole file in
// place as it completes, the last over whatever the user did with the first, so a request for a
// file already on its way joins the download that runs; another address into the same file
// (keepChangedTarget) leaves alone what the first one put there. Progress is reported as a
// fraction, or -1 while the size is unknown. All on the UI thread's event loop.
class FileDownload : public QObject {
  Q_OBJECT

 public:
  struct Options {
    int retries = 5;
    std::chrono::milliseconds retryDelay{1000};
    bool allowHttp = false;  // plain http besides https (the clipboard's files)
    // The longest file taken: a few times the largest upgrade package, by default.
    qint64 maxBytes = qint64(1) << 30;
    // Less than this within the window ends the attempt and the download.
    TransferRateGuard::Limits minimumRate{};
    // A file that anyone put under the target's name or changed there since the download began
    // (the user editing the file another download saved, another download of another address)
    // stays, and the download is saved beside it under a new name (savedPath).
    bool keepChangedTarget = false;
  };

  FileDownload(QUrl url, QString folder, QString fileName, Options options,
               QObject* parent = nullptr);
  ~FileDownload() override;

  void start();
  DownloadStatus status() const { return _status; }
  const QUrl& url() const { return _url; }
  // The finished file's path.
  QString targetPath() const;
  // Where the download was saved once complete: targetPath, or the name beside it that a
  // changed target left it (keepChangedTarget). Empty until then.
  const QString& savedPath() const { return _savedPath; }
  int attempts() const { return _attempts; }

  // The download of this process that fetches `url` into the file at `targetPath`, started and
  // not ended; null when there is none.
  static FileDownload* running(const QUrl& url, const QString& targetPath);

 signals:
  void statusChanged(DownloadStatus status);
  void progress(double fraction);

 private:
  void attempt();
  void finished();
  void setStatus(DownloadStatus status);
  void retryOrFail();
  // Whether the body received and waiting to be read is longer than maxBytes.
  bool beyondBound(const NetworkReply& reply) const;
  // Ends the attempt whose answer is longer than maxBytes.
  void refuseTooLarge(NetworkReply* reply);
  // Appends to the part file; false once any write of this attempt came up short.
  bool writePart(const QByteArray& bytes);
  // Makes this download the one `running` finds for its address and file, until it ends.
  void markRunning();
  void unmarkRunning();

  QUrl _url;
  QString _folder;
  QString _fileName;
  Options _options;
  DownloadStatus _status = DownloadStatus::enqueued;
  int _attempts = 0;
  std::unique_ptr<ReplacingFile> _part;
  bool _writeFailed = false;
  qint64 _received = 0;  // body bytes of this attempt
  bool _tooLarge = false;
  bool _tooSlow = false;  // the attempt fell below the minimum rate
  QString _runningKey;    // under which `running` finds it; empty when it does not
  FileState _targetAtStart;
  QString _savedPath;
  QPointer<NetworkReply> _reply;
  ClockTimer _retry;
};
