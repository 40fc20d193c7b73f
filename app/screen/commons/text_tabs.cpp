/*
 * Provides a text entry that only paints itself, and two strips that arrange such entries in a
 * column or a row. The strips listen to the entries' tapped signal and report the index, but they
 * do not move the selection on a tap: the owner answers the callback by calling setSelectedIndex,
 * which updates the stored index and the entries together.
 */
#include "screen/commons/text_tabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/widgets/varno_style.h"

namespace {
constexpr QRgb unselectedText = 0xFF737689;
}  // namespace

TextTabEntry::TextTabEntry(const QString& label, bool selected, Look look, QWidget* parent)
    : TappableWidget(parent), _label(label), _selected(selected), _look(look) {
  setCursor(Qt::PointingHandCursor);
}

void TextTabEntry::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void TextTabEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Both states share one path; only a fully transparent fill is left out, which is how a look
  // asks for no background.
  const QColor fill = _selected ? _look.selectedFill : _look.fill;
  if (fill.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), _look.radius, _look.radius);
  }
  painter.setFont(varnoFont(14, _selected ? QFont::Bold : QFont::Normal));
  painter.setPen(_selected ? _look.selectedText : _look.text);
  painter.drawText(rect(), Qt::AlignCenter, _label);
}

VerticalTextTab::VerticalTextTab(const QStringList& labels, int selectedIndex,
                                 std::function<void(int)> onChange, int itemHeight, qreal radius,
                                 QWidget* parent)
    : QWidget(parent), _selected(selectedIndex), _onChange(std::move(onChange)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  // The values follow the field order of Look: selected fill, selected text, idle fill, idle text,
  // radius.
  const TextTabEntry::Look look{QColor::fromRgba(VarnoColors::accent), Qt::white,
                                QColor::fromRgba(VarnoColors::hoverBackground),
                                QColor::fromRgba(unselectedText), radius};
  for (int i = 0; i < labels.size(); ++i) {
    auto* entry = new TextTabEntry(labels[i], i == selectedIndex, look, this);
    entry->setFixedHeight(itemHeight);
    connect(entry, &TextTabEntry::tapped, this, [this, i] {
      // The test reads _selected at the time of the tap, not at construction, so it follows later
      // setSelectedIndex calls. With entry 0 selected, a tap on 1 is reported; repeated taps on 1
      // are reported too until the owner selects it.
      if (i != _selected && _onChange) _onChange(i);
    });
    column->addWidget(entry);
    _entries.append(entry);
  }
  // Takes the spare height, so the entries stay together at the top.
  column->addStretch(1);
}

void VerticalTextTab::setSelectedIndex(int index) {
  _selected = index;
  // With no entry at this index, all of them end up unselected.
  for (int i = 0; i < _entries.size(); ++i) _entries[i]->setSelected(i == index);
}

TextTab::TextTab(const QStringList& labels, int selectedIndex, std::function<void(int)> onTap,
                 QColor background, qreal radius, std::optional<int> width, int height,
                 QWidget* parent)
    : QWidget(parent), _selected(selectedIndex), _background(background), _radius(radius) {
  // Without a width the parent's layout decides how wide the strip is.
  if (width) setFixedWidth(*width);
  setFixedHeight(height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The transparent idle fill lets the strip's own background show through.
  const TextTabEntry::Look look{QColor::fromRgba(VarnoColors::accent), Qt::white, Qt::transparent,
                                QColor::fromRgba(unselectedText), radius};
  for (int i = 0; i < labels.size(); ++i) {
    auto* entry = new TextTabEntry(labels[i], i == selectedIndex, look, this);
    connect(entry, &TextTabEntry::tapped, this, [onTap, i] {
      if (onTap) onTap(i);
    });
    // Equal stretch factors share the width out evenly.
    row->addWidget(entry, 1);
    _entries.append(entry);
  }
}

void TextTab::setSelectedIndex(int index) {
  _selected = index;
  for (int i = 0; i < _entries.size(); ++i) _entries[i]->setSelected(i == index);
}

void TextTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_background);
  painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
}
