/*
 * Builds the frames, texts, input fields and buttons that the account forms are assembled from.
 * The factories return widgets without a parent; adding them to a layout hands them to the form.
 * Input flows one way: a field's change action writes into a FieldState owned by the form, then
 * calls the form's redraw, which reads that state. ElidedLabel and AgreementCheck are widgets with
 * state of their own, and AgreementCheck can also ask for the agreement and wait for the reply.
 */
#include "screen/user/account/account_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "screen/dialog/confirmation/login_agreement_confirmation_dialog.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_pages.h"

namespace account_widgets {

namespace {

constexpr QRgb kHeaderGrey = 0xFFF4F4F8;
constexpr qreal kDialogRadius = 20;

// Qt style sheets read eight hex digits with alpha first, so an opaque 0xFF737689 becomes
// "#ff737689".
QString css(const QColor& color) { return color.name(QColor::HexArgb); }

}  // namespace

// 440 is half of AccountCorrelationDialog::width, the room its left margin leaves. The radius has
// to equal that dialog's 20, or the frame's right corners would not follow its outline.
VarnoDialogBox* accountFormFrame(QWidget* body, std::function<void()> onClose) {
  VarnoDialogBoxOptions options;
  options.onClose = std::move(onClose);
  options.borderRadius = {0, kDialogRadius, kDialogRadius, 0};
  return new VarnoDialogBox(440, 500, body, options);
}

VarnoDialogBox* settingsFrame(QWidget* body, std::function<void()> onClose) {
  VarnoDialogBoxOptions options;
  options.onClose = std::move(onClose);
  return new VarnoDialogBox(360, 540, body, options);
}

VarnoDialogBox* headedFrame(const QString& title, QWidget* body, std::function<void()> onClose) {
  VarnoDialogBoxOptions options;
  options.title = title;
  options.titleBackground = QColor::fromRgba(kHeaderGrey);
  options.titleAlignment = Qt::AlignCenter;
  options.onClose = std::move(onClose);
  return new VarnoDialogBox(360, 540, body, options);
}

// `owner` must not have a layout yet, as Qt refuses a second one. Adding `box` also makes it a
// child of `owner`.
void fill(QWidget* owner, QWidget* box) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box);
}

// `current` is called anew at each check, so the rule follows later edits of the other text. The
// comparison is exact: "Abc1" and "Abc1 " differ.
ValidationRule sameAs(std::function<QString()> current, const QString& message) {
  return {[current = std::move(current)](const QString& text) { return text == current(); },
          std::nullopt, message};
}

// `state` is kept as a raw pointer and must outlive the field; the forms keep it as a member.
VarnoTextFieldOptions fieldOptions(const QString& hint, int width, FieldState* state,
                                   std::function<void()> redraw, bool clearable) {
  VarnoTextFieldOptions options;
  options.hint = hint;
  options.width = width;
  if (clearable) options.clearIcon = VarnoTextField::standardClearIcon;
  options.onChanged = [state, redraw = std::move(redraw)](bool valid, const QString& text) {
    // Both values are stored before `redraw` runs, because it decides from them whether the form
    // may be submitted. An empty `redraw` is allowed.
    state->text = text;
    state->valid = valid;
    if (redraw) redraw();
  };
  return options;
}

CodeVarnoTextField* codeField(VarnoTextFieldOptions options,
                              std::function<QCoro::Task<bool>()> request) {
  using namespace std::chrono_literals;
  auto* field = new CodeVarnoTextField(std::move(options), QStringLiteral("获取验证码"), 60s,
                                       std::move(request));
  field->setObjectName(QStringLiteral("code"));
  return field;
}

void addNewPasswordFields(QBoxLayout* column, const QString& passwordHint,
                          const QString& confirmationHint, int width, FieldState* password,
                          FieldState* confirmation, std::function<void()> redraw) {
  auto* first =
      new PasswordVarnoTextField(fieldOptions(passwordHint, width, password, redraw), true);
  first->setObjectName(QStringLiteral("newPassword"));
  column->addWidget(first);

  VarnoTextFieldOptions confirmOptions =
      fieldOptions(confirmationHint, width, confirmation, redraw);
  // Reads the text that the first field's change action stored, so `password` must be the same
  // state that was given to that field. With "Abcdefg1" stored, typing "Abcdefg2" here gives the
  // mismatch message.
  confirmOptions.validationRules = {
      sameAs([password] { return password->text; }, QStringLiteral("两次输入的密码不一致"))};
  auto* second = new PasswordVarnoTextField(std::move(confirmOptions), true);
  second->setObjectName(QStringLiteral("confirmation"));
  column->addWidget(second);
}

QLabel* text(const QString& content, const VarnoTextStyle& style, const QString& name) {
  auto* label = new QLabel(content);
  // QLabel guesses the format by default; plain text keeps a "<" in the content from being read as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  label->setStyleSheet(QStringLiteral("color: %1;").arg(css(style.color)));
  label->setWordWrap(true);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

QLabel* link(const QString& content, std::function<void()> onTap, const QString& name) {
  // The content sits inside markup and must be escaped: "A & B" goes in as "A &amp; B". The "#"
  // target only makes the text clickable, as the click is handled by the connection below.
  auto* label =
      new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#5F2FF9; text-decoration:none;\">") +
                 content.toHtmlEscaped() + QStringLiteral("</a>"));
  label->setTextFormat(Qt::RichText);
  label->setFont(varnoFont(13));
  if (!name.isEmpty()) label->setObjectName(name);
  // Using the label as context ends the connection, and frees `onTap`, together with it.
  QObject::connect(label, &QLabel::linkActivated, label,
                   [onTap = std::move(onTap)](const QString&) { onTap(); });
  return label;
}

// Setting a text does not show the banner. Its form has to switch the visibility too, as
// AccountUpdatePassword::refresh() does.
QLabel* banner(const QString& name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(varnoFont(13));
  label->setStyleSheet(QStringLiteral(
      "color: #FF8A00; background: #FFF6E9; border-radius: 4px; padding: 6px 10px;"));
  label->hide();
  return label;
}

QWidget* bannerLine(QLabel* banner) {
  auto* line = new QWidget;
  // A hidden banner takes no room in the layout, so the height is fixed on the line around it. Of
  // the 36, the banner's vertical padding takes 12 and leaves 24 for text.
  line->setFixedHeight(36);
  auto* layout = new QVBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(banner);
  return line;
}

VarnoTextButton* submitButton(const QString& content, std::function<QCoro::Task<>()> onPressed,
                              const QString& name, std::optional<int> width) {
  VarnoTextButtonOptions options;
  options.type = ButtonType::primary;
  options.onPressedAsync = std::move(onPressed);
  // Matches FieldState, which starts as not valid; the form enables the button through
  // setDisabledState.
  options.disabled = true;
  options.width = width;
  auto* button = new VarnoTextButton(content, options);
  button->setObjectName(name);
  return button;
}

ElidedLabel::ElidedLabel(QString text, VarnoTextStyle style, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _style(std::move(style)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  // An equal text needs neither a new layout nor a repaint.
  if (text == _text) return;
  _text = text;
  // sizeHint() depends on the text, so the layout has to ask for it again.
  updateGeometry();
  update();
}

// Worked out from the current width on each call, so a resize leaves no stored result to renew.
QString ElidedLabel::shownText() const {
  return QFontMetrics(_style.font()).elidedText(_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(_style.font());
  return {metrics.horizontalAdvance(_text), metrics.height()};
}

// Zero width lets a layout squeeze the label below its full text, which is what makes the ellipsis
// appear; a long address would otherwise widen the form.
QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(_style.font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Has to be the font shownText() measures with, or the shortened text might not fit.
  painter.setFont(_style.font());
  painter.setPen(_style.color);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

QWidget* addressBlock(const QString& label, const QString& address) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(
      text(label, {QColor::fromRgba(VarnoColors::textGrey), 13, false}, QStringLiteral("channel")));
  auto* value = new ElidedLabel(address, {QColor::fromRgba(VarnoColors::textDark), 16, true});
  value->setObjectName(QStringLiteral("address"));
  column->addWidget(value);
  return block;
}

AgreementCheck::AgreementCheck(Document first, Document second, QWidget* parent)
    : QWidget(parent), _first(std::move(first)), _second(std::move(second)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const QString anchor = QStringLiteral("<a href=\"%1\" style=\"color:#5F2FF9;\">%2</a>");
  // The links carry the keys "first" and "second" and not the URLs, and the handler below picks
  // the URL by key. Passing both arguments in one arg() call keeps a "%2" inside a title from
  // being replaced.
  _label = new QLabel(anchor.arg(QStringLiteral("first"), _first.title.toHtmlEscaped()) +
                      QStringLiteral("和") +
                      anchor.arg(QStringLiteral("second"), _second.title.toHtmlEscaped()));
  _label->setObjectName(QStringLiteral("documents"));
  _label->setTextFormat(Qt::RichText);
  _label->setFont(varnoFont(12));
  _label->setStyleSheet(QStringLiteral("color: #737689;"));
  connect(_label, &QLabel::linkActivated, this, [this](const QString& which) {
    account_pages::open(which == QLatin1String("first") ? _first.url : _second.url);
  });
  row->addWidget(_label);
  row->addStretch();
  // Comes last because build() inserts the box into the layout created above, in front of the
  // label.
  build(false);
}

// The box itself is the one place the flag is kept, so there is no copy to hold in step.
bool AgreementCheck::agreed() const { return _box->value(); }

QCoro::Task<bool> AgreementCheck::ensureAgreed() {
  if (agreed()) co_return true;
  const QPointer<AgreementCheck> self(this);
  auto asked = VarnoDialog::show([] { return new LoginAgreementConfirmationDialog(); },
                                 QString::fromLatin1(LoginAgreementConfirmationDialog::tag));
  const QVariant result = co_await std::move(asked);
  // The pointer is tested first: the widget may have been destroyed while the notice was open, and
  // setAgreed() needs it.
  if (self == nullptr || !account_flow::isTrue(result)) co_return false;
  setAgreed(true);
  co_return true;
}

void AgreementCheck::setAgreed(bool agreed) {
  if (agreed == _box->value()) return;
  build(agreed);
}

void AgreementCheck::build(bool agreed) {
  // The kit's check box reads its value once, so another value means another box.
  if (_box != nullptr) {
    // Deletion is deferred, since this may run from the old box's own event handling. Until then
    // it remains a child, so it is hidden and loses its name, leaving "agreement" to find the new
    // box.
    layout()->removeWidget(_box);
    _box->hide();
    _box->setObjectName(QString());
    _box->deleteLater();
  }
  auto* label = text(QStringLiteral("阅读并同意"), {QColor::fromRgba(VarnoColors::textGrey), 12});
  // text() turns wrapping on, which would let this short label break beside the box.
  label->setWordWrap(false);
  _box = new VarnoCheckbox(agreed, {}, label, this);
  _box->setObjectName(QStringLiteral("agreement"));
  // The constructor installs a QHBoxLayout, so the cast holds. Index 0 keeps the box before the
  // links after each rebuild.
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, _box);
}

}  // namespace account_widgets
