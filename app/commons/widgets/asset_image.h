#pragma once

#include <QString>

#include "commons/widgets/tappable_widget.h"

// An image asset of the application drawn stretched over the widget; a tap emits tapped.
class AssetImage : public TappableWidget {
  Q_OBJECT

 public:
  AssetImage(const QString& assetName, QSize size, QWidget* parent = nullptr);

  QString assetName() const { return _assetName; }
  void setAssetName(const QString& assetName);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _assetName;
};
