#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "commons/utils/subscription.h"

class ProviderContainer;
class PageLeftTab;

// The scheduled restart page: the configuration tab and the task list, chosen in a left column;
// each switch builds the tab's view anew. Shown under `tag`; its close icon resets the
// configuration values and the dialog tree's mode and closes it. The end of the session it was
// opened in (a forced logout can end it while the page is open) resets them too; the overlays
// close the page then.
class DeviceRestart : public QWidget {
  Q_OBJECT

 public:
  DeviceRestart(ProviderContainer& container, int initialPage, QWidget* parent = nullptr);

  int activePage() const { return _activePage; }
  QWidget* activeView() const { return _view; }
  void switchPage(int page);
  void closePage();

  static const QString tag;
  static const QStringList titles;

 private:
  void resetValues();

  ProviderContainer& _container;
  int _activePage;
  QList<PageLeftTab*> _tabs;
  QWidget* _content;
  QWidget* _view = nullptr;
  Subscription _sessionEnd;
};
