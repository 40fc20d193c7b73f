#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "commons/utils/clock_animation.h"

class QGraphicsOpacityEffect;

// One overlay over the window's content: a child widget covering the whole host that places
// its content in the centre or at the top centre. With a mask it dims the page in 0x75000000
// and takes every pointer event (a tap outside the content is reported); without one it lets
// the pointer through to the page. It fades in and out in 200 ms; once it begins to fade out,
// the pointer goes through it to what is under it, content included.
class OverlayLayer : public QWidget {
  Q_OBJECT

 public:
  enum class Placement { center, topCenter };

  OverlayLayer(QWidget* host, bool mask, Placement placement);
  ~OverlayLayer() override;

  // Puts in new content (owned) in place of the old one, which is deleted, without animation.
  void setContent(QWidget* content);
  QWidget* content() const { return _content; }

  void fadeIn();
  // Fades out; then the layer hides, runs `closed` and deletes itself. `closed` also runs when
  // the layer is destroyed before the fade ends (with its host).
  void fadeOut(std::function<void()> closed);
  // Hides at once, without a fade (cutting short one under way, whose `closed` runs now), and
  // deletes itself later: no frame drawn after this shows it.
  void vanish();
  bool isClosing() const { return _closing; }
  // The current opacity, 0 … 1.
  double opacity() const { return _opacity; }

  // Runs on a tap on the mask outside the content.
  std::function<void()> onMaskTap;

  static constexpr std::chrono::milliseconds fadeDuration{200};
  static constexpr QRgb maskColor = 0x75000000;
  static constexpr int topMargin = 24;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void placeContent();
  void setOpacity(double opacity);
  bool onMask(const QPointF& position) const;

  QPointer<QWidget> _content;
  bool _mask;
  Placement _placement;
  double _opacity = 1.0;
  QGraphicsOpacityEffect* _effect = nullptr;
  ClockAnimation _fade;
  bool _closing = false;
  bool _pressedOnMask = false;
  std::function<void()> _closed;
};
