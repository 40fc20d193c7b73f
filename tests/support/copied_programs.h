#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace test_support {

// A folder from which another user runs programs of the build tree without reaching the tree,
// which may lie in a folder closed to that user (a home of mode 0700) or where that user sees
// other files (a mount namespace that shows another folder as /tmp). Each program is copied in,
// with every library it loads from outside the system's library folders copied into the folder
// itself, and a process finds them there, and the files its sanitisers' options name, through
// the folder alone (prepare). Copies, not links: a link leads back into the tree. Every copy is
// readable by all, a program runnable by all; the folder itself must be one the other user can
// enter.
class CopiedPrograms {
 public:
  // Copies into `folder`, which exists.
  explicit CopiedPrograms(QString folder);

  // Copies `program` (a program, or a module loaded at run time) to `relative` in the folder,
  // and the libraries it loads that the folder does not hold yet. Returns the copy's path; throws
  // std::runtime_error when a library cannot be found or a file cannot be copied.
  QString add(const QString& program, const QString& relative) const;

  // Has a process started with `environment` find in the folder what it would look for in the
  // tree: its libraries, and the suppressions files that the sanitisers' options name (such as
  // the leak checker's, read as the program ends), copied in. Throws std::runtime_error when a
  // suppressions file cannot be copied.
  void prepare(QProcessEnvironment& environment) const;

 private:
  QString _folder;
};

}  // namespace test_support
