/*
 * Stretches one overlay over its host and carries it from fade-in to deletion. The fade clock
 * drives setOpacity(), while fadeOut() and vanish() both end by hiding the layer, running the
 * closing callback and scheduling the deletion. That callback is taken out of its member before it
 * is called, so whichever comes first of fade end, vanish() and destructor runs it and the others
 * find nothing. Placement follows the host's resizes and the content's layout requests.
 */
#include "commons/utils/overlay/overlay_layer.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

OverlayLayer::OverlayLayer(QWidget* host, bool mask, Placement placement)
    : QWidget(host), _mask(mask), _placement(placement) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Qt applies this attribute to child widgets too, so the content of a maskless layer gets no
  // clicks either.
  if (!_mask) setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(host->rect());
  host->installEventFilter(this);
}

OverlayLayer::~OverlayLayer() {
  if (auto closed = std::exchange(_closed, {})) closed();
}

void OverlayLayer::setContent(QWidget* content) {
  if (_content != nullptr) {
    _content->hide();
    _content->deleteLater();
  }
  _content = content;
  if (content == nullptr) return;
  // setParent() hides the widget, so show() must follow it; placing it in between lets it appear
  // in its final position.
  content->setParent(this);
  placeContent();
  content->show();
}

void OverlayLayer::fadeIn() {
  show();
  raise();
  _fade.start(fadeDuration, QEasingCurve::Linear, [this](double value) { setOpacity(value); });
}

void OverlayLayer::fadeOut(std::function<void()> closed) {
  // A second call changes nothing, and its `closed` is dropped without running.
  if (_closing) return;
  _closing = true;
  _closed = std::move(closed);
  _pressedOnMask = false;
  // What the user clicks while the layer fades away is meant for what is under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Starting from the current opacity avoids a jump when a fade-in is cut short: from 0.6, the
  // halfway value is 0.6 * (1 - 0.5) = 0.3.
  const double from = _opacity;
  _fade.start(
      fadeDuration, QEasingCurve::Linear,
      [this, from](double value) { setOpacity(from * (1.0 - value)); },
      [this] {
        hide();
        if (auto closed = std::exchange(_closed, {})) closed();
        deleteLater();
      });
}

void OverlayLayer::vanish() {
  _fade.stop();
  _closing = true;
  _pressedOnMask = false;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  if (auto closed = std::exchange(_closed, {})) closed();
  deleteLater();
}

void OverlayLayer::setOpacity(double opacity) {
  _opacity = opacity;
  // Fully opaque layers draw without an effect, so text and edges stay crisp.
  if (opacity >= 1.0) {
    if (_effect != nullptr) {
      // The widget owns its effect and deletes it here, so the pointer must be cleared with it.
      setGraphicsEffect(nullptr);
      _effect = nullptr;
    }
    update();
    return;
  }
  if (_effect == nullptr) {
    _effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(_effect);
  }
  _effect->setOpacity(opacity);
}

bool OverlayLayer::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) placeContent();
  return QWidget::event(event);
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    placeContent();
  }
  return false;
}

void OverlayLayer::placeContent() {
  if (_content == nullptr) return;
  // An invalid size hint of -1 becomes 0, and a large one is cut to the layer: in 800x600, a hint
  // of 1000x200 gives 800x200 at left 0, top 200 when centred.
  const QSize size = _content->sizeHint().boundedTo(this->size()).expandedTo(QSize(0, 0));
  const int left = (width() - size.width()) / 2;
  const int top = _placement == Placement::center ? (height() - size.height()) / 2 : topMargin;
  _content->setGeometry(left, top, size.width(), size.height());
}

void OverlayLayer::paintEvent(QPaintEvent*) {
  if (!_mask) return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(maskColor));
}

bool OverlayLayer::onMask(const QPointF& position) const {
  return _content == nullptr || !_content->geometry().contains(position.toPoint());
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
  // The mask takes every press, so nothing under it reacts.
  event->accept();
  _pressedOnMask = !_closing && event->button() == Qt::LeftButton && onMask(event->position());
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Press and release must both fall on the mask, so a drag that starts in the content and ends
  // outside is no tap.
  const bool tapped = _pressedOnMask && onMask(event->position());
  _pressedOnMask = false;
  if (tapped && onMaskTap) onMaskTap();
}

void OverlayLayer::wheelEvent(QWheelEvent* event) {
  event->accept();  // the page under the mask does not scroll
}
