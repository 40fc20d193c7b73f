/*
 * Builds a password field from the general one by adjusting the options before the base is
 * constructed and by placing an eye behind a divider at the right end. _hidden is the one state
 * behind both the echo mode and the eye's picture; toggleHidden changes it and brings the two into
 * step. The rule and the length limit come before the caller's.
 */
#include "commons/widgets/varno_text_field/password_varno_text_field.h"

#include <QPainter>

#include "commons/utils/assets.h"

namespace {

constexpr int kEyeSize = 18;

// The eye at the field's end: crossed out and grey while the text is hidden, open and violet
// while it is shown.
class PasswordEye : public TappableWidget {
 public:
  // The eye keeps no state of its own: it asks hidden() at every paint and hands a tap to onPress.
  PasswordEye(std::function<bool()> hidden, std::function<void()> onPress, QWidget* parent)
      : TappableWidget(parent), _hidden(std::move(hidden)), _onPress(std::move(onPress)) {
    setFixedSize(kEyeSize, kEyeSize);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool hidden = _hidden();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0),
                      assets::render(hidden ? QStringLiteral("assets/svg/kit_eye_off.svg")
                                            : QStringLiteral("assets/svg/kit_eye.svg"),
                                     size(), devicePixelRatioF(),
                                     QColor::fromRgba(hidden ? 0xFF999999 : 0xFF5F2FF9)));
  }
  void onTap() override { _onPress(); }

 private:
  std::function<bool()> _hidden;
  std::function<void()> _onPress;
};

VarnoTextFieldOptions passwordOptions(VarnoTextFieldOptions options) {
  options.clearIcon = VarnoTextField::standardClearIcon;
  options.onSubmitted = nullptr;
  // A value is put in even when the caller left obscure out, as the constructor dereferences it;
  // an explicit false starts with the text shown.
  options.obscure = options.obscure.value_or(true);
  return options;
}

}  // namespace

PasswordVarnoTextField::PasswordVarnoTextField(VarnoTextFieldOptions options,
                                               std::optional<bool> strong, QWidget* parent)
    : VarnoTextField(passwordOptions(std::move(options)), parent),
      _strong(strong),
      _hidden(*this->options().obscure),
      _lengthLimit(std::make_shared<LengthLimitingTextInputFormatter>(maxLength)) {
  // Created without a parent: dividedSuffix and setSuffix put it into layouts, which make it a
  // descendant of the field.
  _eye = new PasswordEye([this] { return _hidden; }, [this] { toggleHidden(); }, nullptr);
  setSuffix(dividedSuffix(_eye));
}

void PasswordVarnoTextField::toggleHidden() {
  _hidden = !_hidden;
  setObscure(_hidden);
  _eye->update();
}

QList<ValidationRule> PasswordVarnoTextField::validationRules() const {
  QList<ValidationRule> rules;
  if (!_strong) {
    rules << ValidationRule::pattern(QStringLiteral("^.+$"), QStringLiteral("密码不能为空"));
  } else if (*_strong) {
    // "Abcdef12" passes with its 8 characters; "abcdef12" fails for want of an upper case letter.
    rules << ValidationRule::pattern(QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])(?=.*\\d)\\S{8,20}$"),
                                     QStringLiteral("密码必须包含大小写字母和数字，长度为8到20位"));
  }
  return rules + VarnoTextField::validationRules();
}

TextInputFormatters PasswordVarnoTextField::inputFormatters() const {
  return TextInputFormatters{_lengthLimit} + VarnoTextField::inputFormatters();
}
