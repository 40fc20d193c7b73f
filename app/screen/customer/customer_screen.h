#pragma once

#include "screen/commons/page_frame.h"

class ProviderContainer;

// The customer service page of the home frame, titled "客服".
class CustomerScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit CustomerScreen(ProviderContainer& container, QWidget* parent = nullptr);
};
