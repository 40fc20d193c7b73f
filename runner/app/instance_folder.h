#pragma once

#include <QString>

// The folder of this user's single-instance lock and channel, one in which only this user can
// create names (never the shared temporary folder, where anyone can take a name first):
// - $XDG_RUNTIME_DIR when it is a folder of this user's own (app/own_folder.h, IsOwnFolder);
// - else "lumo_mobile" in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
//   else ".cache" in the home folder), which must belong to this user (or to root) and be
//   writable by nobody else (OnlyThisUserWrites). The cache folder and the folder in it are made
//   when missing (mode 0700); the folder in it must then be one of this user's own.
// A client without its application folder's lock (app/instance_mutex.h) has nothing else that
// keeps a second client of its user off that folder, so its folder must be the same for every
// start of the user, whatever the start's environment says (see UseFolderOfTheUsersHome).
// Decided once per process; empty when none can be had, and InstanceFolderProblem tells why.
// scripts/client_running finds a client of an application folder it can write to the same way.
QString InstanceFolder();

// Why there is no instance folder, for the log; empty when there is one.
QString InstanceFolderProblem();

// Makes the instance folder "lumo_mobile" in ".cache" in the home folder that the user database
// gives this user, whatever $HOME, $XDG_CACHE_HOME and $XDG_RUNTIME_DIR say; for a user without
// a home of its own there (such as "nobody"), the one in the cache folder of the environment,
// where the user's cached files and copies live, and never the runtime folder. Asked before the
// first InstanceFolder: the instance lock is the first to want the folder.
void UseFolderOfTheUsersHome();
