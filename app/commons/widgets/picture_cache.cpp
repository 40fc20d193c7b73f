#include "commons/widgets/picture_cache.h"

PictureCache::PictureCache(qint64 capacityBytes) : _pictures(capacityBytes) {}

std::optional<QImage> PictureCache::find(const QString& key) {
  const QImage* found = _pictures.object(key);
  if (found == nullptr) return std::nullopt;
  return *found;
}

void PictureCache::insert(const QString& key, const QImage& picture) {
  // QCache drops a picture that costs more than the whole cache instead of keeping it.
  _pictures.insert(key, new QImage(picture), picture.sizeInBytes());
}

PictureCache& PictureCache::shared() {
  static PictureCache cache(sharedCapacity);
  return cache;
}
