#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "adapter_registry.h"
#include "box_file.h"
#include "write_queue.h"

namespace kvstore {

// What a store shares with its boxes; it lives as long as either.
struct StoreCore {
  explicit StoreCore(RenameFunction rename) : queue(std::move(rename)) {}
  AdapterRegistry registry;
  WriteQueue queue;
};

// An open box: its entries in memory and the file they are saved to. Used from one thread
// (the UI thread); every put saves the whole box in the background.
class BoxBase {
 public:
  // With `savesHeld`, puts change the entries in memory only (see Store::openBoxHeld).
  BoxBase(std::string name, std::filesystem::path path, std::shared_ptr<StoreCore> core,
          Entries entries, bool savesHeld = false);
  virtual ~BoxBase() = default;
  BoxBase(const BoxBase&) = delete;
  BoxBase& operator=(const BoxBase&) = delete;

  const std::string& name() const { return _name; }
  const std::filesystem::path& path() const { return _path; }
  bool isEmpty() const { return _entries.empty(); }
  std::size_t length() const { return _entries.size(); }
  bool containsKey(const std::string& key) const { return _entries.contains(key); }
  // True when puts are not saved: the box file could not be read and is kept as it is.
  bool savesHeld() const { return _savesHeld; }

  // Waits until every save queued so far (by any box of the store) has finished.
  void flush() { _core->queue.flush(); }

 protected:
  const Value* find(const std::string& key) const;
  // Stores the value, then queues a save of the box as it is now. `done` runs on the writer
  // thread with the outcome of that save (false, without a write, while saves are held).
  void putValue(const std::string& key, Value value, WriteQueue::Done done);
  const AdapterRegistry& registry() const { return _core->registry; }

 private:
  std::string _name;
  std::filesystem::path _path;
  std::shared_ptr<StoreCore> _core;
  Entries _entries;
  bool _savesHeld;
};

// A box whose entries are objects of type T (its adapter must be registered).
template <class T>
class Box : public BoxBase {
 public:
  using BoxBase::BoxBase;

  // The box's own instance under the key, or null. Changes to it are saved by the next put.
  std::shared_ptr<T> get(const std::string& key) const {
    const Value* value = find(key);
    const Object* object = value ? value->get<Object>() : nullptr;
    return object ? std::static_pointer_cast<T>(object->pointer) : nullptr;
  }

  // Keeps `object` (itself, not a copy) under the key and queues a save.
  void put(const std::string& key, std::shared_ptr<T> object, WriteQueue::Done done = {}) {
    if (!object) throw std::invalid_argument("no object to put");
    const TypeAdapterBase* adapter = registry().byType(typeid(T));
    if (!adapter) throw std::logic_error("no adapter registered for the box's type");
    putValue(key, Value(Object{adapter->typeId(), std::move(object)}), std::move(done));
  }
};

}  // namespace kvstore
