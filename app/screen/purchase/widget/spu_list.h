#pragma once

#include <QWidget>
#include <vector>

#include "commons/utils/clock_animation.h"
#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"

class ElidedLabel;
class NetworkImage;
class ProviderContainer;
class QHBoxLayout;
class QScrollArea;
struct Spus;

// One phone line in the SPU strip: its name and title, and its icon at the right. The
// selected one stands out on a light background with a violet underline.
class SpuItem : public TappableWidget {
  Q_OBJECT

 public:
  SpuItem(const Spus& spu, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }
  ElidedLabel* nameLabel() const { return _name; }
  ElidedLabel* titleLabel() const { return _title; }
  NetworkImage* icon() const { return _icon; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _selected;
  ElidedLabel* _name;
  ElidedLabel* _title;
  NetworkImage* _icon = nullptr;
};

// The strip of SPUs at the head of the purchase page, `height` high on a dark band. Every SPU
// gets the strip's width divided by their number, but at least 260. The user cannot drag or
// wheel it; arrows at its ends, shown while there is more on their side, move it by half its
// width over 300 ms.
class SpuList : public QWidget {
  Q_OBJECT

 public:
  SpuList(ProviderContainer& container, int height = 80, QWidget* parent = nullptr);

  QList<SpuItem*> items() const { return _items; }
  int itemWidth() const;
  bool showsLeftArrow() const { return _showLeft; }
  bool showsRightArrow() const { return _showRight; }
  QWidget* leftArrow() const { return _leftArrow; }
  QWidget* rightArrow() const { return _rightArrow; }
  int offset() const;

  static constexpr int minItemWidth = 260;
  static constexpr std::chrono::milliseconds scrollDuration{300};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void layoutItems();
  void updateArrows();
  void scrollBy(int delta);

  ProviderContainer& _container;
  QScrollArea* _scroll;
  QWidget* _content;
  QHBoxLayout* _row;
  QList<SpuItem*> _items;
  TappableWidget* _leftArrow;
  TappableWidget* _rightArrow;
  bool _showLeft = false;
  bool _showRight = false;
  ClockAnimation _animation;
  Subscription _subscription;
};
