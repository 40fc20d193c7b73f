/*
 * Builds and edits a throwaway root folder on disk, so that code reading system files can be run
 * against known contents. Paths given to the editing methods are joined to root() and must be
 * relative, since an absolute one would replace the root. Failures surface as exceptions, which
 * end the test instead of letting it run on a half-built tree.
 */
#include "fixture_tree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace device_info_test {

namespace fs = std::filesystem;

FixtureTree::FixtureTree() {
  if (!_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

FixtureTree FixtureTree::copyOf(const std::string& name, std::int64_t installTime) {
  FixtureTree tree;
  fs::copy(fs::path(DEVICE_INFO_FIXTURES) / name, tree.root(), fs::copy_options::recursive);
  // This comes after the copy, which creates the file with a new time. A later write() to
  // etc/machine-id changes the time again.
  tree.setModificationTime("etc/machine-id", installTime);
  return tree;
}

std::string FixtureTree::root() const { return _dir.path().toStdString(); }

void FixtureTree::write(const std::string& relative, const std::string& bytes) const {
  const fs::path file = fs::path(root()) / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void FixtureTree::remove(const std::string& relative) const {
  fs::remove_all(fs::path(root()) / relative);
}

void FixtureTree::makeFolder(const std::string& relative) const {
  fs::create_directories(fs::path(root()) / relative);
}

void FixtureTree::setModificationTime(const std::string& relative, std::int64_t seconds) const {
  const fs::path file = fs::path(root()) / relative;
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot date " + file.string());
  }
}

}  // namespace device_info_test
