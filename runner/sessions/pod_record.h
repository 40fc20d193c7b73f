#pragma once

#include <string>

// One phone as the UI application describes it to the runner (the pod record of the manager
// channel), read and type-checked by the channel's handler.
struct PodRecord {
  std::string subSupplierCode;  // chooses the client's vendor stack
  std::string id;               // device id: the key of the session and of the control window
  std::string podId;
  std::string code;
  std::string name;
  bool controllable = false;  // input may be sent to the phone
  std::string connectUrl;
  std::string connectPort;  // as text; may be empty
  std::string connectToken;
};

// What "StartControl" reads of a pod record.
struct ControlRequest {
  std::string id;
  std::string podId;
  std::string code;
  std::string name;
  bool controllable = false;  // checked, otherwise unused
};
