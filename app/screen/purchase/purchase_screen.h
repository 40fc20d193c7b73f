#pragma once

#include "screen/commons/page_frame.h"

class ProviderContainer;

// The purchase page of the home frame, titled "购买".
class PurchaseScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit PurchaseScreen(ProviderContainer& container, QWidget* parent = nullptr);
};
