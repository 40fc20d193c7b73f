#include "screen/customer/customer_screen.h"

CustomerScreen::CustomerScreen(ProviderContainer&, QWidget* parent)
    : PageFrame(QStringLiteral("客服"), parent) {
  setObjectName(QStringLiteral("CustomerScreen"));
}
