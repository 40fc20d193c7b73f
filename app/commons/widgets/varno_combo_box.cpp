/*
 * Joins a text field to a list panel laid over the window, and keeps the entries, the open flag
 * and the hovered row in the combo box. The arrow toggles the panel, which is built anew on each
 * opening, while the list view turns mouse positions into row numbers and calls back to choose or
 * remove an entry. Text changes only repaint an open list. The panel, scroll area and view are
 * held in guarded pointers, because they can be gone while the box lives on.
 */
#include "commons/widgets/varno_combo_box.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"

namespace {

constexpr int kArrowGap = 12;
constexpr QSize kArrowSize(12, 8);
constexpr int kIconGap = 8;
constexpr QRgb kCancelGrey = 0xFF9E9E9E;

// The arrow at the right end of the field; a tap opens or closes the list.
class ComboArrow : public TappableWidget {
 public:
  ComboArrow(const VarnoComboBox* box, QWidget* parent) : TappableWidget(parent), _box(box) {
    setFixedSize(kArrowSize);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), assets::render(VarnoComboBox::arrowAsset(_box->isOpen()),
                                                    kArrowSize, devicePixelRatioF()));
  }

 private:
  const VarnoComboBox* _box;
};

QFont runFont(bool highlighted) { return varnoFont(14, highlighted ? QFont::Bold : QFont::Normal); }

}  // namespace

// The suffix is built while the field's options are being filled in, so _arrow is set before the
// field exists. The text listener is connected last, when everything it may reach is in place.
VarnoComboBox::VarnoComboBox(VarnoComboBoxOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _controller(new TextEditingController()),
      _entries(_options.items),
      _shownEntries(_options.items) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _field = new NormalVarnoTextField({.onChanged = _options.onChanged,
                                     .width = _options.width,
                                     .controller = _controller,
                                     .text = _options.text,
                                     .suffix = _buildSuffixWidget(),
                                     .validationRules = _options.validationRules,
                                     .inputFormatters = _options.inputFormatters,
                                     .clearIcon = VarnoTextField::standardClearIcon},
                                    this);
  layout->addWidget(_field);
  connect(_controller, &TextEditingController::changed, this, [this] { _onTextChanged(); });
}

// The panel is built on the window and not on this box, so it has to be deleted here; its list
// view keeps a plain pointer back to the box. Disconnecting first keeps late text changes from
// reaching a half-destroyed object.
VarnoComboBox::~VarnoComboBox() {
  disconnect(_controller, nullptr, this, nullptr);
  delete _overlayEntry.data();
}

QString VarnoComboBox::arrowAsset(bool open) {
  return QStringLiteral("assets/svg/combo_drop_") +
         (open ? QStringLiteral("up") : QStringLiteral("down")) + QStringLiteral("_arrow.svg");
}

// Cuts the entry at each match, scanning left to right without overlaps. "Banana" with "AN" typed
// gives "B" plain, "an" and "an" highlighted, then "a" plain; the runs keep the entry's own letter
// case and join up to the whole entry.
QList<HighlightRun> VarnoComboBox::_buildHighlightedText(const QString& entry,
                                                         const QString& typed) {
  // An empty search text matches at every position with length zero, so the loop below would never
  // advance.
  if (typed.isEmpty()) return {{entry, false}};
  QList<HighlightRun> runs;
  qsizetype from = 0;
  while (from < entry.size()) {
    const qsizetype at = entry.indexOf(typed, from, Qt::CaseInsensitive);
    if (at < 0) break;
    if (at > from) runs.append({entry.mid(from, at - from), false});
    runs.append({entry.mid(at, typed.size()), true});
    from = at + typed.size();
  }
  // The rest after the last match, or the whole entry when nothing matched.
  if (from < entry.size()) runs.append({entry.mid(from), false});
  // Reached without a run only when the entry itself is empty, so callers always get at least one.
  if (runs.isEmpty()) runs.append({entry, false});
  return runs;
}

int VarnoComboBox::listHeightLimit(int spaceBelow) {
  // More than 200 pixels of space gives 200; otherwise 16 pixels stay free at the bottom. So 201
  // gives 200, 200 gives 184, 100 gives 84, and anything up to 16 gives 0.
  return spaceBelow > 200 ? 200 : std::max(0, spaceBelow - 16);
}

QWidget* VarnoComboBox::_buildSuffixWidget() {
  auto* suffix = new QWidget();
  auto* row = new QHBoxLayout(suffix);
  row->setContentsMargins(kArrowGap, 0, 0, 0);
  row->setSpacing(0);
  _arrow = new ComboArrow(this, suffix);
  row->addWidget(_arrow, 0, Qt::AlignVCenter);
  // _arrow is declared as a plain QWidget, so the cast is needed to reach the tapped signal.
  connect(static_cast<ComboArrow*>(_arrow), &TappableWidget::tapped, this, [this] { toggle(); });
  return suffix;
}

void VarnoComboBox::toggle() {
  if (_isOpen) {
    _removeOverlay();
  } else {
    _showOverlay();
  }
}

void VarnoComboBox::_onTextChanged() {
  // Typing neither opens nor filters the list; an open list follows the typed text.
  if (_isOpen) _showOverlay(true);
}

// With the list already open this never builds a second panel: a rebuild only fits the view's
// height to the entry count and repaints it, keeping the panel's place and the scroll area.
void VarnoComboBox::_showOverlay(bool rebuild) {
  if (_isOpen && _overlayEntry != nullptr) {
    if (rebuild && _listView != nullptr) {
      _listView->resize(_listView->width(), int(_shownEntries.size()) * _options.itemHeight);
      _listView->update();
    }
    return;
  }
  _createOverlayEntry();
  _isOpen = true;
  _arrow->update();
}

// Leaves _overlayEntry set on both paths. In the unplaced case _listView stays null, which is why
// its users test it first, and the next toggle still closes normally.
void VarnoComboBox::_createOverlayEntry() {
  QWidget* window = this->window();
  _hoveredIndex.reset();
  // A box that is its own window has nothing around it to lay the panel over, and a hidden field
  // gives no useful position.
  if (window == this || !_field->isVisible()) {
    qDebug().noquote() << QStringLiteral("定位失败: ") +
                              QStringLiteral("the field is not laid out in a window");
    _overlayEntry = new OverlayPanel(window, sheetRadius, Qt::white);  // shows nothing
    return;
  }
  // Placed once, in window coordinates, when the list opens.
  const QPoint topLeft = _field->mapTo(window, QPoint(0, 0));
  // In a window 600 high, a field at y 300 that is 36 high leaves 264, so the limit is 200. Ten
  // rows of 34 need 340 and scroll within 200, while three rows get a panel of just 102.
  const int spaceBelow = window->height() - topLeft.y() - _field->height();
  const int limit = listHeightLimit(spaceBelow);
  const int rowsHeight = int(_shownEntries.size()) * _options.itemHeight;

  auto* panel = new OverlayPanel(window, sheetRadius, Qt::white,
                                 PanelShadow{QColor(0, 0, 0, 70), elevation, QPointF(0, 3)});
  panel->setGeometry(topLeft.x(), topLeft.y() + _field->height(), _field->width(),
                     std::min(rowsHeight, limit));
  _scroll = new QScrollArea(panel);
  _scroll->setGeometry(panel->rect());
  styleThinScrollArea(_scroll);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _listView = new ComboListView(this, panel);
  _listView->resize(_field->width(), rowsHeight);
  // The scroll area takes ownership of the view, which was created without a parent.
  _scroll->setWidget(_listView);
  // Must follow setWidget, which turns the background filling on.
  _listView->setAutoFillBackground(false);  // the rows and the panel draw it
  // When the bar appears the viewport narrows; without the resize the cancel icons at the right
  // edge would be cut off. The view is the connection's context, so the connection ends with it.
  connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, _listView,
          [view = _listView.data(), scroll = _scroll.data()] {
            // Rows take the width the scroll bar leaves.
            view->resize(scroll->viewport()->width(), view->height());
          });
  _overlayEntry = panel;
  panel->showOnTop();
}

// Can be called repeatedly and does nothing when already closed. The pointers are cleared at once
// although the panel is deleted later, so a new list can open before the old one is gone.
void VarnoComboBox::_removeOverlay() {
  if (!_isOpen && _overlayEntry == nullptr) return;
  if (_overlayEntry != nullptr) {
    // Later: the removal may come from a tap inside the list.
    _overlayEntry->hide();
    _overlayEntry->deleteLater();
  }
  _overlayEntry = nullptr;
  _listView = nullptr;
  _scroll = nullptr;
  _hoveredIndex.reset();
  _isOpen = false;
  _arrow->update();
}

// The text is set while the list is still open, so a change notice at this point merely repaints
// it before it closes.
void VarnoComboBox::_selectItem(const QString& entry) {
  _controller->setText(entry);
  _removeOverlay();
}

// Closes the list, asks, then opens it again whether or not the entry was removed, so the new
// panel is sized for the entries that remain. The entry is taken by value because it must survive
// the suspension.
QCoro::Task<> VarnoComboBox::_removeItem(QString entry) {
  _removeOverlay();
  QPointer<VarnoComboBox> self(this);
  bool remove = true;
  if (_options.onRemove) remove = co_await _options.onRemove(entry);
  // The box may have been destroyed while the answer was awaited, so no member may be touched
  // before this test.
  if (self == nullptr) co_return;
  if (remove) {
    // removeAll also drops duplicates, and both lists are changed together to stay in step.
    _entries.removeAll(entry);
    _shownEntries.removeAll(entry);
    // A field that still shows the removed entry is emptied; other text is left alone.
    if (_controller->text() == entry) _controller->clear();
  }
  _showOverlay();
}

void VarnoComboBox::setHoveredIndex(std::optional<int> index) {
  // Mouse moves within one row arrive often and need no repaint.
  if (index == _hoveredIndex) return;
  _hoveredIndex = index;
  if (_listView != nullptr) _listView->update();
}

ComboListView::ComboListView(VarnoComboBox* box, OverlayPanel* panel)
    : QWidget(nullptr), _box(box), _panel(panel) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

QRect ComboListView::rowRect(int index) const {
  const int height = _box->_options.itemHeight;
  return {0, index * height, width(), height};
}

QRect ComboListView::cancelRect(int index) const {
  const QRect row = rowRect(index);
  const int size = VarnoComboBox::cancelIconSize;
  // QRect::right() is one less than the true edge, hence the + 1. In a row 200 wide and 34 high
  // the icon starts at x 176, and 9 pixels below the row's top.
  return {row.right() + 1 - VarnoComboBox::rowPadding - size, row.top() + (row.height() - size) / 2,
          size, size};
}

// The bounds test comes first because integer division rounds toward zero: a y of -5 would
// otherwise count as row 0. With rows of 34, y 70 is row 2.
std::optional<int> ComboListView::rowAt(QPoint point) const {
  if (!rect().contains(point)) return std::nullopt;
  const int index = point.y() / _box->_options.itemHeight;
  if (index < 0 || index >= _box->_shownEntries.size()) return std::nullopt;
  return index;
}

// The clip is the panel's outline moved into view coordinates, so it stays fixed on the panel
// while the rows scroll beneath it.
void ComboListView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Rows stay inside the sheet's rounded corners.
  painter.setClipPath(_panel->boxPath().translated(-mapTo(_panel, QPoint(0, 0))));
  const QString typed = _box->text();
  for (int index = 0; index < _box->_shownEntries.size(); ++index) {
    const QRect row = rowRect(index);
    // Rows outside the exposed area are skipped, which keeps scrolling a long list cheap.
    if (!row.intersects(event->rect())) continue;
    const QString& entry = _box->_shownEntries.at(index);
    const bool marked = _box->_hoveredIndex == index || entry == typed;
    painter.fillRect(row, marked ? QColor::fromRgba(VarnoColors::hoverBackground) : Qt::white);

    const QRect icon = cancelRect(index);
    // The text ends 8 pixels before the icon: in a row 200 wide it runs from 8 to 168, and longer
    // text is cut there.
    const QRect textArea(row.left() + VarnoComboBox::rowPadding, row.top(),
                         icon.left() - kIconGap - row.left() - VarnoComboBox::rowPadding,
                         row.height());
    // Each row narrows the clip by intersection, so without the matching restore the following
    // rows would have nothing left to draw in.
    painter.save();
    painter.setClipRect(textArea, Qt::IntersectClip);
    qreal x = textArea.left();
    for (const HighlightRun& run : VarnoComboBox::_buildHighlightedText(entry, typed)) {
      const QFont font = runFont(run.highlighted);
      painter.setFont(font);
      painter.setPen(QColor::fromRgba(run.highlighted ? VarnoComboBox::highlightColor
                                                      : VarnoComboBox::plainTextColor));
      // Bold and normal runs differ in width, so each is measured in its own font before x moves
      // on. drawText places text by its baseline, hence the ascent.
      const QFontMetricsF metrics(font);
      const qreal baseline =
          textArea.top() + (textArea.height() - metrics.height()) / 2 + metrics.ascent();
      painter.drawText(QPointF(x, baseline), run.text);
      x += metrics.horizontalAdvance(run.text);
    }
    painter.restore();

    // The cancel icon: a grey disc with a white cross.
    const QRectF disc = QRectF(icon).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kCancelGrey));
    painter.drawEllipse(disc);
    const int cross = 8;
    painter.drawImage(QPointF(disc.center().x() - cross / 2.0, disc.center().y() - cross / 2.0),
                      assets::render(VarnoTextField::standardClearIcon, QSize(cross, cross),
                                     devicePixelRatioF(), QColor(Qt::white)));
  }
}

void ComboListView::mouseMoveEvent(QMouseEvent* event) {
  _box->setHoveredIndex(rowAt(event->position().toPoint()));
}

void ComboListView::leaveEvent(QEvent*) { _box->setHoveredIndex(std::nullopt); }

// Remembers the row and whether its icon was hit; the release decides what happens. A press
// outside the rows clears both.
void ComboListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressedRow = rowAt(event->position().toPoint());
  _pressedCancel = _pressedRow && cancelRect(*_pressedRow).contains(event->position().toPoint());
}

// Acts only when press and release fall on the same row. A press on the icon released elsewhere in
// the row does nothing, so a removal can be abandoned, while a press on the text selects the entry
// wherever in the row it is released.
void ComboListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressedRow) return;
  // Taking the value out means one press can serve one release at most.
  const int row = *std::exchange(_pressedRow, std::nullopt);
  const QPoint at = event->position().toPoint();
  if (rowAt(at) != row) return;
  const QString entry = _box->_shownEntries.at(row);
  if (_pressedCancel && cancelRect(row).contains(at)) {
    startDetached(_box->_removeItem(entry));
  } else if (!_pressedCancel) {
    _box->_selectItem(entry);
  }
}
