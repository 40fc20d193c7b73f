#pragma once

#include <QStringList>
#include <QWidget>

#include "commons/utils/subscription.h"

class DevicesTreeAll;
class DevicesTreeGroup;
class NormalVarnoTextField;
class ProviderContainer;
class QHBoxLayout;
class QStackedWidget;
class TextTab;

// The device page's left column: the tabs "全部" and "分组", the search over the phones' names
// and the page of the current tab. At the widened width the tabs and the search share one row.
// The device page builds a new one each time it shows the column again. The search text is
// emptied when the session ends.
class DevicesLeftList : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesLeftList(ProviderContainer& container, QWidget* parent = nullptr);

  TextTab* tabStrip() const { return _tabs; }
  NormalVarnoTextField* searchField() const { return _search; }
  int currentTab() const;
  DevicesTreeAll* allPage() const { return _all; }
  DevicesTreeGroup* groupPage() const { return _group; }
  // Whether the tabs and the search share the top row (widened list).
  bool isWideLayout() const { return _wide; }

  // A tap on a tab (debounced; acts only with a logged-in user).
  void tapTab(int index);

  static const QStringList tabTitles;

 private:
  void applyWidth(int widthStatus);

  ProviderContainer& _container;
  TextTab* _tabs = nullptr;
  NormalVarnoTextField* _search = nullptr;
  QHBoxLayout* _topRow = nullptr;
  QWidget* _searchRow = nullptr;
  QStackedWidget* _pages = nullptr;
  DevicesTreeAll* _all = nullptr;
  DevicesTreeGroup* _group = nullptr;
  bool _wide = false;
  Subscription _user;
  Subscription _sessionEnd;
};
