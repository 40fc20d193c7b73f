#include "box.h"

namespace kvstore {

BoxBase::BoxBase(std::string name, std::filesystem::path path, std::shared_ptr<StoreCore> core,
                 Entries entries, bool savesHeld)
    : _name(std::move(name)),
      _path(std::move(path)),
      _core(std::move(core)),
      _entries(std::move(entries)),
      _savesHeld(savesHeld) {}

const Value* BoxBase::find(const std::string& key) const {
  const auto it = _entries.find(key);
  return it == _entries.end() ? nullptr : &it->second;
}

void BoxBase::putValue(const std::string& key, Value value, WriteQueue::Done done) {
  // Encode now, on the caller's thread: the save carries the box exactly as it is at the put,
  // and the writer thread never touches objects that the caller goes on changing.
  Entries next = _entries;
  next.insert_or_assign(key, std::move(value));
  if (_savesHeld) {
    _entries = std::move(next);
    _core->queue.enqueueHeld(std::move(done));
    return;
  }
  std::string bytes = encodeBoxFile(next, _core->registry);
  _entries = std::move(next);
  _core->queue.enqueue(_path, std::move(bytes), std::move(done));
}

}  // namespace kvstore
