#pragma once

#include <sys/types.h>

#include <QString>
#include <string>

// What the single-instance lock and channel need of the folders they live in: that nobody but
// this user (and root) can create, remove or replace names there. Who may read a folder does not
// matter, as the lock file and the socket in it keep others out by their own modes.
//
// A folder its group may write to passes only when the group is this user's private group (see
// IsPrivateGroup) and no access list can widen who writes: with an access list the group bits
// show its mask, which may let named other users in.

// Whether `path` itself is such a folder owned by this user: a link is not followed, and fails.
bool IsOwnFolder(const QString& path);

// Why `path` itself is not such a folder owned by this user: there is nothing there, it is a
// link, it is no folder, it belongs to another user, or others may write to it. Empty when it is
// one (IsOwnFolder).
std::string WhyNotOwnFolder(const QString& path);

// Sets a folder of this user's own at `path` to this user alone (mode 0700), as the folders the
// client makes for itself are, when it was left open to others; nothing when there is no folder
// of this user's there (a link is not followed).
void KeepToThisUser(const QString& path);

// Whether the folder at `path` (links followed) is owned by this user or by root, and nobody else
// can write to it.
bool OnlyThisUserWrites(const QString& path);

// Why others than this user can change the files in the folder at `path` (links followed): it
// belongs to another user, or others may make, remove or replace names in it (as above). Empty
// when neither is so.
std::string WhyOthersCanWrite(const QString& path);

// Whether `group` is this user's private group: it is the user's primary group, it carries the
// user's name, and it lists no other member. Those are the marks of the group that account tools
// make for each new user; checking that no other account has it as its primary group would mean
// listing every account, which directory services do slowly or not at all.
bool IsPrivateGroup(gid_t group);
