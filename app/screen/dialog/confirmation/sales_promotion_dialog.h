#pragma once

#include <QWidget>

#include "provider/scheduled_task.h"

class AssetImage;
class NetworkImage;
class ProviderContainer;

// The pop-up picture of a promotion, 300 × 456, shown under the activity's id as its tag. The
// close picture at its top right dismisses it; a click on the picture follows the activity's
// route when a user is logged in, and dismisses it either way.
class SalesPromotionDialog : public QWidget {
  Q_OBJECT

 public:
  SalesPromotionDialog(ProviderContainer& container, ActivityInfo activity,
                       QWidget* parent = nullptr);

  const ActivityInfo& activity() const { return _activity; }
  NetworkImage* picture() const { return _picture; }
  AssetImage* closeButton() const { return _close; }

  // The click on the picture.
  void _onPictureTapped();

  static constexpr int dialogWidth = 300;
  static constexpr int dialogHeight = 456;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ProviderContainer& _container;
  ActivityInfo _activity;
  NetworkImage* _picture;
  AssetImage* _close;
};
