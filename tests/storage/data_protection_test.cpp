// Protection of secrets for the current user: round trip, key file, and every failure as none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "data_protection.h"
#include "key_file.h"
#include "temp_key_folder.h"

namespace {

std::filesystem::path path(const QTemporaryDir& dir, const char* leaf = nullptr) {
  std::filesystem::path folder = dir.path().toStdString();
  return leaf ? folder / leaf : folder;
}

// A file that cannot be read gives 0, which matches none of the modes the tests expect, so a
// missing file fails the check. The mask drops the file type bits and leaves the permissions.
mode_t modeOf(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(DataProtection, RoundTripWithAFreshPrivateKey) {
  QTemporaryDir dir;
  const auto folder = path(dir, "config/veyra");
  const protect::DataProtection protection(folder);
  for (const std::string& plain :
       std::vector<std::string>{"tok123", "", "密码 with blanks", std::string(5000, 'x')}) {
    const auto sealed = protection.protect(plain);
    ASSERT_TRUE(sealed) << plain.size();
    EXPECT_EQ(sealed->size(), plain.size() + 29);  // version, nonce, tag
    // Searching for an empty text finds it at position 0 of every string, so the empty case looks
    // for three other bytes instead.
    EXPECT_EQ(sealed->find(plain.empty() ? "\x01\x02\x03" : plain), std::string::npos);
    EXPECT_EQ(protection.unprotect(*sealed), plain);
  }
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder / protect::kKeyFileName), 0600u);
  EXPECT_EQ(std::filesystem::file_size(folder / protect::kKeyFileName), 32u);
}

TEST(DataProtection, SameTextGivesDifferentBytesEachTime) {
  QTemporaryDir dir;
  const protect::DataProtection protection(path(dir));
  // Two failed calls would both be none and compare equal, so this also fails when nothing gets
  // sealed.
  EXPECT_NE(protection.protect("tok123"), protection.protect("tok123"));
}

TEST(DataProtection, DamagedForeignOrKeylessDataIsNone) {
  QTemporaryDir dir;
  QTemporaryDir otherDir;
  const protect::DataProtection protection(path(dir));
  const protect::DataProtection other(path(otherDir));
  const std::string sealed = *protection.protect("tok123");
  // Gives the second folder a key of its own, so that its refusal below comes from a different key
  // and not from a missing one.
  ASSERT_TRUE(other.protect("make its key"));

  // Flips the lowest bit of one byte in a copy, leaving the sealed text whole for the other cases.
  const auto changed = [&](std::size_t at) {
    std::string bytes = sealed;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  // The six bytes of "tok123" seal to 6 + 29 = 35, so the last tag byte is at index 34. A cut to
  // 28 bytes is one less than even an empty text takes.
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"version byte", changed(0)},
      {"nonce", changed(3)},
      {"ciphertext", changed(14)},
      {"tag", changed(sealed.size() - 1)},
      {"cut short", sealed.substr(0, sealed.size() - 1)},
      {"too short for any", sealed.substr(0, 28)},
      {"nothing", ""},
      {"plain text", "tok123"},
  };
  for (const auto& c : damaged) EXPECT_EQ(protection.unprotect(c.bytes), std::nullopt) << c.name;
  EXPECT_EQ(other.unprotect(sealed), std::nullopt) << "another key";

  QTemporaryDir emptyDir;
  const protect::DataProtection keyless(path(emptyDir, "never-made"));
  EXPECT_EQ(keyless.unprotect(sealed), std::nullopt) << "missing key";
  EXPECT_FALSE(std::filesystem::exists(path(emptyDir, "never-made"))) << "unprotect makes no key";
}

TEST(DataProtection, BrokenKeyFileIsNeverReplaced) {
  QTemporaryDir dir;
  const auto keyFile = path(dir, protect::kKeyFileName);
  QFile file(QString::fromStdString(keyFile.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Five bytes where a whole key takes 32; the size check at the end would notice a new key
  // written over them.
  file.write("short");
  file.close();
  const protect::DataProtection protection(path(dir));
  EXPECT_EQ(protection.protect("tok123"), std::nullopt);
  EXPECT_EQ(std::filesystem::file_size(keyFile), 5u);  // data under the old key stays possible
}

TEST(DataProtection, NoKeyWhereNoFolderCanBeMade) {
  QTemporaryDir dir;
  // An ordinary file stands where the parent folder would have to be, so no folder can be created
  // beneath it, whatever rights the user has.
  QFile blocker(QString::fromStdString(path(dir, "file").string()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const protect::DataProtection protection(path(dir, "file") / "veyra");
  EXPECT_EQ(protection.protect("tok123"), std::nullopt);
}

TEST(DataProtection, ConcurrentFirstUsesAgreeOnOneKey) {
  QTemporaryDir dir;
  const protect::DataProtection protection(path(dir));
  // Sized before the threads start and not resized after, so each thread writes its own element
  // without a lock.
  std::vector<std::optional<std::string>> sealed(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] { sealed[i] = protection.protect("tok" + std::to_string(i)); });
  }
  for (auto& thread : threads) thread.join();
  // A text sealed under a key that another thread then replaced would no longer open here.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    ASSERT_TRUE(sealed[i]);
    EXPECT_EQ(protection.unprotect(*sealed[i]), "tok" + std::to_string(i));
  }
}

TEST(DataProtection, CurrentUserFolderFollowsTheOverrideAndTheConfigFolder) {
  {
    // The block ends the temporary key folder's life before the default folder is looked at.
    test_support::TempKeyFolder keys;
    EXPECT_EQ(protect::DataProtection::currentUser().keyFolder(),
              std::filesystem::path(keys.path().toStdString()));
  }
  // An empty override counts as none here, so the config folder decides.
  test_support::ScopedEnv noOverride("VEYRA_PROTECT_DIR", "");
  test_support::ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
  EXPECT_EQ(protect::DataProtection::defaultKeyFolder(),
            std::filesystem::path("/somewhere/config/veyra"));
}

}  // namespace
