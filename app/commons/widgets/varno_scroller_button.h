#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include "commons/utils/clock_animation.h"
#include "commons/widgets/tappable_widget.h"

// A small dark button that brings a list back to its start, shown only once the list has
// scrolled past 20 pixels ("↑↑ 回到顶部 ↑↑" over a vertical list, "←← 回到左部 ←←" over a
// horizontal one). `controller` is the list's scroll bar in the direction it serves.
class VarnoScrollerButton : public TappableWidget {
  Q_OBJECT

 public:
  VarnoScrollerButton(QScrollBar* controller, const QString& label, QWidget* parent = nullptr);

  bool isShown() const { return _shown; }
  QString label() const { return _label; }

  QSize sizeHint() const override;

  static constexpr int threshold = 20;
  static constexpr std::chrono::milliseconds scrollDuration{300};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;  // back to the start

 private:
  void onScrolled(int offset);

  QPointer<QScrollBar> _controller;
  QString _label;
  bool _shown = false;
  ClockAnimation _scroll;
};
