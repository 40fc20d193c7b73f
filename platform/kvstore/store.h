#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "box.h"
#include "errors.h"

namespace kvstore {

struct StoreOptions {
  RenameFunction rename;  // how a saved file replaces the box file; rename(2) when empty
};

// The store: a home folder, the registered type adapters and the boxes opened from them.
// Open boxes stay open as long as the store or a holder of the box lives.
class Store {
 public:
  explicit Store(std::filesystem::path home, StoreOptions options = {});
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Throws std::invalid_argument when the id or the type is taken.
  void registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter);

  // Opens the box "<home>/<name>.box" (names: 1 to 64 of a-z, 0-9, "_", "-"), or returns it
  // when it is open already. A missing file gives an empty box. Throws BoxCorruptError when the
  // file holds anything but a box of objects of T, and BoxReadError when it cannot be opened or
  // read; either way the file is left as it is.
  template <class T>
  std::shared_ptr<Box<T>> openBox(const std::string& name) {
    return open<T>(name, false);
  }

  // Opens the box "<name>" empty, with its saves held back: puts change its entries in memory
  // and never touch the file (their `done` is told false). For a box file that exists but
  // cannot be read for now: it must not be replaced by what this run stores. Returns the box
  // when it is open already.
  template <class T>
  std::shared_ptr<Box<T>> openBoxHeld(const std::string& name) {
    return open<T>(name, true);
  }

  // Waits until every save queued so far has finished.
  void flush() { _core->queue.flush(); }

  std::filesystem::path boxPath(const std::string& name) const;

 private:
  template <class T>
  std::shared_ptr<Box<T>> open(const std::string& name, bool held) {
    const TypeAdapterBase* adapter = _core->registry.byType(typeid(T));
    if (!adapter) throw std::logic_error("open a box only after registering its adapter");
    if (auto open = _open.find(name); open != _open.end()) {
      auto box = std::dynamic_pointer_cast<Box<T>>(open->second);
      if (!box) throw std::logic_error("box \"" + name + "\" is open for another type");
      return box;
    }
    const std::filesystem::path path = boxPath(name);
    auto box = std::make_shared<Box<T>>(
        name, path, _core, held ? Entries{} : readEntries(path, adapter->typeId()), held);
    _open.emplace(name, box);
    return box;
  }

  Entries readEntries(const std::filesystem::path& path, std::uint8_t typeId);

  std::filesystem::path _home;
  std::shared_ptr<StoreCore> _core;
  std::map<std::string, std::shared_ptr<BoxBase>> _open;
};

}  // namespace kvstore
