/*
 * Shows a button that swaps its image and opens a tooltip while the pointer is over it. The
 * tooltip is a child of the button's window, so it can reach beyond the button, but it does not
 * vanish with the button by itself. Entering therefore creates it, and leaving, hiding and
 * destroying the button each remove it through hideTooltip.
 */
#include "commons/widgets/varno_image_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_style.h"

namespace {
constexpr int kTooltipPaddingX = 8;
constexpr int kTooltipPaddingY = 4;
constexpr qreal kTooltipRadius = 4;
constexpr qreal kTooltipFont = 12;
}  // namespace

VarnoImageButton::VarnoImageButton(const QString& tooltip, std::function<void()> onTap,
                                   const QString& image, const QString& hoverImage, QWidget* parent)
    : TappableWidget(parent),
      _tooltipText(tooltip),
      _onTap(std::move(onTap)),
      _image(image),
      _hoverImage(hoverImage) {
  // The margin is part of the widget, so it reacts to the pointer and to taps as the image does.
  setFixedSize(imageSize + 2 * margin, imageSize + 2 * margin);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

VarnoImageButton::~VarnoImageButton() { hideTooltip(); }

VarnoTooltip* VarnoImageButton::tooltip() const { return _tooltip; }

void VarnoImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage image = assets::render(_hovered ? _hoverImage : _image, QSize(imageSize, imageSize),
                                      devicePixelRatioF());
  painter.drawImage(QPointF(margin, margin), image);
}

void VarnoImageButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  showTooltip();
  QWidget::enterEvent(event);
}

void VarnoImageButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  hideTooltip();
  QWidget::leaveEvent(event);
}

// A button hidden under the pointer must not leave its tooltip standing in the window.
void VarnoImageButton::hideEvent(QHideEvent*) { hideTooltip(); }

void VarnoImageButton::onTap() {
  if (_onTap) _onTap();
}

void VarnoImageButton::showTooltip() {
  // A button that is itself the window has no surrounding widget to hold a tooltip.
  if (_tooltipText.isEmpty() || window() == this) return;
  if (_tooltip == nullptr) _tooltip = new VarnoTooltip(_tooltipText, window());
  // The tooltip is placed in window coordinates, so the button's centre is mapped there first.
  _tooltip->placeBelow(mapTo(window(), rect().center()) + QPoint(0, tooltipOffset));
  _tooltip->show();
  _tooltip->raise();
}

void VarnoImageButton::hideTooltip() {
  // Deletion waits for the event loop, but the pointer is cleared at once: a second call does
  // nothing, and a quick re-entry builds a new tooltip.
  if (_tooltip != nullptr) _tooltip->deleteLater();
  _tooltip = nullptr;
}

VarnoTooltip::VarnoTooltip(const QString& text, QWidget* window) : QWidget(window), _text(text) {
  // The pointer passes through the tooltip. If it caught the pointer where it covers the button,
  // the button would get a leave event, drop the tooltip and be entered again.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  const QFontMetrics metrics(varnoFont(kTooltipFont));
  const QSize box(metrics.horizontalAdvance(text) + 2 * kTooltipPaddingX,
                  metrics.height() + 2 * kTooltipPaddingY);
  // Adds room for the shadow around the box; boxRect takes the same amount off again.
  resize(box + QSize(2 * shadowBlur, 2 * shadowBlur));
}

QRect VarnoTooltip::boxRect() const {
  return rect().adjusted(shadowBlur, shadowBlur, -shadowBlur, -shadowBlur);
}

// Centres the tooltip on the point and lifts it by the shadow's extent, so that the visible box,
// not its shadow, starts at the point. Near an edge it is pushed back inside: 100 wide around x =
// 290 in a window 300 wide, left goes from 240 to 200.
void VarnoTooltip::placeBelow(QPoint point) {
  const QWidget* window = parentWidget();
  int left = point.x() - width() / 2;
  int top = point.y() - shadowBlur;
  if (window != nullptr) {
    // The inner max keeps the upper bound at 0 or more when the tooltip is wider than the window;
    // std::clamp needs its bounds in order.
    left = std::clamp(left, 0, std::max(0, window->width() - width()));
    top = std::clamp(top, 0, std::max(0, window->height() - height()));
  }
  move(left, top);
}

void VarnoTooltip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  paintSoftShadow(painter, box, kTooltipRadius, QColor(0, 0, 0, 51), shadowBlur);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(box, kTooltipRadius, kTooltipRadius);
  painter.setFont(varnoFont(kTooltipFont));
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, _text);
}
