#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"

class ProviderContainer;
class QVBoxLayout;

// Changes to another account whose login was remembered, with its stored token alone, or opens
// the login dialog to add one. The newest remembered login counts as the current account and is
// not offered. Shown under the tag "switchUserDialog"; the list follows the settings.
class SwitchUserDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "switchUserDialog";

  explicit SwitchUserDialog(ProviderContainer& container, QWidget* parent = nullptr);

  // The accounts offered, in row order (after the add row).
  QStringList offeredAccounts() const { return _offered; }

  QCoro::Task<void> _getUserInfo(QString account);

  QSize sizeHint() const override { return {380, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  ProviderContainer& _container;
  QVBoxLayout* _rows = nullptr;
  QStringList _offered;
  Subscription _settings;
};

// The first row: the "add" sign in a circle; opens the login dialog.
class AddUserItem : public TappableWidget {
  Q_OBJECT

 public:
  explicit AddUserItem(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One remembered account: the application icon in a round badge, the account in bold and a
// divider under the row.
class SwitchUserItem : public TappableWidget {
  Q_OBJECT

 public:
  explicit SwitchUserItem(QString account, QWidget* parent = nullptr);

  QString account() const { return _account; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _account;
};
