#pragma once

// The key-value store: named boxes of entries (text key -> value) kept in memory and saved
// whole to one file per box in the store's home folder. Values are none, booleans, integers,
// texts, lists of texts, maps, and objects of registered types (`TypeAdapter`).
//
// Tagged value (one tag byte, then the payload; integers are little-endian):
//   0x00 none         nothing
//   0x01 boolean      1 byte: 1 true, 0 false
//   0x02 integer      8-byte IEEE-754 double holding a whole number
//   0x03 text         u32 byte count, UTF-8 bytes
//   0x04 text list    u32 item count, per item: u32 byte count, UTF-8 bytes
//   0x05 map          u32 entry count, per entry: tagged key, tagged value
//   0x80 + id         object of the type registered under id (0 ... 127): its adapter's bytes
//
// Box file "<name>.box":
//   "VKVB" (4 bytes), format version (1 byte, 1),
//   per entry a frame: u32 payload length, u32 CRC-32 of the payload, payload;
//   payload: u32 key byte count, key UTF-8 bytes, tagged value.
// A later frame with the same key replaces an earlier one. Every save writes the whole box to
// "<name>.box.tmp" (mode 0600), flushes it to disk and renames it over the box file, so a
// crash or a failed save leaves the previous file whole. Saves run on a writer thread in the
// order of the puts. Boxes are not locked against other processes: one client runs at a time.

#include "adapter_registry.h"
#include "binary_reader.h"
#include "binary_writer.h"
#include "box.h"
#include "errors.h"
#include "store.h"
#include "type_adapter.h"
#include "value.h"
