#pragma once

#include <QWidget>

#include "commons/utils/subscription.h"

class ProviderContainer;
class QVBoxLayout;

// The page widget of the home frame's page at `index` (of homePagePages): DeviceScreen,
// PurchaseScreen, CloudScreen, CustomerScreen, UserCenterScreen.
QWidget* buildHomePage(int index, ProviderContainer& container);

// A place in the home frame's page area that builds its page the first time it is shown and
// keeps it for as long as the session lasts. Pages load their data when they are built, so a
// page the user has not opened asks the service for nothing (before a login, nothing that needs
// a session). When a session ends, every page but the device page is dropped at once and built
// anew the next time it is shown: the pages hold the account's rows, searches and filters, which
// the next account must never see, not even for the frame before its own answers arrive. The
// device page, on screen when a session ends, draws the device states, which the end empties.
class HomePageSlot : public QWidget {
  Q_OBJECT

 public:
  HomePageSlot(int index, ProviderContainer& container, QWidget* parent = nullptr);

  int index() const { return _index; }
  // The page, or null while it has never been shown.
  QWidget* page() const { return _page; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void dropPage();

  int _index;
  ProviderContainer& _container;
  QVBoxLayout* _column;
  QWidget* _page = nullptr;
  Subscription _sessionEnd;
};
