#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "commons/widgets/tappable_widget.h"

class VarnoTooltip;

// A 28×28 image (with a margin of 4) that shows its hover image under the pointer, runs its
// action on a tap and shows its tooltip while hovered.
class VarnoImageButton : public TappableWidget {
  Q_OBJECT

 public:
  VarnoImageButton(const QString& tooltip, std::function<void()> onTap, const QString& image,
                   const QString& hoverImage, QWidget* parent = nullptr);
  ~VarnoImageButton() override;

  bool isHovered() const { return _hovered; }
  // The tooltip while it is shown, else null.
  VarnoTooltip* tooltip() const;

  static constexpr int imageSize = 28;
  static constexpr int margin = 4;
  static constexpr int tooltipOffset = 28;  // from the button's centre to the tooltip's top

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void onTap() override;

 private:
  void showTooltip();
  void hideTooltip();

  QString _tooltipText;
  std::function<void()> _onTap;
  QString _image;
  QString _hoverImage;
  bool _hovered = false;
  QPointer<VarnoTooltip> _tooltip;
};

// The tooltip of the image button: black text of size 12 on a white rounded box with a soft
// shadow, laid over the window.
class VarnoTooltip : public QWidget {
  Q_OBJECT

 public:
  VarnoTooltip(const QString& text, QWidget* window);

  QString text() const { return _text; }
  // The box without its shadow, in tooltip coordinates.
  QRect boxRect() const;
  // Places the box's top centre at `point` (window coordinates), kept inside the window.
  void placeBelow(QPoint point);

  static constexpr int shadowBlur = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};
