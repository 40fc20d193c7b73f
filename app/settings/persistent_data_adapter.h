#pragma once

#include <cstdint>

#include "data_protection.h"
#include "settings/persistent_data.h"
#include "type_adapter.h"

// The stored form of PersistentData in the key-value store (type id 1): one byte with the
// field count, then per field its index as a little-endian double and its tagged value.
// Tokens of `loginList` and passwords of `rememberList` are stored as the Base64 text of their
// protected bytes, never as themselves.
class PersistentDataAdapter : public kvstore::TypeAdapter<PersistentData> {
 public:
  static constexpr std::uint8_t kTypeId = 1;

  explicit PersistentDataAdapter(
      protect::DataProtection protection = protect::DataProtection::currentUser());

  std::uint8_t typeId() const override { return kTypeId; }

  // Always all 15 fields in index order. A value that cannot be protected is stored as none.
  void write(kvstore::BinaryWriter& writer, const PersistentData& record) const override;

  // Missing indexes take their defaults, a repeated index the last value, unknown indexes
  // are skipped. A value of the wrong kind (or none at a map index) throws
  // kvstore::FormatError. A token or password that cannot be unprotected reads as none.
  PersistentData read(kvstore::BinaryReader& reader) const override;

 private:
  protect::DataProtection _protection;
};
