#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "commons/widgets/tappable_widget.h"

// One labelled entry of the tab controls, its label centred: selected, white, bold, size 14 on
// the accent colour; otherwise 0xFF737689, normal, size 14 on the idle fill (none: no fill).
// Corners rounded by the radius.
class TabItem : public TappableWidget {
  Q_OBJECT

 public:
  struct Look {
    qreal radius = 0;
    std::optional<QColor> idleFill;
    bool tapWhenSelected = true;  // whether a tap on the selected entry is reported
  };

  TabItem(const QString& label, bool selected, Look look, std::function<void()> onTap,
          QWidget* parent = nullptr);

  QString label() const { return _label; }
  bool isSelected() const { return _selected; }
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  QString _label;
  bool _selected;
  Look _look;
  std::function<void()> _onTap;
};
