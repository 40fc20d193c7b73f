/*
 * Decoded pictures and fetched bytes share one QCache with costs in bytes, so inserting either
 * kind can evict the other.
 */
#include "commons/widgets/picture_cache.h"

PictureCache::PictureCache(qint64 capacityBytes) : _entries(capacityBytes) {}

std::optional<QImage> PictureCache::find(const QString& key) {
  const Entry* found = _entries.object(pictureKey(key));
  if (found == nullptr) return std::nullopt;
  // The copy shares its pixels with the entry and keeps them alive if a later insert evicts it.
  return found->picture;
}

void PictureCache::insert(const QString& key, const QImage& picture) {
  // QCache drops an entry that costs more than the whole cache instead of keeping it.
  _entries.insert(pictureKey(key), new Entry{picture, {}}, picture.sizeInBytes());
}

std::optional<QByteArray> PictureCache::findFetched(const QString& address) {
  const Entry* found = _entries.object(fetchedKey(address));
  if (found == nullptr) return std::nullopt;
  return found->fetched;
}

void PictureCache::insertFetched(const QString& address, const QByteArray& bytes) {
  // Only the payload is charged: 2000 fetched bytes cost 2000, the key and Entry nothing.
  _entries.insert(fetchedKey(address), new Entry{{}, bytes}, bytes.size());
}

PictureCache& PictureCache::shared() {
  static PictureCache cache(sharedCapacity);
  return cache;
}
