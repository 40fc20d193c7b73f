#pragma once

#include <QWidget>

#include "commons/utils/subscription.h"

class PageView;
class ProviderContainer;
class TextTab;

// The exchange tab ("兑换管理"): text tabs over three sub-pages, "新机兑换", "续费兑换" and
// "兑换记录", which only the tabs move between.
class ExchangeDevice : public QWidget {
  Q_OBJECT

 public:
  explicit ExchangeDevice(ProviderContainer& container, QWidget* parent = nullptr);
  ~ExchangeDevice() override;

  TextTab* tabs() const { return _tabs; }
  PageView* pages() const { return _pages; }

 private:
  TextTab* _tabs;
  PageView* _pages;
  Subscription _subscription;
};
