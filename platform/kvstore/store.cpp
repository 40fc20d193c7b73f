#include "store.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kvstore {

namespace {

bool isValidName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Store::Store(std::filesystem::path home, StoreOptions options)
    : _home(std::move(home)), _core(std::make_shared<StoreCore>(std::move(options.rename))) {}

void Store::registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter) {
  _core->registry.add(std::move(adapter));
}

std::filesystem::path Store::boxPath(const std::string& name) const {
  if (!isValidName(name)) throw std::invalid_argument("invalid box name");
  return _home / (name + ".box");
}

Entries Store::readEntries(const std::filesystem::path& path, std::uint8_t typeId) {
  // A save still queued for this file must land before the file is read again.
  _core->queue.flush();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    if (error) throw BoxReadError(path, error.message());
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) throw BoxReadError(path, "cannot open the file");
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw BoxReadError(path, "cannot read the file");

  Entries entries;
  try {
    entries = decodeBoxFile(bytes, _core->registry);
  } catch (const FormatError& formatError) {
    throw BoxReadError(path, formatError.what());
  }
  for (const auto& [key, value] : entries) {
    const Object* object = value.get<Object>();
    if (!object || object->typeId != typeId) {
      throw BoxReadError(path, "entry \"" + key + "\" is not of the box's type");
    }
  }
  return entries;
}

}  // namespace kvstore
