#pragma once

// What the demo service tells the pod simulator of its run (scripts/run passes its port): a
// restarted phone goes down there for the restart time, its links dropped and new connections
// refused, and comes back by itself, as a real phone does; a phone bought or redeemed during the
// run is served there from then on.

#include <chrono>
#include <string>

namespace demo_service {

// How long a restart, a reset, a root switch or a model change keeps a phone down.
inline constexpr std::chrono::seconds kRestartTime{5};
// The phone goes down this long after the service accepted the operation, as a real phone's
// restart begins only once the command reached it: the client has the answer first.
inline constexpr std::chrono::seconds kRestartDelay{1};

// Takes the pod down in the simulator on `podPort` for the time; false (with a line on standard
// error) when there is no simulator to tell or it refused.
bool restartPod(int podPort, const std::string& podId, std::chrono::milliseconds downFor);

// Has the simulator on `podPort` serve a new pod; false (with a line on standard error) when there
// is no simulator to tell or it refused.
bool addPod(int podPort, const std::string& podId, const std::string& token,
            const std::string& name);

}  // namespace demo_service
