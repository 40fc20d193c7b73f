#pragma once

#include "screen/commons/page_frame.h"

class ProviderContainer;

// The cloud disk page of the home frame, titled "上传".
class CloudScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit CloudScreen(ProviderContainer& container, QWidget* parent = nullptr);
};
