#pragma once

#include <QString>

// The temporary files that uploads make of the user's files (the packed tar of a file or a
// picture) live in a folder of this program's own, never beside the picked file:
// "<cache>/lumo_mobile/uploads/" under the user's cache ($XDG_CACHE_HOME, else ~/.cache), mode
// 0700 and owned by the user (a folder there of another owner is refused). Each run of the
// program keeps its copies in a subfolder of its own whose lock ("<run>.lock" beside it) it holds
// while it runs, so a later start can tell a dead run's leftovers from a living run's copies.
// Thread-safe: copies are made on worker threads.
namespace upload_copies {

// A new, empty file of this run, open for writing.
struct NewCopy {
  int fd = -1;   // the caller closes it
  QString path;  // what the uploader is given
};

// Creates a file named `name` in this run's folder, or "<stem>-<n><suffix>" when that name is
// taken: created exclusively and without following a link (O_CREAT | O_EXCL | O_NOFOLLOW),
// mode 0600. The run's folder is made on first use. Throws std::runtime_error.
NewCopy create(const QString& name);

// Deletes a copy that `create` made; any other path is left alone. Never fails.
void remove(const QString& path);

// Deletes this run's folder with every copy in it and gives up its lock: the program ends. A
// later `create` starts a new run. Never fails.
void removeRun();

// Deletes what earlier runs left behind: the folders of runs whose lock no living process
// holds. Returns how many were removed. Never fails.
int removeLeftovers();

// "<cache>/lumo_mobile/uploads" for the current environment, without a trailing "/".
QString folder();

}  // namespace upload_copies
