#include "screen/user/user_centre_order_page.h"

#include <QWidget>

// Stands in for the order list until the purchase module provides it.
QWidget* buildUserOrderPage(ProviderContainer&) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("UserOrderPage"));
  return page;
}
