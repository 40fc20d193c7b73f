#pragma once

// The single-instance mutex "lumo_mobile": a lock file in the user's runtime folder, held from
// its creation until the process ends. A lock left by a runner that is gone does not count.
enum class InstanceMutex {
  kCreated,         // this call took it; the instance channel is now served
  kOwnedAlready,    // this process took it before
  kOwnedByAnother,  // another running runner of this user holds it
};

InstanceMutex CreateInstanceMutex();
