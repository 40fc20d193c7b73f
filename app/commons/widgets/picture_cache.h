#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>
#include <optional>

// Pictures already decoded, kept by a key of the caller's (an address and the size it is shown
// at), and the fetched bytes of pictures that may have to be decoded again at a larger size,
// kept by their address. Both are bounded together by the bytes they take: when a new entry
// needs room, the one used least recently goes first, and an entry larger than the whole cache
// is not kept. One thread only.
class PictureCache {
 public:
  explicit PictureCache(qint64 capacityBytes);

  // The picture under `key`, which then counts as the most recently used entry.
  std::optional<QImage> find(const QString& key);
  void insert(const QString& key, const QImage& picture);
  bool contains(const QString& key) const { return _entries.contains(pictureKey(key)); }

  // The bytes fetched from `address`, which then count as the most recently used entry.
  std::optional<QByteArray> findFetched(const QString& address);
  void insertFetched(const QString& address, const QByteArray& bytes);

  // The bytes of the entries kept now, and the most they may take.
  qint64 bytes() const { return _entries.totalCost(); }
  qint64 capacity() const { return _entries.maxCost(); }

  // The cache of the network pictures (UI thread).
  static PictureCache& shared();
  static constexpr qint64 sharedCapacity = 48 * 1024 * 1024;

 private:
  // Either a decoded picture or the bytes it was fetched as.
  struct Entry {
    QImage picture;
    QByteArray fetched;
  };
  // The two kinds of entry live under keys of their own, so that neither can stand for the other.
  static QString pictureKey(const QString& key) { return QLatin1Char('p') + key; }
  static QString fetchedKey(const QString& address) { return QLatin1Char('f') + address; }

  QCache<QString, Entry> _entries;
};
