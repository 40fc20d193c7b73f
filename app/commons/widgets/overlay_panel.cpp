/*
 * Paints a rounded panel and keeps a separate shadow widget in step with it. Both are children of
 * the window, so the shadow can reach beyond the panel's box, but Qt does not move, show or hide
 * it along with the panel. The panel's event handlers do that, and placeShadow sets its geometry
 * and its place in the stack.
 */
#include "commons/widgets/overlay_panel.h"

#include <QPainter>

#include "commons/widgets/varno_style.h"

namespace {

// The shadow of one panel, drawn around the panel's box (which it knows in its own
// coordinates); it never takes the pointer.
class ShadowWidget : public QWidget {
 public:
  ShadowWidget(QWidget* window, PanelShadow shadow, qreal radius)
      : QWidget(window), _shadow(std::move(shadow)), _radius(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

  // The margin around the box that the shadow needs on every side.
  int margin() const {
    // The larger shift is used for all sides, so the box stays centred: a blur of 4 and an offset
    // of (0, 2.5) give 4 + 3 = 7.
    return _shadow.blur +
           int(std::ceil(std::max(std::abs(_shadow.offset.x()), std::abs(_shadow.offset.y()))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int m = margin();
    // Undoes the growth made in placeShadow, which gives back the panel's box; both must use the
    // same margin.
    const QRectF box = QRectF(rect()).adjusted(m, m, -m, -m);
    paintSoftShadow(painter, box, _radius, _shadow.color, _shadow.blur, _shadow.offset);
  }

 private:
  PanelShadow _shadow;
  qreal _radius;
};

}  // namespace

OverlayPanel::OverlayPanel(QWidget* window, qreal radius, QColor background,
                           std::optional<PanelShadow> shadow)
    : QWidget(window), _radius(radius), _background(background), _shadow(std::move(shadow)) {
  if (_shadow) {
    _shadowWidget = new ShadowWidget(window, *_shadow, radius);
    _shadowWidget->hide();
  }
  // Hidden explicitly, or Qt would show the panel along with its window.
  QWidget::hide();
}

// The shadow belongs to the window, not to the panel. If the window has already deleted it, the
// QPointer is null and the delete does nothing.
OverlayPanel::~OverlayPanel() { delete _shadowWidget.data(); }

void OverlayPanel::showOnTop() {
  placeShadow();
  if (_shadowWidget != nullptr) {
    _shadowWidget->show();
    // Raised before the panel, which then goes above it.
    _shadowWidget->raise();
  }
  show();
  raise();
}

QPainterPath OverlayPanel::boxPath() const {
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), _radius, _radius);
  return path;
}

void OverlayPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_background);
  painter.drawPath(boxPath());
}

void OverlayPanel::moveEvent(QMoveEvent* event) {
  // Qt sends the event once geometry() holds the new position.
  placeShadow();
  QWidget::moveEvent(event);
}

void OverlayPanel::resizeEvent(QResizeEvent* event) {
  placeShadow();
  QWidget::resizeEvent(event);
}

void OverlayPanel::showEvent(QShowEvent* event) {
  if (_shadowWidget != nullptr) _shadowWidget->show();
  QWidget::showEvent(event);
}

void OverlayPanel::hideEvent(QHideEvent* event) {
  if (_shadowWidget != nullptr) _shadowWidget->hide();
  QWidget::hideEvent(event);
}

void OverlayPanel::placeShadow() {
  auto* shadow = static_cast<ShadowWidget*>(_shadowWidget.data());
  if (shadow == nullptr) return;
  const int m = shadow->margin();
  // With a margin of 7, a 200x80 panel at (100, 50) gets a 214x94 shadow at (93, 43).
  shadow->setGeometry(geometry().adjusted(-m, -m, m, m));
  shadow->stackUnder(this);
}
