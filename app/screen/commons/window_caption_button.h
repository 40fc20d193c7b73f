#pragma once

#include "commons/widgets/tappable_widget.h"

// A button of the window frame's caption: minimise, maximise, restore or close, drawn as the
// frame draws them (a grey glyph; under the pointer a light grey background, or red with a
// white glyph for close).
class WindowCaptionButton : public HoverTappableWidget {
  Q_OBJECT

 public:
  enum class Kind { minimize, maximize, restore, close };

  explicit WindowCaptionButton(Kind kind, QWidget* parent = nullptr);

  Kind kind() const { return _kind; }
  void setKind(Kind kind);

  static constexpr int buttonWidth = 46;
  static constexpr int buttonHeight = 32;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind _kind;
};
