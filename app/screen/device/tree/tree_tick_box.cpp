/*
 * Works out how much of a phone list is selected and draws the answer as an empty, partly ticked
 * or full box. A tap does not alter the box: it passes the wanted tick to _onChanged, and the look
 * changes when the owner calls setState().
 */
#include "screen/device/tree/tree_tick_box.h"

#include <QPainter>

#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_style.h"

// Of 3 phones with 1 selected, unticked holds the other 2 and the state is partial. An empty list
// counts as none, although nothing in it is unticked.
TickSummary summarizeTicks(const std::vector<Device>& shown, const QSet<QString>& selectedIds) {
  TickSummary summary;
  for (const Device& device : shown) {
    if (!selectedIds.contains(device.id.value_or(QString()))) summary.unticked.push_back(device);
  }
  if (shown.empty() || summary.unticked.size() == shown.size()) {
    summary.state = TickState::none;
  } else {
    summary.state = summary.unticked.empty() ? TickState::all : TickState::partial;
  }
  return summary;
}

// Agrees with summarizeTicks() but copies no devices. Testing for 0 first makes an empty list
// none, not all.
TickState tickStateOf(const std::vector<Device>& shown, const QSet<QString>& selectedIds) {
  std::size_t ticked = 0;
  for (const Device& device : shown) {
    if (selectedIds.contains(device.id.value_or(QString()))) ++ticked;
  }
  if (ticked == 0) return TickState::none;
  return ticked == shown.size() ? TickState::all : TickState::partial;
}

TreeTickBox::TreeTickBox(std::function<void(bool)> onChanged, QWidget* parent)
    : TappableWidget(parent), _onChanged(std::move(onChanged)) {
  setFixedSize(size, size);
}

void TreeTickBox::setState(TickState state, bool available) {
  if (state == _state && available == _available) return;
  _state = state;
  _available = available;
  setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void TreeTickBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(0, 0, size, size);
  // An unavailable box looks the same in every state, so a tick is not visible on it.
  if (!_available) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(0xFFDEDEDE), 0.6));
    painter.setBrush(QColor::fromRgba(0xFFF4F3F8));
    // The inset is half the pen's 0.6 width, which keeps the outline inside the widget.
    painter.drawRoundedRect(box.adjusted(0.3, 0.3, -0.3, -0.3), 3, 3);
    return;
  }
  if (_state != TickState::partial) {
    VarnoCheckbox::paintBox(painter, box, _state == TickState::all);
    return;
  }
  // Partly ticked: the accent box with a white bar.
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  painter.setPen(QPen(accent, 1));
  painter.setBrush(accent);
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(5, size / 2.0), QPointF(size - 5, size / 2.0));
}

// Only an empty box asks for a tick; a partly ticked one asks to clear, like a full one. The box
// is still used after the callback, so the callback must not delete it.
void TreeTickBox::onTap() {
  if (!_available) return;
  if (_onChanged) _onChanged(_state == TickState::none);
  TappableWidget::onTap();
}
