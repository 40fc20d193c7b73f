#include "screen/purchase/purchase_screen.h"

PurchaseScreen::PurchaseScreen(ProviderContainer&, QWidget* parent)
    : PageFrame(QStringLiteral("购买"), parent) {
  setObjectName(QStringLiteral("PurchaseScreen"));
}
