#pragma once

#include <QString>

// The folder of this user's single-instance lock and channel, which only this user may enter:
// - $XDG_RUNTIME_DIR when it is a usable runtime folder: a folder (not a link) owned by this
//   user with mode 0700;
// - else a folder of this user's own in the temporary folder: "lumo_mobile-<uid>", or the first
//   of "lumo_mobile-<uid>.1" to ".9" when a name is taken by anything that is not such a folder
//   (a link, another user's folder, a folder others may write to). A missing one is created with
//   mode 0700 and checked after.
// Decided once per process; empty when no such folder can be had (the start then goes on
// without a single-instance guard). scripts/run finds the running client the same way.
QString InstanceFolder();

// Whether `path` is a folder, not a link, owned by this user, with mode 0700.
bool IsPrivateFolder(const QString& path);
