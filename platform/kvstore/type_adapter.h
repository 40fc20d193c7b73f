#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>

#include "binary_reader.h"
#include "binary_writer.h"

namespace kvstore {

// Turns objects of one type into bytes and back; registered with the store under a type id.
class TypeAdapterBase {
 public:
  virtual ~TypeAdapterBase() = default;
  virtual std::uint8_t typeId() const = 0;
  virtual std::type_index type() const = 0;
  virtual void writeObject(BinaryWriter& writer, const void* object) const = 0;
  virtual std::shared_ptr<void> readObject(BinaryReader& reader) const = 0;
};

// The adapter of records of type T. `read` throws FormatError when the bytes do not make a T.
template <class T>
class TypeAdapter : public TypeAdapterBase {
 public:
  virtual T read(BinaryReader& reader) const = 0;
  virtual void write(BinaryWriter& writer, const T& object) const = 0;

  std::type_index type() const final { return typeid(T); }
  void writeObject(BinaryWriter& writer, const void* object) const final {
    write(writer, *static_cast<const T*>(object));
  }
  std::shared_ptr<void> readObject(BinaryReader& reader) const final {
    return std::make_shared<T>(read(reader));
  }
};

}  // namespace kvstore
