#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"

class VarnoCloseButton;

// The outer box of the dialogs: a title bar with an optional close button over the body.
struct VarnoDialogBoxOptions {
  std::optional<QString> title{};
  int titleHeight = 40;  // 0 leaves out the title bar and the close button
  QColor titleBackground = Qt::transparent;
  Qt::Alignment titleAlignment = Qt::AlignBottom | Qt::AlignLeft;
  VarnoTextStyle titleStyle{QColor::fromRgba(0xFF202020), 14, false};
  QMargins titlePadding{20, 0, 20, 0};
  bool showClose = true;
  QColor closeColor = QColor::fromRgba(0xFF999999);
  int closeSize = 20;
  std::function<void()> onClose{};
  CornerRadii borderRadius = CornerRadii::all(10);
  QColor background = Qt::white;
};

class VarnoDialogBox : public QWidget {
  Q_OBJECT

 public:
  // `child` (owned) is the body. The box asks for `width` × `height`, but never more than the
  // window less 80 in width and less 40 in height (the window being its overlay's area: the
  // nearest widget above the box that does not lay it out; none while that is not placed yet).
  VarnoDialogBox(int width, int height, QWidget* child, VarnoDialogBoxOptions options = {});

  QWidget* child() const { return _child; }
  VarnoCloseButton* closeButton() const { return _close; }
  const VarnoDialogBoxOptions& options() const { return _options; }
  bool hasTitleBar() const { return _options.titleHeight > 0; }
  // The title bar, in box coordinates (empty without a bar).
  QRect titleBarRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const QWidget* placementArea() const;

  int _width;
  int _height;
  QWidget* _child;
  VarnoDialogBoxOptions _options;
  VarnoCloseButton* _close = nullptr;
};

// The rounded close icon of the dialog box's title bar.
class VarnoCloseButton : public TappableWidget {
  Q_OBJECT

 public:
  VarnoCloseButton(const QColor& color, int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color;
};
