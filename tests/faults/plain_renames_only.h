#pragma once

// A folder on a file system that has neither renames that refuse to replace (renameat2 with
// RENAME_NOREPLACE) nor hard links, as a FAT stick or some network file systems: while a
// PlainRenamesOnly lives, this process's renameat2 with that flag fails with EINVAL and its
// link with EPERM, as such a file system answers; everything else goes through. The program
// that links this must export its symbols (ENABLE_EXPORTS), so that its renameat2 and link come
// before the C library's for the libraries it loads too.
class PlainRenamesOnly {
 public:
  PlainRenamesOnly();
  ~PlainRenamesOnly();
  PlainRenamesOnly(const PlainRenamesOnly&) = delete;
  PlainRenamesOnly& operator=(const PlainRenamesOnly&) = delete;

  // The calls refused since this one was made.
  static int refused();
};
