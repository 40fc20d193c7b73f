#pragma once

#include <QList>
#include <QMargins>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_field/text_editing_controller.h"
#include "commons/widgets/varno_text_field/text_input_formatter.h"

class QLabel;
class QLineEdit;
class QHBoxLayout;

// One rule of a field: it fails when its validator says false, or else when its pattern is not
// found in the text; a rule with neither passes.
struct ValidationRule {
  std::function<bool(const QString&)> validator{};
  std::optional<QRegularExpression> regexp{};
  QString message;  // shown while the rule fails; empty gives "输入格式不正确"

  static ValidationRule pattern(const QString& regexp, const QString& message) {
    return {{}, QRegularExpression(regexp), message};
  }
};

struct VarnoTextFieldOptions {
  // Called after every change of the text with its validity, except for the text the parent
  // puts in after the first frame (updateText).
  std::function<void(bool valid, const QString& text)> onChanged{};
  bool enabled = true;
  std::optional<int> width{};
  int height = 36;
  TextEditingController* controller = nullptr;  // the field takes ownership
  QString hint = QStringLiteral("请输入");
  std::optional<QString> text{};  // put into the field after its first frame
  VarnoTextStyle style{QColor::fromRgba(0xFF202020), 14, false};
  QMargins padding{12, 0, 12, 0};
  QWidget* prefix = nullptr;
  QWidget* suffix = nullptr;
  QList<ValidationRule> validationRules{};
  TextInputFormatters inputFormatters{};
  std::optional<QString> clearIcon{};  // asset of the clear button's icon; none: no clear button
  std::optional<bool> obscure{};       // draws "•" for every character
  std::function<void(const QString&)> onSubmitted{};  // Enter
};

class ClearButton;

// The text field of the forms: a rounded frame holding prefix, input, clear button and suffix,
// that validates its text on every change, shows the first failing rule's message under the
// frame and reports each change with its validity. Variants add rules, filters and controls
// through the two getters.
class VarnoTextField : public QWidget {
  Q_OBJECT

 public:
  explicit VarnoTextField(VarnoTextFieldOptions options, QWidget* parent = nullptr);
  ~VarnoTextField() override;

  // The rules and filters in use (the variants put their own first).
  virtual QList<ValidationRule> validationRules() const;
  virtual TextInputFormatters inputFormatters() const;

  // The parent gives a new `text`: a different one is put into the field and validated without
  // calling onChanged.
  void updateText(const std::optional<QString>& text);

  TextEditingController* controller() const { return _controller; }
  QString text() const { return _controller->text(); }
  bool isValid() const { return _valid; }
  bool hasText() const { return _hasText; }
  // The message shown under the frame, none while the text is valid.
  std::optional<QString> errorText() const;
  const VarnoTextFieldOptions& options() const { return _options; }

  QLineEdit* input() const { return _input; }
  QWidget* frame() const { return _frame; }
  ClearButton* clearButton() const { return _clear; }

  // The kit's standard clear icon.
  static const QString standardClearIcon;
  static constexpr QRgb errorColor = 0xFFFF0000;

 protected:
  // Validates `text`, records the failing rule and returns the validity.
  bool _validateInput(const QString& text);
  // For the variants: the view at the right end and the hidden-text flag.
  void setSuffix(QWidget* suffix);
  // A vertical divider line (12 left and right, 8 above and below) followed by `control`.
  static QWidget* dividedSuffix(QWidget* control);
  void setObscure(bool obscure);
  void changeEvent(QEvent* event) override;

 private:
  void _initializeController();
  void _onTextChanged();
  void onUserEdit(const QString& text);
  void showInInput(const TextEditingValue& value);
  void refresh();

  VarnoTextFieldOptions _options;
  TextEditingController* _controller;
  QWidget* _frame;
  QHBoxLayout* _row;
  QLineEdit* _input;
  ClearButton* _clear;
  QLabel* _error;
  QWidget* _suffix = nullptr;

  std::optional<ValidationRule> _failingRule;
  bool _valid = true;
  bool _hasText = false;
  bool _suppress = false;  // the parent's text is being put in
  bool _syncing = false;   // the input is being set from the controller
  bool _typedIn = false;   // the user has edited the text
  QString _lastText;
};

// The clear button inside the input: a grey disc with the icon in white.
class ClearButton : public TappableWidget {
  Q_OBJECT

 public:
  ClearButton(const QString& iconAsset, QWidget* parent = nullptr);

  static constexpr int discSize = 16;
  static constexpr int iconSize = 11;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _iconAsset;
};
