#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;

// Lets every scrollable list and page of the application be dragged with the mouse (and by
// touch, which Qt turns into the same pointer events): pressing the left button on a scroll
// area's content and moving it beyond the drag distance scrolls the content with the pointer;
// the release then does not count as a click. A press without such a move is an ordinary click.
// Text editors keep their drag for selecting text. Installed on the application object.
class CustomScrollBehavior : public QObject {
  Q_OBJECT

 public:
  explicit CustomScrollBehavior(QObject* parent = nullptr);
  ~CustomScrollBehavior() override;

  bool isDragging() const { return _dragging; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QAbstractScrollArea> _area;  // the area under a pressed button
  QPoint _pressPos;
  QPoint _startScroll;
  bool _dragging = false;
};
