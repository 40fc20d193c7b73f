/*
 * Sets up the cloud page's frame with its title and object name.
 */
#include "screen/cloud/cloud_screen.h"

CloudScreen::CloudScreen(ProviderContainer&, QWidget* parent)
    : PageFrame(QStringLiteral("上传"), parent) {
  setObjectName(QStringLiteral("CloudScreen"));
}
