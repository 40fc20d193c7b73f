/*
 * Converts a box's entries to file bytes and back, and replaces the file on disk in one step. Each
 * entry becomes a frame of length, checksum and payload; decoding walks the same layout and throws
 * at the first fault, so a caller gets the whole box or nothing. Writing takes finished bytes and
 * needs neither the entries nor the registry.
 */
#include "box_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

#include "adapter_registry.h"
#include "binary_reader.h"
#include "binary_writer.h"
#include "errors.h"

namespace kvstore {

namespace {

constexpr std::string_view kMagic = "VKVB";
constexpr std::uint8_t kFormatVersion = 1;

std::uint32_t checksum(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write() may take fewer bytes than asked, so the loop drops what was taken and offers the
    // rest. A signal's interruption is retried; a result of zero counts as failure, which keeps
    // the loop from spinning.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened, so a failure here is not reported.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string encodeBoxFile(const Entries& entries, const AdapterRegistry& registry) {
  BinaryWriter file;
  for (char c : kMagic) file.writeByte(static_cast<std::uint8_t>(c));
  file.writeByte(kFormatVersion);
  std::string bytes = file.takeBytes();
  for (const auto& [key, value] : entries) {
    // Built apart from the frame because its length and checksum must stand before it in the file.
    BinaryWriter payload(&registry);
    payload.writeString(key);
    payload.write(value);
    BinaryWriter frame;
    frame.writeUint32(static_cast<std::uint32_t>(payload.bytes().size()));
    frame.writeUint32(checksum(payload.bytes()));
    bytes += frame.bytes();
    bytes += payload.bytes();
  }
  return bytes;
}

Entries decodeBoxFile(std::string_view bytes, const AdapterRegistry& registry) {
  BinaryReader file(bytes);
  for (char c : kMagic) {
    if (file.remaining() == 0 || file.readByte() != static_cast<std::uint8_t>(c)) {
      throw FormatError("not a box file");
    }
  }
  if (file.remaining() == 0 || file.readByte() != kFormatVersion) {
    throw FormatError("unknown box format version");
  }
  Entries entries;
  for (int index = 1; file.remaining() > 0; ++index) {
    const std::string where = " in entry " + std::to_string(index);
    if (file.remaining() < 8) throw FormatError("truncated frame" + where);
    const std::uint32_t length = file.readUint32();
    const std::uint32_t expected = file.readUint32();
    // readBytes would refuse this as well, but its message would not name the entry.
    if (length > file.remaining()) throw FormatError("truncated frame" + where);
    const std::string_view payload = file.readBytes(length);
    // Compared before decoding, so a payload that fails the checksum never reaches an adapter.
    if (checksum(payload) != expected) throw FormatError("checksum mismatch" + where);

    // A separate reader confines decoding to this payload: a wrong inner length cannot run into
    // the next frame, and leftover bytes are noticed.
    BinaryReader reader(payload, &registry);
    try {
      std::string key = reader.readString();
      Value value = reader.read();
      if (reader.remaining() != 0) throw FormatError("bytes after the value");
      entries.insert_or_assign(std::move(key), std::move(value));
    } catch (const FormatError& error) {
      throw FormatError(error.what() + where);
    }
  }
  return entries;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const RenameFunction& rename) {
  // The temporary file sits in the same folder because rename() does not work across file systems.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // A temporary file left by a crash may have been created with other rights.
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  // close() stands first so that it runs even after a failed step; its own error also counts as
  // failure.
  ok = (::close(fd) == 0) && ok;
  // Renamed only after the fsync succeeded; otherwise a crash could leave the final name on
  // contents that never reached the disk.
  ok = ok && rename(temporary, path);
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(path.parent_path());
  return true;
}

}  // namespace kvstore
