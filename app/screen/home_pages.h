#pragma once

#include <QWidget>

class ProviderContainer;
class QVBoxLayout;

// The page widget of the home frame's page at `index` (of homePagePages): DeviceScreen,
// PurchaseScreen, CloudScreen, CustomerScreen, UserCenterScreen.
QWidget* buildHomePage(int index, ProviderContainer& container);

// A place in the home frame's page area that builds its page the first time it is shown and
// keeps it from then on. Pages load their data when they are built, so a page the user has not
// opened asks the service for nothing (before a login, nothing that needs a session).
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
  int _index;
  ProviderContainer& _container;
  QVBoxLayout* _column;
  QWidget* _page = nullptr;
};
