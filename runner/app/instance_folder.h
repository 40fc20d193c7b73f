#pragma once

#include <QString>

// The folder of this user's single-instance lock and channel, one in which only this user can
// create names. A client that holds its application folder's lock (app/instance_mutex.h) uses
// - $XDG_RUNTIME_DIR when it is a folder of this user's own (app/own_folder.h, IsOwnFolder);
// - else "lumo_mobile" in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
//   else ".cache" in the home folder), which must belong to this user (or to root) and be
//   writable by nobody else (OnlyThisUserWrites). The cache folder and the folder in it are made
//   when missing (mode 0700); the folder in it must then be one of this user's own.
// never the shared temporary folder, where anyone can take a name first. A client without its
// application folder's lock has nothing else that keeps a second client of its user off that
// folder, so its folder must be the same for every start of the user, whatever the start's
// environment says (see UseFolderOfTheUid).
// The folder "lumo_mobile" the client names itself, wherever it lies, is this user's alone: one
// of the user's found open to others is set to mode 0700 (a start or a tool with a wider umask
// may have made it), one of another user's or a link is not used.
// Decided once per process; empty when none can be had, and InstanceFolderProblem tells why.
// scripts/client_running finds a client of an application folder it can write to the same way.
QString InstanceFolder();

// Why there is no instance folder, naming each folder tried and why it could not be had; empty
// when there is one.
QString InstanceFolderProblem();

// Makes the instance folder one that depends on this user's uid alone, whatever $HOME,
// $XDG_CACHE_HOME, $XDG_RUNTIME_DIR and $TMPDIR say, the first of these that can be had:
// - "lumo_mobile" in ".cache" in the home folder that the user database gives this user, when
//   that home is a folder only this user (or root) can change and the folder in its ".cache" can
//   be had as above (a user without a home there, such as "nobody", one without an entry in the
//   user database, or one whose ".cache" is another user's, has none);
// - "lumo_mobile" in the user's runtime folder "/run/user/<uid>", when that is a folder (not a
//   link) of this user's own;
// - "lumo_mobile-<uid>" in the system's temporary folder "/tmp", used only when it is a folder of
//   this user's own. One that another user made first, or a link, leaves no folder: such a start
//   must be refused, as running would let a second client run beside it.
// Asked before the first InstanceFolder: the instance lock is the first to want the folder.
void UseFolderOfTheUid();
