#include "commons/download/file_download.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include "commons/download/download_parts.h"
#include "commons/network/answer_length.h"

namespace {

constexpr qint64 kReadAheadBytes = 4 << 20;

QList<QSslCertificate>& extraCaCertificates() {
  static QList<QSslCertificate> certificates;
  return certificates;
}

QNetworkAccessManager& network() {
  static auto* manager = new QNetworkAccessManager();
  return *manager;
}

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

void FileDownload::setExtraCaCertificates(QList<QSslCertificate> certificates) {
  extraCaCertificates() = std::move(certificates);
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
  QNetworkRequest request(_url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(60'000);
  if (!extraCaCertificates().isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(extraCaCertificates());
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = network().get(request);
  // Read ahead by a bounded amount only: left to itself the network thread takes the whole
  // answer into memory whenever this thread is slower, and an answer longer than maxBytes is
  // then read to its end before it can be refused.
  reply->setReadBufferSize(kReadAheadBytes);
  _reply = reply;
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > _options.maxBytes) {
      refuseTooLarge(reply);
    }
  });
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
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
  connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    emit progress(total > 0 ? double(received) / double(total) : -1.0);
  });
  connect(reply, &QNetworkReply::finished, this, &FileDownload::finished);
  guardTransferRate(reply, _options.minimumRate, [this, reply] {
    _tooSlow = true;
    reply->abort();
  });
}

bool FileDownload::beyondBound(const QNetworkReply& reply) const {
  return _received + reply.bytesAvailable() > _options.maxBytes;
}

void FileDownload::refuseTooLarge(QNetworkReply* reply) {
  if (_tooLarge) return;
  _tooLarge = true;
  // Queued: the reply must not be finished inside its own signal.
  QMetaObject::invokeMethod(
      reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

void FileDownload::finished() {
  QNetworkReply* reply = _reply;
  _reply = nullptr;
  if (reply == nullptr) return;
  reply->deleteLater();
  const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (beyondBound(*reply)) _tooLarge = true;
  // A redirect left unfollowed (to a less safe address) is a failure too, and so is a body cut
  // short that the reply took for whole.
  const bool ok = reply->error() == QNetworkReply::NoError && httpStatus >= 200 &&
                  httpStatus < 300 && !_tooLarge &&
                  !endedShortOfItsLength(*reply, _received + reply->bytesAvailable());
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
  // peer that trickles its bytes send them faster.
  if (_writeFailed || _tooLarge || _tooSlow) {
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
