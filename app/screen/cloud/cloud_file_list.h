#pragma once

#include <QList>
#include <QScrollArea>
#include <QWidget>

#include "commons/network/model/cloud_user_file_response.h"
#include "commons/utils/subscription.h"

class ProviderContainer;
class DeviceCloudNotifier;
class CloudCheckBox;
class VarnoTextButton;
struct DeviceCloudState;

// The card of one cloud-disk file: icon with a check box, name, package (apps), size and
// version, and the action "安裝" (apps) or "推送", which pushes the file to the phones ticked on
// the device screen.
class CloudFileItem : public QWidget {
  Q_OBJECT

 public:
  CloudFileItem(ProviderContainer& container, const UserFileData& file, bool selected,
                QWidget* parent = nullptr);

  const UserFileData& file() const { return _file; }
  bool selected() const { return _selected; }
  CloudCheckBox* checkBox() const { return _check; }
  VarnoTextButton* actionButton() const { return _action; }
  // The texts under the icon, top to bottom.
  QStringList lines() const;

  static constexpr int cellWidth = 140;
  static constexpr int cellHeight = 160;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UserFileData _file;
  bool _selected;
  CloudCheckBox* _check;
  VarnoTextButton* _action;
  QStringList _lines;
};

// The grid of the filtered cloud-disk files, 16 apart across and 12 down, scrolling vertically.
// It loads the file list when it is made, is reloaded through cloud_file_list::globalFileListKey
// while it lives, and loads the list again when it is shown after a session ended (the next
// account's files, never the last one's).
class CloudFileList : public QScrollArea {
  Q_OBJECT

 public:
  explicit CloudFileList(ProviderContainer& container, QWidget* parent = nullptr);

  QList<CloudFileItem*> cards() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redraw(const DeviceCloudState& state);

  ProviderContainer& _container;
  DeviceCloudNotifier& _cloud;
  QWidget* _grid;
  Subscription _subscription;
  Subscription _key;
};
