#include "commons/widgets/varno_text_field/password_varno_text_field.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_divider_line.h"

namespace {

constexpr int kEyeSize = 18;

// The eye at the field's end: crossed out and grey while the text is hidden, open and violet
// while it is shown.
class PasswordEye : public QWidget {
 public:
  PasswordEye(std::function<bool()> hidden, std::function<void()> onPress, QWidget* parent)
      : QWidget(parent), _hidden(std::move(hidden)), _onPress(std::move(onPress)) {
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
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      _onPress();
    }
  }

 private:
  std::function<bool()> _hidden;
  std::function<void()> _onPress;
};

VarnoTextFieldOptions passwordOptions(VarnoTextFieldOptions options) {
  options.clearIcon = VarnoTextField::standardClearIcon;
  options.onSubmitted = nullptr;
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
  auto* suffix = new QWidget();
  auto* row = new QHBoxLayout(suffix);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(
      new VarnoDividerLine({.thickness = 1, .margin = QMargins(12, 8, 12, 8), .vertical = true}));
  _eye = new PasswordEye([this] { return _hidden; }, [this] { toggleHidden(); }, suffix);
  row->addWidget(_eye, 0, Qt::AlignVCenter);
  setSuffix(suffix);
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
    rules << ValidationRule::pattern(QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])(?=.*\\d)\\S{8,20}$"),
                                     QStringLiteral("密码必须包含大小写字母和数字，长度为8到20位"));
  }
  return rules + VarnoTextField::validationRules();
}

TextInputFormatters PasswordVarnoTextField::inputFormatters() const {
  return TextInputFormatters{_lengthLimit} + VarnoTextField::inputFormatters();
}
