#pragma once

#include "screen/commons/page_frame.h"

class ProviderContainer;

// The device management page of the home frame, titled "设备".
class DeviceScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit DeviceScreen(ProviderContainer& container, QWidget* parent = nullptr);
};
