#include "commons/download/file_download.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "commons/download/download_parts.h"
#include "commons/network/reader/answer_reader.h"
#include "commons/network/reader/network_reply.h"

namespace {

constexpr qint64 kReadAheadBytes = 4 << 20;
// Nothing received for this long ends an attempt.
constexpr std::chrono::milliseconds kIdleTimeout{60'000};

// The downloads that have started and not ended, by runningKey.
QHash<QString, FileDownload*>& runningDownloads() {
  static QHash<QString, FileDownload*> downloads;
  return downloads;
}

// One address into one file: the same address into another folder, or another address into the
// same file, is another download.
QString runningKey(const QUrl& url, const QString& targetPath) {
  return url.toString(QUrl::FullyEncoded) + QLatin1Char('\n') +
         QDir::cleanPath(QFileInfo(targetPath).absoluteFilePath());
}

bool hasEnded(DownloadStatus status) {
  return status == DownloadStatus::complete || status == DownloadStatus::notFound ||
         status == DownloadStatus::failed;
}

}  // namespace

FileDownload* FileDownload::running(const QUrl& url, const QString& targetPath) {
  return runningDownloads().value(runningKey(url, targetPath), nullptr);
}

void FileDownload::markRunning() {
  _runningKey = runningKey(_url, targetPath());
  // A second download of the same file started anyway is the one found from now on.
  runningDownloads().insert(_runningKey, this);
}

void FileDownload::unmarkRunning() {
  if (_runningKey.isEmpty()) return;
  const auto found = runningDownloads().constFind(_runningKey);
  if (found != runningDownloads().constEnd() && found.value() == this) {
    runningDownloads().erase(found);
  }
  _runningKey.clear();
}

FileDownload::FileDownload(QUrl url, QString folder, QString fileName, Options options,
                           QObject* parent)
    : QObject(parent),
      _url(std::move(url)),
      _folder(std::move(folder)),
      _fileName(std::move(fileName)),
      _options(options) {}

FileDownload::~FileDownload() {
  if (_reply) {
    _reply->disconnect(this);
    _reply->abort();
    _reply->deleteLater();
  }
  unmarkRunning();
}

QString FileDownload::targetPath() const { return QDir(_folder).filePath(_fileName); }

void FileDownload::start() {
  if (_status != DownloadStatus::enqueued) return;
  setStatus(DownloadStatus::running);
  const bool https = _url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const bool http = _url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
  // A file named like a part would be taken for a killed download's leftover and removed.
  if (!(https || (http && _options.allowHttp)) || _url.host().isEmpty() ||
      download_parts::isPartName(_fileName) || !QDir().mkpath(_folder)) {
    setStatus(DownloadStatus::failed);
    return;
  }
  _targetAtStart = FileState::of(targetPath());
  markRunning();
  attempt();
}

void FileDownload::attempt() {
  ++_attempts;
  _writeFailed = false;
  _received = 0;
  _tooLarge = false;
  _tooSlow = false;
  _part = std::make_unique<ReplacingFile>(targetPath());
  if (!_part->open()) {
    _part.reset();
    setStatus(DownloadStatus::failed);
    return;
  }
  // Redirects are followed while they are no less safe (never from HTTPS to plain HTTP).
  NetworkRequest request{.url = _url, .followRedirects = true, .idleTimeout = kIdleTimeout};
  auto* reply = new NetworkReply(AnswerReader::gui(), std::move(request));
  // Read ahead by a bounded amount only: the answer waits at its peer while this thread is
  // slower, and an answer longer than maxBytes is refused before much more of it has come.
  reply->setReadBufferSize(kReadAheadBytes);
  _reply = reply;
  connect(reply, &NetworkReply::metaDataChanged, this, [this, reply] {
    if (reply->contentLength().value_or(0) > _options.maxBytes) refuseTooLarge(reply);
  });
  connect(reply, &NetworkReply::readyRead, this, [this, reply] {
    if (_tooLarge) return;
    if (beyondBound(*reply)) {
      refuseTooLarge(reply);
      return;
    }
    const QByteArray bytes = reply->readAll();
    _received += bytes.size();
    // A short write (a full disk) ends the download at once: the rest would be lost as well.
    if (_part && !writePart(bytes)) reply->abort();
  });
  connect(reply, &NetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    emit progress(total > 0 ? double(received) / double(total) : -1.0);
  });
  connect(reply, &NetworkReply::finished, this, &FileDownload::finished);
  guardTransferRate(reply, _options.minimumRate, [this, reply] {
    _tooSlow = true;
    reply->abort();
  });
}

bool FileDownload::beyondBound(const NetworkReply& reply) const {
  return _received + reply.bytesAvailable() > _options.maxBytes;
}

void FileDownload::refuseTooLarge(NetworkReply* reply) {
  if (_tooLarge) return;
  _tooLarge = true;
  // Queued: the reply must not be finished inside its own signal.
  QMetaObject::invokeMethod(
      reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

void FileDownload::finished() {
  NetworkReply* reply = _reply;
  _reply = nullptr;
  if (reply == nullptr) return;
  reply->deleteLater();
  const int httpStatus = reply->hasHead() ? reply->status() : 0;
  if (beyondBound(*reply)) _tooLarge = true;
  // A redirect left unfollowed (to a less safe address) is a failure too, and so is a body cut
  // short of the end its head or framing announced.
  const bool ok = reply->failure() == NetworkReply::Failure::none && httpStatus >= 200 &&
                  httpStatus < 300 && !_tooLarge;
  if (ok && _part) {
    if (writePart(reply->readAll())) {
      if (_options.keepChangedTarget) {
        _savedPath = _part->commitUnlessChanged(_targetAtStart);
      } else if (_part->commit()) {
        _savedPath = targetPath();
      }
    }
    const bool written = !_savedPath.isEmpty();
    _part.reset();
    if (written) emit progress(1.0);
    setStatus(written ? DownloadStatus::complete : DownloadStatus::failed);
    return;
  }
  _part.reset();  // the part goes; a file of the name from before stays
  if (httpStatus == 404) {
    setStatus(DownloadStatus::notFound);
    return;
  }
  // Trying again cannot help while the disk stays full, nor fetch a shorter file, nor make a
  // peer that trickles its bytes send them faster or end a head that has no end.
  if (_writeFailed || _tooLarge || _tooSlow ||
      reply->failure() == NetworkReply::Failure::headTooLarge) {
    setStatus(DownloadStatus::failed);
    return;
  }
  retryOrFail();
}

bool FileDownload::writePart(const QByteArray& bytes) {
  if (!_writeFailed && !_part->write(bytes)) _writeFailed = true;
  return !_writeFailed;
}

void FileDownload::retryOrFail() {
  if (_attempts > _options.retries) {
    setStatus(DownloadStatus::failed);
    return;
  }
  _retry.start(_options.retryDelay, [this] { attempt(); });
}

void FileDownload::setStatus(DownloadStatus status) {
  _status = status;
  if (hasEnded(status)) unmarkRunning();
  emit statusChanged(status);
}
