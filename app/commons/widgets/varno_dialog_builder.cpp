/*
 * Builds the app's dark message boxes: toast, notice and loading. In each, the constructor fits
 * the text to the widest box allowed, sizeHint adds up icon, gap, text and padding, and paintEvent
 * places the parts with the same constants. The two sums must stay in step, or the content no
 * longer sits in the box that was asked for. Blank text is left out together with its gap. The
 * widgets hold no timers and do not close themselves; their owner decides how long they stay.
 */
#include "commons/widgets/varno_dialog_builder.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_rotating_svg.h"
#include "commons/widgets/varno_style.h"

namespace {

// The toast and the notice keep to both limits; the loading box uses just the upper one and may be
// narrower than 200.
constexpr int kMinBoxWidth = 200;
constexpr int kMaxBoxWidth = 360;

// Toast box.
constexpr int kToastPaddingX = 24;
constexpr int kToastPaddingY = 20;
constexpr int kToastIcon = 44;
constexpr int kToastGap = 20;
constexpr qreal kToastRadius = 10;

// Notice box.
constexpr int kNoticePaddingX = 14;
constexpr int kNoticePaddingY = 10;
constexpr int kNoticeIcon = 22;
constexpr int kNoticeGap = 8;
constexpr int kNoticeTextWidth = 360;
constexpr qreal kNoticeRadius = 4;

// Loading box.
constexpr int kLoadingPadding = 20;
constexpr int kLoadingSpinner = 58;
constexpr int kLoadingGap = 12;
constexpr qreal kLoadingRadius = 10;

// Text of nothing but whitespace counts as absent, so it takes no room and is not drawn.
bool present(const QString& text) { return !text.trimmed().isEmpty(); }

// Leaves the painter without a pen and with the dark brush; code that draws after it must set its
// own.
void paintBox(QPainter& painter, const QRectF& box, qreal radius) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(VarnoColors::overlayBackground));
  painter.drawRoundedRect(box, radius, radius);
}

}  // namespace

// Failure and error share an icon. Alert breaks out of the switch to the empty result, which the
// notice's layout reads as "no icon, no gap". A new kind without a case here would end there too.
std::optional<QString> notifyIcon(NotifyKind kind) {
  switch (kind) {
    case NotifyKind::success:
      return QStringLiteral("assets/svg/notify_success.svg");
    case NotifyKind::failure:
    case NotifyKind::error:
      return QStringLiteral("assets/svg/notify_failure.svg");
    case NotifyKind::warning:
      return QStringLiteral("assets/svg/notify_warning.svg");
    case NotifyKind::alert:
      break;
  }
  return std::nullopt;
}

// Should group the kinds as notifyIcon does, so that a notice's icon and glow agree; a kind
// without a case falls back to the box colour.
QColor notifyGlowColor(NotifyKind kind) {
  switch (kind) {
    case NotifyKind::success:
      return QColor::fromRgba(0xFF00BE32);
    case NotifyKind::failure:
    case NotifyKind::error:
      return QColor::fromRgba(0xFFFF2929);
    case NotifyKind::warning:
      return QColor::fromRgba(0xFFFFC001);
    case NotifyKind::alert:
      break;
  }
  return QColor::fromRgba(VarnoColors::overlayBackground);
}

// ---- Toast ----

VarnoToastWidget::VarnoToastWidget(const QString& message, std::optional<QString> iconAsset,
                                   QWidget* parent)
    : QWidget(parent), _message(message), _iconAsset(std::move(iconAsset)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The message is painted, not held by a label: assistive tools read it from here.
  setAccessibleName(message);
  // For a blank message _text stays default-constructed, so sizeHint and paintEvent ask
  // showsMessage() before they use it. The fitting width is 360 - 2 * 24 = 312.
  if (showsMessage()) {
    _text = FittedText(message, kMaxBoxWidth - 2 * kToastPaddingX,
                       {.fontSize = 14, .minFontSize = 12, .maxLines = 9});
  }
}

// An empty flag differs from false: it gives no icon, while false gives the failure icon.
std::optional<QString> VarnoToastWidget::iconFor(std::optional<bool> success) {
  if (!success) return std::nullopt;
  return *success ? QStringLiteral("assets/svg/toast_success.svg")
                  : QStringLiteral("assets/svg/toast_failure.svg");
}

bool VarnoToastWidget::showsMessage() const { return present(_message); }

QSize VarnoToastWidget::sizeHint() const {
  int contentWidth = 0;
  int contentHeight = 0;
  if (_iconAsset) {
    contentWidth = kToastIcon;
    contentHeight = kToastIcon;
  }
  if (showsMessage()) {
    // The gap belongs between icon and message, so it counts only when both are there.
    if (_iconAsset) contentHeight += kToastGap;
    contentWidth = std::max(contentWidth, int(std::ceil(_text.size().width())));
    contentHeight += int(std::ceil(_text.size().height()));
  }
  // With an icon and a text of 100 × 20, the content is 100 wide and 44 + 20 + 20 = 84 high. The
  // width 100 + 48 = 148 is raised to 200, and the height becomes 84 + 40 = 124.
  const int width = std::clamp(contentWidth + 2 * kToastPaddingX, kMinBoxWidth, kMaxBoxWidth);
  return {width, contentHeight + 2 * kToastPaddingY};
}

void VarnoToastWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintBox(painter, rect(), kToastRadius);
  qreal top = kToastPaddingY;
  if (_iconAsset) {
    const QImage icon = assets::render(*_iconAsset, QSize(kToastIcon, kToastIcon),
                                       devicePixelRatioF(), QColor(Qt::white));
    // Centred by the actual width: in a toast 200 wide the icon starts at (200 - 44) / 2 = 78.
    painter.drawImage(QPointF((width() - kToastIcon) / 2.0, top), icon);
    top += kToastIcon + kToastGap;
  }
  if (showsMessage()) {
    _text.paint(painter, QRectF(kToastPaddingX, top, width() - 2 * kToastPaddingX, height()),
                Qt::white);
  }
}

// ---- Notice ----

VarnoNotifyWidget::VarnoNotifyWidget(const QString& message, NotifyKind kind, QWidget* parent)
    : QWidget(parent), _message(message), _kind(kind) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(message);
  if (present(message)) {
    // The icon and its gap come out of the text's share, so the whole row fits in 360: the text
    // may be 360 - 28 - 30 = 302 wide beside an icon and 332 without one.
    const int iconSpace = notifyIcon(kind) ? kNoticeIcon + kNoticeGap : 0;
    const int textWidth =
        std::min(kNoticeTextWidth, kMaxBoxWidth - 2 * kNoticePaddingX - iconSpace);
    _text = FittedText(message, textWidth, {.fontSize = 14, .minFontSize = 12, .maxLines = 2});
  }
}

// The glow is added after the clamp, so the limits of 200 and 360 hold for the visible box. An
// icon with a text of 100 × 18 makes a row of 22 + 8 + 100 = 130; with padding that is 158, raised
// to 200. The height is max(22, 18) + 20 = 42, and the glow of 8 on each side makes the widget 216
// × 58.
QSize VarnoNotifyWidget::sizeHint() const {
  const bool icon = notifyIcon(_kind).has_value();
  const bool text = present(_message);
  int contentWidth = icon ? kNoticeIcon : 0;
  if (icon && text) contentWidth += kNoticeGap;
  if (text) contentWidth += int(std::ceil(_text.size().width()));
  const int contentHeight = std::max(icon ? kNoticeIcon : 0, int(std::ceil(_text.size().height())));
  const int width = std::clamp(contentWidth + 2 * kNoticePaddingX, kMinBoxWidth, kMaxBoxWidth);
  return QSize(width, contentHeight + 2 * kNoticePaddingY) + QSize(2 * glowExtent, 2 * glowExtent);
}

// Undoes the glow margin that sizeHint adds: a widget of 216 × 58 has its box at (8, 8) with 200 ×
// 42.
QRect VarnoNotifyWidget::boxRect() const {
  return rect().adjusted(glowExtent, glowExtent, -glowExtent, -glowExtent);
}

void VarnoNotifyWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  // The glow goes first so that the box is painted over it.
  paintSoftShadow(painter, box, kNoticeRadius, notifyGlowColor(_kind), glowExtent);
  paintBox(painter, box, kNoticeRadius);

  const bool text = present(_message);
  const std::optional<QString> icon = notifyIcon(_kind);
  // Repeats sizeHint's row width, here to centre the row in a box that may be wider than its
  // content. A row of 130 in a box 200 wide starts 35 from the box's left edge, and its text 30
  // further on.
  int contentWidth = icon ? kNoticeIcon : 0;
  if (icon && text) contentWidth += kNoticeGap;
  if (text) contentWidth += int(std::ceil(_text.size().width()));
  qreal left = box.left() + (box.width() - contentWidth) / 2.0;
  if (icon) {
    const QImage image =
        assets::render(*icon, QSize(kNoticeIcon, kNoticeIcon), devicePixelRatioF());
    painter.drawImage(QPointF(left, box.center().y() - kNoticeIcon / 2.0), image);
    left += kNoticeIcon + (text ? kNoticeGap : 0);
  }
  if (text) {
    const qreal textHeight = _text.size().height();
    // The rectangle is one pixel wider than the measured text, which leaves some slack for
    // fractional widths. Left alignment keeps the text next to the icon.
    _text.paint(
        painter,
        QRectF(left, box.center().y() - textHeight / 2.0, _text.size().width() + 1, textHeight),
        Qt::white, Qt::AlignLeft);
  }
}

// ---- Loading ----

VarnoLoadingWidget::VarnoLoadingWidget(const QString& text, QWidget* parent)
    : QWidget(parent),
      _textValue(text),
      _spinner(new VarnoRotatingSvg(QStringLiteral("assets/svg/loading.svg"), kLoadingSpinner,
                                    kLoadingSpinner, this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(text);
  if (showsText()) {
    // The text may be 360 - 2 * 20 = 320 wide, so a fitted line and its padding fill the widest
    // box exactly.
    _text = FittedText(text, kMaxBoxWidth - 2 * kLoadingPadding,
                       {.fontSize = 14, .minFontSize = 12, .maxLines = 9});
  }
}

bool VarnoLoadingWidget::showsText() const { return present(_textValue); }

// The spinner alone gives 58 + 40 = 98 in both directions. A text of 100 × 20 gives 100 + 40 = 140
// wide and 58 + 12 + 20 + 40 = 130 high.
QSize VarnoLoadingWidget::sizeHint() const {
  int width = kLoadingSpinner;
  int height = kLoadingSpinner;
  if (showsText()) {
    width = std::max(width, int(std::ceil(_text.size().width())));
    height += kLoadingGap + int(std::ceil(_text.size().height()));
  }
  return {std::min(kMaxBoxWidth, width + 2 * kLoadingPadding), height + 2 * kLoadingPadding};
}

// The spinner is a child widget with a fixed place from the top, but its centring depends on the
// final width, so it is moved at each resize.
void VarnoLoadingWidget::resizeEvent(QResizeEvent*) {
  _spinner->move((width() - kLoadingSpinner) / 2, kLoadingPadding);
}

// Paints the box and the text; the spinner child draws itself above them. The text starts at 20 +
// 58 + 12 = 90, which must match the spinner's place in resizeEvent.
void VarnoLoadingWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintBox(painter, rect(), kLoadingRadius);
  if (showsText()) {
    _text.paint(painter,
                QRectF(kLoadingPadding, kLoadingPadding + kLoadingSpinner + kLoadingGap,
                       width() - 2 * kLoadingPadding, height()),
                Qt::white);
  }
}
