/*
 * Builds one submenu row and paints the rounded background behind it, whose colour follows the
 * hover state. The constructor places icon, title and arrow in an inner row, turns the mouse off
 * for everything inside, so that hover and taps reach the button itself, and hands the inner row
 * to the item as its view. The item's position and size therefore leave out the button's side
 * padding.
 */
#include "commons/utils/varno_orrin_menu_bar/lib/src/widgets/button_item_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "commons/utils/assets.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_bar.h"
#include "commons/widgets/varno_style.h"

namespace {

// The arrow of an entry with children.
class ArrowIcon : public QWidget {
 public:
  explicit ArrowIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(ButtonItemWidget::arrowSize, ButtonItemWidget::arrowSize);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(
        QPointF(0, 0),
        assets::render(QStringLiteral("assets/svg/kit_chevron_right.svg"), size(),
                       devicePixelRatioF(), QColor::fromRgba(ButtonItemWidget::arrowColor)));
  }
};

}  // namespace

ButtonItemWidget::ButtonItemWidget(OrrinMenuItem* item, int height, QWidget* parent)
    : HoverTappableWidget(parent), _item(item) {
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(buttonPadding, 0, buttonPadding, 0);
  _row = new QWidget(this);
  outer->addWidget(_row);
  auto* row = new QHBoxLayout(_row);
  row->setContentsMargins(padding, padding, padding, padding);
  row->setSpacing(0);
  // The factory runs once per button, so each button asks for an icon of its own. It may be unset
  // or return null; the row then starts with the title and has no gap.
  QWidget* icon = item->icon() ? item->icon()() : nullptr;
  if (icon != nullptr) {
    row->addWidget(icon, 0, Qt::AlignVCenter);
    if (!item->title().isEmpty()) row->addSpacing(iconGap);
  }
  auto* title = new QLabel(item->title(), _row);
  title->setFont(OrrinMenuBar::textStyle().font());
  QPalette colours = title->palette();
  colours.setColor(QPalette::WindowText, OrrinMenuBar::textStyle().color);
  title->setPalette(colours);
  title->setMinimumWidth(title->sizeHint().width());  // overflows rather than being cut
  // The stretch gives the title the spare width, which pushes an arrow to the right end.
  row->addWidget(title, 1, Qt::AlignVCenter);
  if (item->hasChildren()) {
    row->addSpacing(arrowGap);
    row->addWidget(new ArrowIcon(_row), 0, Qt::AlignVCenter);
  }
  // The search goes through nested widgets too, but finds only those that exist by now, so it has
  // to come after the last one is added.
  for (QWidget* child : findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  item->attachView(_row);
}

// The row's hint already holds its inner padding but not the outer margins: a hint of 100 gives
// 100 + 2 * 8 = 116.
int ButtonItemWidget::naturalWidth() const { return _row->sizeHint().width() + 2 * buttonPadding; }

void ButtonItemWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isHovered() ? QColor::fromRgba(VarnoColors::hoverBackground)
                               : QColor(Qt::white));
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
