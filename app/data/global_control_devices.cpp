/*
 * Creates the module on the first call and returns that same instance afterwards.
 */
#include "commons/global.h"
#include "data/control_device_data_module.h"

ControlDeviceDataModule& Global::controlDeviceDataModule() {
  static ControlDeviceDataModule* module = new ControlDeviceDataModule;  // never reset
  return *module;
}
