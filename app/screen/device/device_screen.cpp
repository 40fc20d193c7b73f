#include "screen/device/device_screen.h"

DeviceScreen::DeviceScreen(ProviderContainer&, QWidget* parent)
    : PageFrame(QStringLiteral("设备"), parent) {
  setObjectName(QStringLiteral("DeviceScreen"));
}
