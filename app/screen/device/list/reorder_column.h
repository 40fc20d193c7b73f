#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

// A column of rows that can be put in a new order by dragging their handles (each row may have
// one somewhere inside it). A drop reports the row's old index and the slot it was dropped at,
// counted with the row still in place (0 above the first row, count below the last).
class ReorderColumn : public QWidget {
  Q_OBJECT

 public:
  using OnDrop = std::function<void(int from, int to)>;

  explicit ReorderColumn(OnDrop onDrop, QWidget* parent = nullptr);

  struct Entry {
    QWidget* row = nullptr;
    QWidget* handle = nullptr;  // inside the row; none: the row cannot be dragged
  };
  // Replaces the rows (taking them).
  void setRows(const std::vector<Entry>& entries);
  // A row with a drag handle at its right end when `withHandle`.
  static Entry handled(QWidget* row, bool withHandle);
  int rowCount() const { return int(_rows.size()); }
  QWidget* row(int index) const { return _rows.at(std::size_t(index)); }
  // The row's own widget of type T (the row itself, or the one a handle was put beside).
  template <class T>
  T* rowAs(int index) const {
    QWidget* found = row(index);
    if (auto* typed = qobject_cast<T*>(found)) return typed;
    return found->findChild<T*>();
  }
  // The drag handle of a row, none while handles are off.
  QWidget* handle(int index) const;

  // The slot a drop at `y` (in this widget) lands in.
  int slotAt(int y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OnDrop _onDrop;
  QVBoxLayout* _layout;
  std::vector<QWidget*> _rows;
  std::vector<QWidget*> _handles;
  int _dragging = -1;
  int _dropSlot = -1;
};
