#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

// The shadow under a panel: `color` fading out over `blur` pixels, shifted by `offset`.
struct PanelShadow {
  QColor color;
  int blur = 4;
  QPointF offset;
};

// A rounded box laid over the window's content as a child of the window, above everything
// shown before it (drop-down lists, hover menus, submenus). It takes the pointer only over its
// own box; its shadow is a separate widget under it that lets the pointer through, and follows
// the box as it moves, resizes, shows, hides, rises and goes away.
class OverlayPanel : public QWidget {
  Q_OBJECT

 public:
  OverlayPanel(QWidget* window, qreal radius, QColor background,
               std::optional<PanelShadow> shadow = std::nullopt);
  ~OverlayPanel() override;

  // Shows the panel above every other child of the window.
  void showOnTop();
  // The box's outline in panel coordinates; children clip their painting to it.
  QPainterPath boxPath() const;
  qreal radius() const { return _radius; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void placeShadow();

  qreal _radius;
  QColor _background;
  std::optional<PanelShadow> _shadow;
  QPointer<QWidget> _shadowWidget;
};
