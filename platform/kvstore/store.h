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
  // when it is open already. A missing file gives an empty box. Throws BoxReadError when the
  // file cannot be read or holds anything but objects of T, leaving the file as it is.
  template <class T>
  std::shared_ptr<Box<T>> openBox(const std::string& name) {
    const TypeAdapterBase* adapter = _core->registry.byType(typeid(T));
    if (!adapter) throw std::logic_error("open a box only after registering its adapter");
    if (auto open = _open.find(name); open != _open.end()) {
      auto box = std::dynamic_pointer_cast<Box<T>>(open->second);
      if (!box) throw std::logic_error("box \"" + name + "\" is open for another type");
      return box;
    }
    const std::filesystem::path path = boxPath(name);
    auto box = std::make_shared<Box<T>>(name, path, _core, readEntries(path, adapter->typeId()));
    _open.emplace(name, box);
    return box;
  }

  // Waits until every save queued so far has finished.
  void flush() { _core->queue.flush(); }

  std::filesystem::path boxPath(const std::string& name) const;

 private:
  Entries readEntries(const std::filesystem::path& path, std::uint8_t typeId);

  std::filesystem::path _home;
  std::shared_ptr<StoreCore> _core;
  std::map<std::string, std::shared_ptr<BoxBase>> _open;
};

}  // namespace kvstore
