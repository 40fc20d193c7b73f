#include "commons/utils/file_utils.h"

#include <archive.h>
#include <archive_entry.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <memory>
#include <stdexcept>
#include <string>

namespace file_utils {

namespace {

QString hex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

QByteArray readWhole(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    throw std::runtime_error("File does not exist at path: " + path.toStdString());
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Cannot read the file at path: " + path.toStdString());
  }
  return file.readAll();
}

// The archive's bytes as libarchive writes them.
la_ssize_t appendBlock(struct archive*, void* sink, const void* buffer, size_t length) {
  static_cast<std::string*>(sink)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

void check(struct archive* archive, int status) {
  if (status < ARCHIVE_OK) {
    const char* reason = archive_error_string(archive);
    throw std::runtime_error(std::string("Cannot build the tar archive: ") +
                             (reason != nullptr ? reason : "unknown error"));
  }
}

// A tar with one regular file, in memory.
std::string tarOf(const QByteArray& content, const QString& entryPath) {
  std::string bytes;
  std::unique_ptr<struct archive, decltype(&archive_write_free)> archive(archive_write_new(),
                                                                         &archive_write_free);
  std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                             &archive_entry_free);
  if (!archive || !entry) throw std::bad_alloc();
  check(archive.get(), archive_write_set_format_pax_restricted(archive.get()));
  check(archive.get(), archive_write_add_filter_none(archive.get()));
  check(archive.get(),
        archive_write_open2(archive.get(), &bytes, nullptr, &appendBlock, nullptr, nullptr));

  const std::string name = entryPath.toStdString();
  archive_entry_set_pathname_utf8(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), content.size());
  archive_entry_set_mtime(entry.get(), QDateTime::currentSecsSinceEpoch(), 0);
  check(archive.get(), archive_write_header(archive.get(), entry.get()));
  if (!content.isEmpty()) {
    const la_ssize_t written =
        archive_write_data(archive.get(), content.constData(), size_t(content.size()));
    if (written != content.size()) check(archive.get(), ARCHIVE_FATAL);
  }
  check(archive.get(), archive_write_close(archive.get()));
  return bytes;
}

}  // namespace

QString computeMd5(const QString& path) {
  return hex(QCryptographicHash::hash(readWhole(path), QCryptographicHash::Md5));
}

QString computeStreamedMd5(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Cannot read the file at path: " + path.toStdString());
  }
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) {
    throw std::runtime_error("Cannot read the file at path: " + path.toStdString());
  }
  return hex(hash.result());
}

std::int64_t compressSingleFileToTar(const QString& sourcePath, const QString& tarPath,
                                     const QString& entryPath) {
  const std::string archive = tarOf(readWhole(sourcePath), entryPath);
  QSaveFile out(tarPath);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(archive.data(), qint64(archive.size())) != qint64(archive.size()) ||
      !out.commit()) {
    throw std::runtime_error("Cannot write the tar archive at path: " + tarPath.toStdString());
  }
  return std::int64_t(archive.size());
}

void deleteFile(const QString& path) { QFile::remove(path); }

QString fileExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return QLatin1Char('.') + (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

}  // namespace file_utils
