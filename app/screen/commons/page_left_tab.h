#pragma once

#include <QString>
#include <functional>

#include "commons/widgets/tappable_widget.h"

// A 120×40 tab button of a page's left column, corners rounded by 6 with a light shadow:
// selected, the accent background with white text; otherwise 0xFFF4F4F8 with black text. Every
// tap calls the callback, on the selected tab too.
class PageLeftTab : public TappableWidget {
  Q_OBJECT

 public:
  PageLeftTab(std::function<void()> onTap, const QString& text, bool selected,
              QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  QString text() const { return _text; }

  static constexpr int tabWidth = 120;
  static constexpr int tabHeight = 40;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  std::function<void()> _onTap;
  QString _text;
  bool _selected;
};
