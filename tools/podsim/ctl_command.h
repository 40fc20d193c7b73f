#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "podsim_wire.h"

namespace podsim {

// "podsim ctl": phone-side commands for a running simulator.
//   clipboard POD TEXT | clipboard-raw POD PAYLOAD | rotate POD VALUE [screen|report]
//   event POD KIND CODE | drop POD | restart POD MS | add-pod POD TOKEN [NAME]
// Gives the request, or nothing with the reason in error.
std::optional<Json> ctlRequest(const std::vector<std::string>& words, std::string& error);

// Sends the request to 127.0.0.1:port and returns the exit status: 0 when at least one client
// of the pod got it (a restart: the simulator took the pod down; add-pod: the simulator serves
// the pod from now on), 3 when none is connected (a restart with no link to drop), 2 when the
// simulator refused it, 1 when the simulator cannot be reached. message receives what to print.
int runCtl(std::uint16_t port, const Json& request, std::string& message);

}  // namespace podsim
