/*
 * Answers questions about one machine by reading files under a root folder and turning their text
 * into facts. The usual path is to read a file with a byte limit, pass an absent or failed outcome
 * on with its code, and then trim or parse the text. The user name joins two files and, for the
 * real root, the system's user database. The UUID is computed from the machine id by a keyed hash,
 * and the install time comes from file metadata alone.
 */
#include "machine.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

#include "fact_file.h"
#include "text_lines.h"

namespace sysinfo {

namespace {

constexpr std::size_t kCpuInfoLimit = 1 << 20;  // the first block sits at the start
constexpr std::size_t kSmallFileLimit = 64 << 10;
constexpr std::size_t kPasswdLimit = 4 << 20;

// Takes the whole text or nothing: "12a", "+5", " 7", an empty text and a number beyond 64 bits
// all give none. A leading minus is accepted, so a caller that needs a non-negative number has to
// check the sign itself.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Picks the second number of the Uid: line: "Uid:\t1000\t0\t0\t0" gives "0". The id stays text so
// that it can be compared directly with a passwd field. The walk ends at the first Uid: line,
// whether or not it could be used.
std::optional<std::string> effectiveUid(const std::string& status) {
  std::optional<std::string> uid;
  ForEachLine(status, [&](std::string_view line) {
    if (!line.starts_with("Uid:")) return true;
    // "Uid:\treal\teffective\tsaved\tfilesystem"
    std::vector<std::string_view> ids;
    std::string_view rest = line.substr(4);
    while (!(rest = TrimBlanks(rest)).empty()) {
      // Without a blank after the last id the search gives npos, which min turns into the
      // remaining length, so that id is taken whole.
      const auto blank = std::min(rest.find_first_of(" \t"), rest.size());
      ids.push_back(rest.substr(0, blank));
      rest.remove_prefix(blank);
    }
    if (ids.size() >= 2 && parseDecimal(ids[1])) uid = std::string(ids[1]);
    return false;
  });
  return uid;
}

// Compares the uid field as text, and the first matching line wins: "guest:x:405:100" answers for
// "405" with "guest". Lines with an empty name or fewer than two colons are passed over.
std::optional<std::string> passwdName(const std::string& passwd, const std::string& uid) {
  std::optional<std::string> name;
  ForEachLine(passwd, [&](std::string_view line) {
    // name:password:uid:...
    const auto first = line.find(':');
    if (first == std::string_view::npos || first == 0) return true;
    const auto second = line.find(':', first + 1);
    if (second == std::string_view::npos) return true;
    // A line that stops right after the uid still counts, its field running to the end of the
    // line.
    const auto third = std::min(line.find(':', second + 1), line.size());
    if (line.substr(second + 1, third - second - 1) != uid) return true;
    name = std::string(line.substr(0, first));
    return false;
  });
  return name;
}

std::optional<std::string> systemUserName(const std::string& uidText) {
  const auto uid = parseDecimal(uidText);
  if (!uid || *uid < 0) return std::nullopt;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A uid without an entry is not an error for getpwuid_r: it returns 0 and leaves the result
  // null, so both must be tested.
  if (::getpwuid_r(static_cast<uid_t>(*uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_name == nullptr) {
    return std::nullopt;
  }
  // The name lies in the local buffer, so it is copied out before the buffer goes.
  return std::string(found->pw_name);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Machine::Machine(std::filesystem::path root) : _root(std::move(root)) {}

// The comparison is purely textual: "/./" normalises to "/" and counts as the running system.
// Fixture trees must not match, or their uids would be looked up in the host's user database.
bool Machine::isRunningSystem() const { return _root.lexically_normal() == "/"; }

HResult Machine::probe() const {
  // O_DIRECTORY makes a root that is a plain file fail with ENOTDIR instead of opening.
  const int fd = ::open(_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return CodeFromErrno(errno);
  ::close(fd);
  return kOk;
}

Fact<std::string> Machine::readLine(const char* relative) const {
  // The relative path must not start with a slash, because joining an absolute path would discard
  // the root.
  auto fact = ReadFactFile(_root / relative, kSmallFileLimit);
  if (fact.present()) fact.value = TrimmedLine(fact.value);
  return fact;
}

Fact<CpuInfoBlock> Machine::cpuInfo() const {
  const auto file = ReadFactFile(_root / "proc/cpuinfo", kCpuInfoLimit);
  if (!file.present()) return file.withoutValue<CpuInfoBlock>();
  return Fact<CpuInfoBlock>::Present(ParseCpuInfo(file.value));
}

Fact<std::int64_t> Machine::cpuMaxClockMhz() const {
  const auto line = readLine("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  if (!line.present()) return line.withoutValue<std::int64_t>();
  const auto kiloHertz = parseDecimal(line.value);
  if (!kiloHertz || *kiloHertz < 0) return Fact<std::int64_t>::Absent();
  // Adding 500 before dividing rounds to the nearest MHz: 2899999 kHz gives 2900 and 2400499 kHz
  // gives 2400.
  return Fact<std::int64_t>::Present((*kiloHertz + 500) / 1000);
}

bool Machine::hasDmi() const {
  struct stat status {};
  return ::stat((_root / "sys/class/dmi/id").c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Fact<std::string> Machine::dmi(const std::string& name) const {
  auto fact = ReadFactFile(_root / "sys/class/dmi/id" / name, kSmallFileLimit);
  if (fact.present()) fact.value = TrimmedLine(fact.value);
  return fact;
}

Fact<OsRelease> Machine::osRelease() const {
  auto file = ReadFactFile(_root / "etc/os-release", kSmallFileLimit);
  // Only a missing first file leads to the second; one that exists but cannot be read is reported
  // as failed.
  if (file.state == Fact<std::string>::State::Absent) {
    file = ReadFactFile(_root / "usr/lib/os-release", kSmallFileLimit);
  }
  if (!file.present()) return file.withoutValue<OsRelease>();
  return Fact<OsRelease>::Present(ParseOsRelease(file.value));
}

Fact<std::string> Machine::kernelRelease() const { return readLine("proc/sys/kernel/osrelease"); }

Fact<std::string> Machine::hostName() const { return readLine("proc/sys/kernel/hostname"); }

// Finds the effective uid, then its name in the root's own etc/passwd, and asks the system's
// database only when the root is the real one. If no source names the uid, a passwd file that
// could not be read passes its failure on; otherwise the name is absent.
Fact<std::string> Machine::userName() const {
  const auto status = ReadFactFile(_root / "proc/self/status", kSmallFileLimit);
  if (!status.present()) return status;
  const auto uid = effectiveUid(status.value);
  if (!uid) return Fact<std::string>::Absent();
  const auto passwd = ReadFactFile(_root / "etc/passwd", kPasswdLimit);
  if (passwd.present()) {
    if (auto name = passwdName(passwd.value, *uid)) return Fact<std::string>::Present(*name);
  }
  if (isRunningSystem()) {
    if (auto name = systemUserName(*uid)) return Fact<std::string>::Present(*name);
  }
  return passwd.state == Fact<std::string>::State::Failed ? passwd : Fact<std::string>::Absent();
}

Fact<std::string> Machine::machineUuid() const {
  const auto line = readLine("etc/machine-id");
  if (!line.present()) return line;
  const std::string& id = line.value;
  if (id.size() != 32) return Fact<std::string>::Absent();
  std::array<unsigned char, 16> machineId{};
  // Characters 2i and 2i+1 make byte i, so "3f" at the start gives 0x3F in byte 0.
  for (std::size_t i = 0; i < machineId.size(); ++i) {
    const int high = hexValue(id[2 * i]);
    const int low = hexValue(id[2 * i + 1]);
    if (high < 0 || low < 0) return Fact<std::string>::Absent();
    machineId[i] = static_cast<unsigned char>(high << 4 | low);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestSize = 0;
  // The machine id is the key and the application id the message; swapping them would change every
  // UUID handed out so far.
  if (HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
           kApplicationId.data(), kApplicationId.size(), digest.data(), &digestSize) == nullptr ||
      digestSize < 16) {
    return Fact<std::string>::Failed(kFail);
  }
  // The low four bits survive and the high four become 4, so 0xAB turns into 0x4B. In byte 8 the
  // top two bits become 10, so 0xFF turns into 0xBF.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x40);  // version 4
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string uuid;
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before these bytes leave groups of 4, 2, 2, 2 and 6 bytes, each byte giving two
    // digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid.push_back('-');
    uuid.push_back(kDigits[digest[i] >> 4]);
    uuid.push_back(kDigits[digest[i] & 0x0F]);
  }
  return Fact<std::string>::Present(uuid);
}

// Looks only at the file's metadata, so a machine-id file with malformed contents still yields a
// time.
Fact<std::int64_t> Machine::installTime() const {
  struct stat status {};
  if (::stat((_root / "etc/machine-id").c_str(), &status) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Fact<std::int64_t>::Absent();
    return Fact<std::int64_t>::Failed(CodeFromErrno(error));
  }
  return Fact<std::int64_t>::Present(static_cast<std::int64_t>(status.st_mtim.tv_sec));
}

}  // namespace sysinfo
