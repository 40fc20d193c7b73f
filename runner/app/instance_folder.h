#pragma once

#include <QString>

// The folder of this user's single-instance lock and channel, one in which only this user can
// create names (never the shared temporary folder, where anyone can take a name first):
// - $XDG_RUNTIME_DIR when it is a folder of this user's own (app/own_folder.h, IsOwnFolder);
// - else "lumo_mobile" in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
//   else ".cache" in the home folder), which must belong to this user (or to root) and be
//   writable by nobody else (OnlyThisUserWrites). The cache folder and the folder in it are made
//   when missing (mode 0700); the folder in it must then be one of this user's own.
// Decided once per process; empty when neither can be had, and InstanceFolderProblem tells why.
// scripts/client_running finds the running client the same way.
QString InstanceFolder();

// Why there is no instance folder, for the log; empty when there is one.
QString InstanceFolderProblem();
