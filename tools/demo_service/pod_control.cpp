/*
 * Tells the pod simulator about restarts and new pods by building a control request and running it
 * against the given port. Both functions go through the same steps, port check, request, reply,
 * and a failure at any of them becomes false.
 */
#include "pod_control.h"

#include <iostream>

#include "ctl_command.h"

namespace demo_service {

bool restartPod(int podPort, const std::string& podId, std::chrono::milliseconds downFor) {
  // Port 0 is the state's default and means no simulator. The upper bound keeps the cast below
  // from wrapping: 65537 would turn into port 1.
  if (podPort <= 0 || podPort > 65535) return false;
  std::string error;
  const auto request =
      podsim::ctlRequest({"restart", podId, std::to_string(downFor.count())}, error);
  if (!request) {
    std::cerr << "demo_service: " << error << std::endl;
    return false;
  }
  std::string message;
  const int status = podsim::runCtl(static_cast<std::uint16_t>(podPort), *request, message);
  // 3: the pod went down with no link to drop, which is as good.
  if (status == 0 || status == 3) return true;
  std::cerr << "demo_service: restart of " << podId << " not passed on: " << message << std::endl;
  return false;
}

bool addPod(int podPort, const std::string& podId, const std::string& token,
            const std::string& name) {
  if (podPort <= 0 || podPort > 65535) return false;
  std::string error;
  const auto request = podsim::ctlRequest({"add-pod", podId, token, name}, error);
  if (!request) {
    std::cerr << "demo_service: " << error << std::endl;
    return false;
  }
  std::string message;
  // Only 0 will do here, unlike a restart, where 3 counts as done too.
  if (podsim::runCtl(static_cast<std::uint16_t>(podPort), *request, message) == 0) return true;
  std::cerr << "demo_service: pod " << podId << " not added: " << message << std::endl;
  return false;
}

}  // namespace demo_service
