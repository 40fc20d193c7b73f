#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

// The colour family of a text button.
enum class ButtonType { primary, normal, danger };

struct VarnoTextButtonOptions {
  std::function<void()> onPressed{};                // runs on a tap when given
  std::function<QCoro::Task<>()> onPressedAsync{};  // started on a tap when there is no onPressed
  ButtonType type = ButtonType::primary;
  bool disabled = false;
  bool outlined = false;
  std::optional<int> width{};     // none: as wide as its place
  std::optional<int> height{};    // none: 40
  std::optional<qreal> radius{};  // none: 20
};

// The rounded text button of the application, filled or outlined, in three colour families.
// It shows no busy state: a tap while an asynchronous action runs starts it again.
class VarnoTextButton : public QAbstractButton {
  Q_OBJECT

 public:
  VarnoTextButton(const QString& text, VarnoTextButtonOptions options, QWidget* parent = nullptr);

  void setDisabledState(bool disabled);
  bool isHovered() const { return _hovered; }
  const VarnoTextButtonOptions& options() const { return _options; }

  // The look of each state.
  static QColor _getBackgroundColor(ButtonType type, bool outlined, bool disabled, bool hovered);
  static QColor _getTextColor(ButtonType type, bool outlined, bool disabled);
  // The border colour, none for filled buttons; its width is borderWidth.
  static std::optional<QColor> _getBorder(ButtonType type, bool outlined, bool disabled);

  static constexpr qreal borderWidth = 0.6;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void press();

  VarnoTextButtonOptions _options;
  bool _hovered = false;
};
