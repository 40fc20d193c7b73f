#pragma once

#include <QString>

// The part files of downloads: the file a download writes until it is whole, beside its target.
// Every download makes a part of a name of its own, ".<name>.<16 hex digits>.veyra-part" (the
// target's name cut to a safe length), so two downloads never share one, a user's own file is
// never taken for one, and the parts that a killed run left behind can be told apart and
// removed at the next start. A living download holds a lock on its part (flock), which the
// sweep respects.
namespace download_parts {

// A new part name for the target file `fileName`.
QString newName(const QString& fileName);

// True when `name` has the form of the names newName makes.
bool isPartName(const QString& name);

// Whether `name`, looked up in the folder open as `folder` (AT_FDCWD for a path) without
// following a link, still names the file open as `fd`: a part's name may be removed or
// replaced between its opening and its lock.
bool namesOpenFile(int folder, const char* name, int fd);

// Removes from `folder` (not below it) the part files that no living download holds: regular
// files of this user with a part name. Anything else stays. Returns how many were removed.
// Never fails; a folder that does not exist holds none.
int removeLeftovers(const QString& folder);

}  // namespace download_parts
