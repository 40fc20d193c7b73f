#pragma once

#include <QString>

// The folder of this user's single-instance lock and channel, one in which only this user can
// create names (never the shared temporary folder, where anyone can take a name first):
// - $XDG_RUNTIME_DIR when it is a usable runtime folder: a folder (not a link) owned by this
//   user with mode 0700;
// - else "lumo_mobile" in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
//   else ".cache" in the home folder), which must belong to this user (or to root) and be
//   writable by nobody else. The cache folder and the folder in it are made when missing (mode
//   0700); the folder in it must then be a private folder (see IsPrivateFolder).
// Decided once per process; empty when neither can be had, and InstanceFolderProblem tells why.
// scripts/client_running finds the running client the same way.
QString InstanceFolder();

// Why there is no instance folder, for the log; empty when there is one.
QString InstanceFolderProblem();

// Whether `path` is a folder, not a link, owned by this user, with mode 0700.
bool IsPrivateFolder(const QString& path);
