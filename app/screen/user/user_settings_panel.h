#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "commons/utils/subscription.h"

class NumericVarnoTextField;
class ProviderContainer;
class QVBoxLayout;

// The custom canvas size the user centre keeps while it lives (its texts of the two fields).
struct CustomCanvasTexts {
  QString width;
  QString height;
};

// The settings tab of the user centre: the account block with the account dialogs, the initial
// canvas size of control windows, the client version and its upgrade, the new-device
// verification switch and what closing the main panel does. Built again whenever the session,
// the upgrade state or the settings change; the two custom-size fields stay, so typing into
// them keeps the focus.
class UserSettingsPanel : public QWidget {
  Q_OBJECT

 public:
  UserSettingsPanel(ProviderContainer& container, CustomCanvasTexts& custom,
                    QWidget* parent = nullptr);

  NumericVarnoTextField* widthField() const { return _width; }
  NumericVarnoTextField* heightField() const { return _height; }

 private:
  void rebuild();
  QWidget* accountBlock();
  QWidget* presetRow(std::optional<int> choice);
  QWidget* customBox();
  QWidget* versionBlock();
  QWidget* verificationBlock();
  QWidget* closeBlock();

  void choosePreset(int choice, bool checked);
  void chooseCustom(bool checked);
  void editCustom(bool width, const QString& text);
  void store(const QString& resolution, int width, int height);

  ProviderContainer& _container;
  CustomCanvasTexts& _custom;
  bool _customChecked = false;  // as read at the last build
  NumericVarnoTextField* _width = nullptr;
  NumericVarnoTextField* _height = nullptr;
  // The parts built again, each in its own place of the column.
  QVBoxLayout* _account = nullptr;
  QVBoxLayout* _presets = nullptr;
  QVBoxLayout* _customCheck = nullptr;
  QVBoxLayout* _version = nullptr;
  QVBoxLayout* _verification = nullptr;
  QVBoxLayout* _close = nullptr;
  Subscription _userListener;
  Subscription _upgradeListener;
  Subscription _settingsListener;
};
