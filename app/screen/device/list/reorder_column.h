#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractScrollArea;

// A column of rows that can be put in a new order by dragging their handles (each row may have
// one somewhere inside it). A drop reports the row's old index and the slot it was dropped at,
// counted with the row still in place (0 above the first row, count below the last).
//
// The column is as high as all its rows, but only the rows inside the enclosing scroll area's
// view (and a small margin) exist as widgets, and only while the column is shown: they are
// built as they come into view and dropped as they leave it. A row keeps its widget across new data
// while its key stays listed and the row says it can show the new data.
//
// A drag follows the pointer while the list scrolls under it (the wheel, or the list scrolling
// by itself while the pointer rests near the view's top or bottom edge): the row being dragged
// (and a row holding a column with a drag under way) stays built out of view, and a line marks
// the slot under the pointer while the pointer is over the column in view. A release drops the
// row where the line shows; without a line (the pointer outside the list), or when the drag is
// lost (Escape, the window losing focus, new rows, the column hidden, a release that never came),
// nothing moves and the line goes.
class ReorderColumn : public QWidget {
  Q_OBJECT

 public:
  using OnDrop = std::function<void(int from, int to)>;

  explicit ReorderColumn(OnDrop onDrop, QWidget* parent = nullptr);

  struct Entry {
    QWidget* row = nullptr;
    QWidget* handle = nullptr;  // inside the row; none: the row cannot be dragged
  };
  // What the column lists: the number of rows, each one's key and height, how to build the
  // widget of a row that comes into view, and whether a built row can show row `index` now
  // (brought up to date by the call; false has it built anew).
  struct Rows {
    int count = 0;
    std::function<QString(int index)> key;
    std::function<int(int index)> height;
    std::function<Entry(int index)> build;
    std::function<bool(int index, const Entry& built)> reuse;
  };
  // New rows; with `keep` false every built row is dropped first (their look changed).
  void setRows(Rows rows, bool keep = true);
  // A row with a drag handle at its right end when `withHandle`.
  static Entry handled(QWidget* row, bool withHandle);
  int rowCount() const { return _rows.count; }
  // The widget of a row while it is built (in view), else none.
  QWidget* row(int index) const;
  // The row's own widget of type T (the row itself, or the one a handle was put beside).
  template <class T>
  T* rowAs(int index) const {
    QWidget* found = row(index);
    if (found == nullptr) return nullptr;
    if (auto* typed = qobject_cast<T*>(found)) return typed;
    return found->findChild<T*>();
  }
  // The indexes of the rows built now, in order.
  std::vector<int> builtRows() const;
  // The drag handle of a row, none while handles are off or the row is not built.
  QWidget* handle(int index) const;
  int rowTop(int index) const { return _tops.at(std::size_t(index)); }

  // The slot a drop at `y` (in this widget) lands in.
  int slotAt(int y) const;
  // The slot the drop line marks while a row is dragged, else -1.
  int dropLine() const { return _dragging >= 0 ? _dropSlot : -1; }
  bool dragging() const { return _dragging >= 0; }
  // Builds the rows that came into view, places them and drops those that left it.
  void layoutRows();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Built {
    int index = -1;
    Entry entry;
  };
  // The part of this column inside the enclosing scroll area's view (none outside one).
  QRect viewArea();
  void drop(const Entry& entry);
  int indexAt(int y) const;
  // Whether a built row must stay while out of view: it is being dragged, or holds a column
  // whose row is.
  bool heldByDrag(const Built& built) const;

  bool handleEvent(QWidget* handle, int index, QEvent* event);
  void startDrag(QWidget* handle, int index, QPoint global);
  // Moves the line to the slot under the last pointer position and starts or stops scrolling
  // at the view's edges.
  void followPointer();
  void autoScroll();
  // Ends the drag; with `drop`, the row moves to the slot the line marks (if any).
  void endDrag(bool drop);
  // Forgets the drag and takes the line away, building nothing.
  void stopDrag();

  OnDrop _onDrop;
  Rows _rows;
  std::vector<int> _tops{0};  // each row's top, then the total height
  std::vector<QString> _keys;
  QHash<QString, Built> _built;
  QPointer<QAbstractScrollArea> _area;
  int _dragging = -1;
  int _dropSlot = -1;
  QPointer<QWidget> _dragHandle;
  QPoint _pointer;  // global, last known during a drag
  int _scrollStep = 0;
  QTimer _scrollTimer;
  QObject* _dragWatch = nullptr;  // on the application while a drag is under way
};
