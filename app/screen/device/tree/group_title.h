#pragma once

#include <QColor>
#include <QString>

#include "commons/widgets/tappable_widget.h"

// A group header's title: the group's name (cut with an ellipsis when it does not fit, whole as
// the tooltip), " (", its phone count (pale grey when 0) and ")", then an arrow pointing up while
// the group is open and down while closed. A tap opens or closes the group.
class GroupTitle : public TappableWidget {
  Q_OBJECT

 public:
  explicit GroupTitle(QWidget* parent = nullptr);

  void set(const QString& name, qint64 count, bool expanded);
  QString text() const { return _name + " (" + QString::number(_count) + ")"; }
  QColor countColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  qint64 _count = 0;
  bool _expanded = false;
};
