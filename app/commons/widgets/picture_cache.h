#pragma once

#include <QCache>
#include <QImage>
#include <QString>
#include <optional>

// Pictures already decoded, kept by a key of the caller's (an address and the size it is shown
// at), bounded by the bytes their pixels take: when a new picture needs room, the one used least
// recently goes first, and a picture larger than the whole cache is not kept. One thread only.
class PictureCache {
 public:
  explicit PictureCache(qint64 capacityBytes);

  // The picture under `key`, which then counts as the most recently used one.
  std::optional<QImage> find(const QString& key);
  void insert(const QString& key, const QImage& picture);
  bool contains(const QString& key) const { return _pictures.contains(key); }

  // The bytes of the pictures kept now, and the most they may take.
  qint64 bytes() const { return _pictures.totalCost(); }
  qint64 capacity() const { return _pictures.maxCost(); }

  // The cache of the network pictures (UI thread).
  static PictureCache& shared();
  static constexpr qint64 sharedCapacity = 48 * 1024 * 1024;

 private:
  QCache<QString, QImage> _pictures;
};
