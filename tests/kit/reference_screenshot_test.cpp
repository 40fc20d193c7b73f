// The kit's look as a whole: a window with a primary button, a check box, a switch, a field
// showing an error, a toast and the loading overlay, rendered offscreen and compared with the
// committed reference picture. Run with VEYRA_UPDATE_REFERENCE=1 to write a new reference.
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_switch.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;

class ReferenceScreenshotTest : public KitTest {};

QLabel* textLabel(const QString& text) {
  auto* widget = new QLabel(text);
  widget->setFont(varnoFont(14));
  widget->setStyleSheet(QStringLiteral("color: #333333;"));
  return widget;
}

TEST_F(ReferenceScreenshotTest, KitWindowLooksLikeTheReference) {
  ASSERT_TRUE(QFontInfo(varnoFont(14)).family().contains("Noto Sans CJK"))
      << "the Noto Sans CJK SC font (Debian fonts-noto-cjk) is needed: "
      << QFontInfo(varnoFont(14)).family().toStdString();

  host->resize(560, 380);
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, Qt::white);
  host->setPalette(palette);

  // Fixed places and heights, so that font metrics cannot move the controls.
  auto* button =
      new VarnoTextButton("确定", {.type = ButtonType::primary, .width = 120, .height = 36});
  button->setParent(host.get());
  button->move(24, 24);
  auto* checkbox = new VarnoCheckbox(true, {}, textLabel("记住密码"));
  checkbox->setParent(host.get());
  checkbox->setGeometry(24, 80, checkbox->sizeHint().width(), 24);
  auto* toggle = new VarnoSwitch(true, {}, textLabel("自动登录"));
  toggle->setParent(host.get());
  toggle->setGeometry(24, 120, toggle->sizeHint().width(), 30);
  auto* field = new NormalVarnoTextField(
      {.width = 300, .validationRules = {ValidationRule::pattern("^\\d+$", "请输入数字")}});
  field->setParent(host.get());
  field->setGeometry(24, 170, 300, 60);
  for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(checkbox),
                           static_cast<QWidget*>(toggle), static_cast<QWidget*>(field)}) {
    control->show();
  }
  host->show();
  settle();
  field->input()->setFocus();
  QTest::keyClicks(field->input(), "abc");
  field->input()->clearFocus();  // no blinking cursor in the picture
  ASSERT_EQ(field->errorText(), "请输入数字");

  VarnoDialog::showToast("操作成功", true);
  VarnoDialog::showLoading("正在登录...");
  advance(250ms);  // both fully faded in; the spinner a quarter turn on
  settle();

  const QImage actual = host->grab().toImage();
  // Areas without text, where every pixel must match: the button's round end, the check box,
  // the switch's track, the field's right end and a corner of the mask.
  const QList<QRect> exact{
      QRect(button->pos(), QSize(18, button->height())),
      checkbox->boxRect().translated(checkbox->pos()),
      toggle->trackRect().translated(toggle->pos()),
      QRect(field->frame()->mapTo(host.get(), QPoint(field->frame()->width() - 60, 0)),
            QSize(60, field->frame()->height())),
      QRect(host->width() - 100, host->height() - 60, 100, 60),
  };
  kit_test::expectMatchesReference(actual, QStringLiteral("kit_window.png"), exact);
}

}  // namespace
