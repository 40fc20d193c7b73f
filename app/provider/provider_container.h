#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Holds the application's notifiers and services: one instance per type, created the first
// time it is read and kept until the container goes, when they are destroyed in the reverse
// order of their creation. A type is made with its constructor taking the container, or its
// default constructor, unless a factory was given for it (abstract services need one).
// Used on the UI thread only.
class ProviderContainer {
 public:
  template <class T>
  using Factory = std::function<std::unique_ptr<T>(ProviderContainer&)>;

  ProviderContainer() = default;
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  // The one instance of T, created now when there is none yet.
  template <class T>
  T& read() {
    const std::type_index type = typeid(T);
    if (auto it = _instances.find(type); it != _instances.end()) {
      return *static_cast<T*>(it->second);
    }
    if (_disposing) throw std::logic_error(std::string("read during disposal: ") + type.name());
    if (!_creating.insert(type).second) {
      throw std::logic_error(std::string("provider depends on itself: ") + type.name());
    }
    std::shared_ptr<T> instance;
    try {
      instance = create<T>();
    } catch (...) {
      _creating.erase(type);
      throw;
    }
    _creating.erase(type);
    T& result = *instance;
    _instances.emplace(type, &result);
    _creationOrder.emplace_back(type, std::move(instance));
    return result;
  }

  // Whether T has been created.
  template <class T>
  bool contains() const {
    return _instances.contains(typeid(T));
  }

  // Makes T with `factory` instead of its constructor (a test double, or the implementation of
  // an interface). Only before T is first read.
  template <class T>
  void overrideWith(Factory<T> factory) {
    if (contains<T>()) throw std::logic_error("override after first read");
    _factories[typeid(T)] = [factory = std::move(factory)](ProviderContainer& container) {
      return std::shared_ptr<void>(factory(container));
    };
  }

 private:
  template <class T>
  std::shared_ptr<T> create() {
    if (auto it = _factories.find(typeid(T)); it != _factories.end()) {
      auto made = std::static_pointer_cast<T>(it->second(*this));
      if (!made) throw std::logic_error(std::string("factory made nothing: ") + typeid(T).name());
      return made;
    }
    if constexpr (std::is_constructible_v<T, ProviderContainer&>) {
      return std::make_shared<T>(*this);
    } else if constexpr (std::is_default_constructible_v<T>) {
      return std::make_shared<T>();
    } else {
      throw std::logic_error(std::string("no factory for ") + typeid(T).name());
    }
  }

  std::unordered_map<std::type_index, void*> _instances;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> _creationOrder;  // owners
  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(ProviderContainer&)>>
      _factories;
  std::unordered_set<std::type_index> _creating;
  bool _disposing = false;
};
