#pragma once

#include "screen/commons/page_frame.h"

class ProviderContainer;

// The user centre page of the home frame, titled "我的".
class UserCenterScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit UserCenterScreen(ProviderContainer& container, QWidget* parent = nullptr);
};
