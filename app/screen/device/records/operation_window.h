#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "commons/utils/subscription.h"
#include "commons/widgets/varno_dialog_box.h"

class PageLeftTab;
class ProviderContainer;

// The frame of the authorisation and transfer windows: a dialog box 1200 × 700 with its title
// and close icon, the page tabs in a column 120 wide on the left and the active page on the
// right (built once the window calls start). A tab click is debounced under `debounceKey` (300 ms);
// a click on the active tab does nothing; otherwise the page is made anew by `buildPage`. The close
// icon closes the window under `tag` with false and puts the dialog tree back to no mode. The
// window belongs to the session it was opened in: when that session ends (a forced logout can
// end it while the window is open) the overlays close it, and a tab click still waiting for its
// pause is dropped.
class OperationWindow : public VarnoDialogBox {
  Q_OBJECT

 public:
  struct Options {
    QString title;
    QString tag;
    QString debounceKey;
    QStringList tabs;
    int page = 0;
    // Called before the page is built, when a tab click makes it active (not at creation).
    std::function<void(int page)> onPageChange;
    std::function<QWidget*(int page)> buildPage;
  };

  OperationWindow(ProviderContainer& container, Options options);

  int activePage() const { return _activePage; }
  QWidget* pageWidget() const { return _page; }
  QList<PageLeftTab*> tabs() const { return _tabs; }
  void selectPage(int page);

 protected:
  ProviderContainer& container() const { return _container; }
  // Shows the first page; the window calls it at the end of its construction.
  void start();

 private:
  void showPage();

  ProviderContainer& _container;
  Options _options;
  int _activePage;
  QList<PageLeftTab*> _tabs;
  QWidget* _page = nullptr;
  Subscription _sessionEnd;
};
