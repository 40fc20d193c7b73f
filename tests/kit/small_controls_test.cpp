// The small controls drawn as the look demands: text-button colours per state (read back from
// rendered pixels), taps and actions, the scroll-back threshold, check boxes, the switch, the
// divider and the bubble's outline.
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "commons/log/brix_logs.h"
#include "commons/widgets/varno_bubble_container.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_circle_checkbox.h"
#include "commons/widgets/varno_divider_line.h"
#include "commons/widgets/varno_image_button.h"
#include "commons/widgets/varno_scroller_button.h"
#include "commons/widgets/varno_switch.h"
#include "commons/widgets/varno_text_button.h"
#include "kit_test_support.h"
#include "temp_app_dir.h"

namespace {

using kit_test::colorDistance;
using kit_test::KitTest;
using kit_test::overWhite;
using kit_test::pixelAt;
using kit_test::renderOnWhite;

class SmallControlsTest : public KitTest {};

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

const char* typeName(ButtonType type) {
  switch (type) {
    case ButtonType::primary:
      return "primary";
    case ButtonType::normal:
      return "normal";
    case ButtonType::danger:
      return "danger";
  }
  return "?";
}

TEST_F(SmallControlsTest, FilledTextButtonPaintsItsBackgroundPerState) {
  struct Case {
    ButtonType type;
    QRgb normal, hovered, disabled;
  };
  const std::vector<Case> cases{
      {ButtonType::primary, 0xFF5F2FF9, 0xFF4D27C8, 0xFFAF96FB},
      {ButtonType::normal, 0xFF333333, 0xFF212121, 0xFF9E9E9E},
      {ButtonType::danger, 0xFFFF2929, 0xFFD32F2F, 0xFFE57373},
  };
  for (const Case& c : cases) {
    for (bool disabled : {false, true}) {
      VarnoTextButton button("确定", {.type = c.type, .disabled = disabled, .width = 140});
      button.show();
      const QPointF probe(14, 20);  // inside the rounded end, away from the label
      const QColor idle = pixelAt(renderOnWhite(&button), probe);
      kit_test::hover(&button, true);
      const QColor hovered = pixelAt(renderOnWhite(&button), probe);
      const QRgb expectedIdle = disabled ? c.disabled : c.normal;
      const QRgb expectedHover = disabled ? c.disabled : c.hovered;  // hover ignored when disabled
      EXPECT_EQ(idle, rgb(expectedIdle)) << typeName(c.type) << disabled;
      EXPECT_EQ(hovered, rgb(expectedHover)) << typeName(c.type) << disabled;
      // The label is white: its brightest pixel.
      const QImage image = renderOnWhite(&button);
      int brightest = 0;
      for (int x = 50; x < 90; ++x) {
        for (int y = 10; y < 30; ++y)
          brightest = std::max(brightest, image.pixelColor(x, y).lightness());
      }
      EXPECT_EQ(brightest, 255) << typeName(c.type);
    }
  }
}

TEST_F(SmallControlsTest, OutlinedTextButtonPaintsBackgroundBorderAndLabelPerState) {
  struct Case {
    ButtonType type;
    QRgb enabledBackground, border, label;
  };
  const std::vector<Case> cases{
      {ButtonType::primary, 0xFFF5F3FF, 0xFF5F2FF9, 0xFF5F2FF9},
      {ButtonType::normal, 0xFFFFFFFF, 0xFFE6E6E6, 0xFF333333},
      {ButtonType::danger, 0xFFFFE3E3, 0xFFFF7272, 0xFFFF7272},
  };
  for (const Case& c : cases) {
    for (bool disabled : {false, true}) {
      SCOPED_TRACE(std::string(typeName(c.type)) + (disabled ? " disabled" : " enabled"));
      VarnoTextButton button(
          "确定", {.type = c.type, .disabled = disabled, .outlined = true, .width = 140});
      button.show();
      kit_test::hover(&button, true);  // hover never changes outlined buttons
      const QImage plain = renderOnWhite(&button);
      EXPECT_EQ(pixelAt(plain, {14, 20}), rgb(disabled ? 0xFFF4F3F8 : c.enabledBackground));
      // At four times the resolution the top edge's first pixel row is all border (width 0.6),
      // drawn over the white below; disabled, the border is at 50% opacity.
      QColor border = rgb(c.border);
      if (disabled) border.setAlphaF(0.5);
      const QImage fine = renderOnWhite(&button, 4.0);
      EXPECT_LE(colorDistance(fine.pixelColor(70 * 4, 0), overWhite(border)), 2);
      // The label's colour, at half opacity when disabled.
      QColor label = rgb(c.label);
      if (disabled) label.setAlphaF(0.5);
      EXPECT_EQ(VarnoTextButton::_getTextColor(c.type, true, disabled), label);
    }
  }
}

TEST_F(SmallControlsTest, TextButtonTapsRunOneActionAndNoneWhenDisabled) {
  int syncRuns = 0;
  int asyncRuns = 0;
  const auto asyncAction = [&]() -> QCoro::Task<> {
    ++asyncRuns;
    co_return;
  };
  VarnoTextButton both("确定", {.onPressed = [&] { ++syncRuns; }, .onPressedAsync = asyncAction});
  both.show();
  QTest::mouseClick(&both, Qt::LeftButton);
  EXPECT_EQ(syncRuns, 1);
  EXPECT_EQ(asyncRuns, 0);

  VarnoTextButton onlyAsync("确定", {.onPressedAsync = asyncAction});
  onlyAsync.show();
  QTest::mouseClick(&onlyAsync, Qt::LeftButton);
  QTest::mouseClick(&onlyAsync, Qt::LeftButton);
  EXPECT_EQ(asyncRuns, 2);

  VarnoTextButton disabled("确定", {.onPressed = [&] { ++syncRuns; }, .disabled = true});
  disabled.show();
  QTest::mouseClick(&disabled, Qt::LeftButton);
  EXPECT_EQ(syncRuns, 1);
}

TEST_F(SmallControlsTest, ErrorOfAnAsynchronousActionGoesToTheLogNotTheEventLoop) {
  test_support::TempAppDir dir;  // the first entry of this process opens the log here
  QDir().mkpath(dir.file("logs"));
  VarnoTextButton button("确定", {.onPressedAsync = []() -> QCoro::Task<> {
                           throw std::runtime_error("request failed");
                           co_return;
                         }});
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  BrixLogs::flush();
  QFile log(dir.file("logs/rendering.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains("DuVodora report error.")) << text.toStdString();
  EXPECT_TRUE(text.contains("request failed")) << text.toStdString();
}

TEST_F(SmallControlsTest, TextButtonDefaultsToFortyHighWithFullyRoundedEnds) {
  VarnoTextButton button("确定", {.width = 200});
  button.show();
  EXPECT_EQ(button.height(), 40);
  const QImage image = renderOnWhite(&button);
  EXPECT_EQ(pixelAt(image, {3, 20}), rgb(0xFF5F2FF9));   // on the round end's middle
  EXPECT_EQ(pixelAt(image, {3, 5}), QColor(Qt::white));  // outside the radius-20 corner
  EXPECT_EQ(pixelAt(image, {196, 35}), QColor(Qt::white));
  // Without a width the button takes the width its place offers.
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* wide = new VarnoTextButton("确定", {});
  layout->addWidget(wide);
  row.resize(300, 60);
  row.show();
  EXPECT_EQ(wide->width(), 300);
}

TEST_F(SmallControlsTest, ScrollBackButtonShowsPastTwentyAndHidesBelowIt) {
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 1000);
  QWidget parent;
  auto* button = new VarnoScrollerButton(&bar, "↑↑ 回到顶部 ↑↑", &parent);
  parent.show();
  struct Step {
    int offset;
    bool shown;
  };
  const std::vector<Step> steps{{10, false}, {20, false}, {21, true},
                                {20, true},  {19, false}, {500, true}};
  for (const Step& step : steps) {
    bar.setValue(step.offset);
    EXPECT_EQ(button->isShown(), step.shown) << step.offset;
    EXPECT_EQ(button->isVisible(), step.shown) << step.offset;  // hidden, it takes no space
  }
  // A press brings the list back to 0 over 300 ms, easing in (slow start).
  QTest::mouseClick(button, Qt::LeftButton);
  advance(150ms);
  EXPECT_GT(bar.value(), 250);  // less than half way after half the time
  EXPECT_LT(bar.value(), 500);
  advance(150ms);
  EXPECT_EQ(bar.value(), 0);
  EXPECT_FALSE(button->isShown());
}

TEST_F(SmallControlsTest, CheckboxFlipsOnTapsOfBoxAndLabel) {
  std::vector<bool> reported;
  auto* label = new QLabel("记住密码");
  VarnoCheckbox box(
      false, [&](bool value) { reported.push_back(value); }, label);
  box.show();
  const QRect square = box.boxRect();
  const QImage unchecked = renderOnWhite(&box);
  EXPECT_EQ(pixelAt(unchecked, square.center()), QColor(Qt::white));
  EXPECT_EQ(pixelAt(unchecked, QPointF(0, square.center().y())), rgb(0xFFDEDEDE));

  QTest::mouseClick(&box, Qt::LeftButton, {}, square.center());
  const QImage checked = renderOnWhite(&box);
  EXPECT_EQ(pixelAt(checked, square.topLeft() + QPoint(3, 3)), rgb(0xFF5F2FF9));
  QTest::mouseClick(label, Qt::LeftButton);  // the label is part of the tap target
  EXPECT_EQ(reported, (std::vector<bool>{true, false}));
  EXPECT_FALSE(box.value());
}

TEST_F(SmallControlsTest, CircleCheckboxDrawsItsDiscOnlyWhenChecked) {
  VarnoCircleCheckbox circle(true, new QLabel("选项"));
  circle.show();
  const QRect ring = circle.circleRect();
  const QImage checked = renderOnWhite(&circle);
  EXPECT_EQ(pixelAt(checked, ring.center()), rgb(0xFF5F2FF9));
  // Between the 1-wide border and the disc inset 1.4 inside it (seen at four times the
  // resolution), and the border itself.
  const QImage fine = renderOnWhite(&circle, 4.0);
  const qreal middle = ring.top() + 7.0;
  EXPECT_EQ(pixelAt(fine, QPointF(ring.left() + 1.75, middle)), QColor(Qt::white));
  EXPECT_EQ(pixelAt(fine, QPointF(ring.left() + 0.5, middle)), rgb(0xFF5F2FF9));
  EXPECT_EQ(pixelAt(fine, QPointF(ring.left() + 2.75, middle)), rgb(0xFF5F2FF9));
  circle.setValue(false);
  const QImage unchecked = renderOnWhite(&circle);
  EXPECT_EQ(pixelAt(unchecked, ring.center()), QColor(Qt::white));
}

TEST_F(SmallControlsTest, SwitchReportsTheOppositeAndMovesOnlyWhenItsCallerSetsIt) {
  std::vector<bool> reported;
  auto* label = new QLabel("自动登录");
  VarnoSwitch toggle(
      false, [&](bool value) { reported.push_back(value); }, label);
  toggle.show();
  const QRect track = toggle.trackRect();
  const QPointF right(track.right() - 4, track.center().y() + 0.5);
  const QPointF left(track.left() + 4, track.center().y() + 0.5);
  QImage image = renderOnWhite(&toggle);
  EXPECT_EQ(pixelAt(image, right), rgb(0xFFDEDEDE));  // off: grey track, thumb on the left
  EXPECT_EQ(pixelAt(image, left), QColor(Qt::white));

  QTest::mouseClick(&toggle, Qt::LeftButton);  // the caller ignores it
  EXPECT_EQ(reported, std::vector<bool>{true});
  EXPECT_FALSE(toggle.value());
  EXPECT_EQ(pixelAt(renderOnWhite(&toggle), right), rgb(0xFFDEDEDE));

  toggle.setValue(true);
  image = renderOnWhite(&toggle);
  EXPECT_EQ(pixelAt(image, left), rgb(0xFF5F2FF9));  // on: violet track, thumb on the right
  EXPECT_EQ(pixelAt(image, right), QColor(Qt::white));

  // The padded row shows the hover colour under the pointer.
  EXPECT_EQ(pixelAt(renderOnWhite(&toggle), {2, 2}), QColor(Qt::white));
  kit_test::hover(&toggle, true);
  EXPECT_EQ(pixelAt(renderOnWhite(&toggle), {2, 2}), rgb(0xFFF4F3F8));
  EXPECT_EQ(track.left(), 8);
  EXPECT_EQ(toggle.height(), std::max(16, label->height()) + 12);  // padded 6 above and below
}

TEST_F(SmallControlsTest, DividerSpansItsParentWithoutLengthAndDrawsAHairline) {
  QWidget parent;
  auto* row = new QHBoxLayout(&parent);
  row->setContentsMargins(0, 0, 0, 0);
  auto* vertical = new VarnoDividerLine({.vertical = true, .color = QColor(Qt::red)});
  row->addWidget(vertical);
  row->addStretch();
  parent.resize(200, 100);
  parent.show();
  EXPECT_EQ(vertical->height(), 100);
  EXPECT_EQ(vertical->width(), 1);

  VarnoDividerLine horizontal({.length = 50, .margin = QMargins(0, 3, 0, 3)});
  horizontal.show();
  EXPECT_EQ(horizontal.size(), QSize(50, 7));
  const QImage image = renderOnWhite(&horizontal);
  EXPECT_EQ(image.pixelColor(25, 3), rgb(0xFFF4F3F8));
  EXPECT_EQ(image.pixelColor(25, 5), QColor(Qt::white));
}

TEST_F(SmallControlsTest, BubbleArrowTipAndBaseSitWhereTheOutlinePutsThem) {
  const BubblePainter painter({QColor::fromRgba(0xFFFFC770), QColor::fromRgba(0xFFFFF6E1)});
  const QPainterPath outline = painter.outline(QSizeF(300, 70));
  QList<QPointF> corners;
  for (int i = 0; i < outline.elementCount(); ++i) {
    if (outline.elementAt(i).isLineTo()) corners.append(outline.elementAt(i));
  }
  EXPECT_TRUE(corners.contains(QPointF(26, 6)));
  EXPECT_TRUE(corners.contains(QPointF(34, 0)));
  EXPECT_TRUE(corners.contains(QPointF(42, 6)));
  const int tip = int(corners.indexOf(QPointF(34, 0)));
  EXPECT_EQ(corners.at(tip - 1), QPointF(26, 6));
  EXPECT_EQ(corners.at(tip + 1), QPointF(42, 6));

  // Drawn in the container (margin 4 on top): the arrow reaches up to the margin, the body
  // starts 6 lower, and the child sits inside the padding (14 on the arrow's side).
  auto* text = new QLabel("提示");
  VarnoBubbleContainer bubble(text);
  bubble.resize(300, 74);
  bubble.show();
  const QImage image = renderOnWhite(&bubble);
  EXPECT_EQ(image.pixelColor(34, 4 + 3), rgb(0xFFFFF6E1));    // inside the arrow
  EXPECT_EQ(image.pixelColor(10, 4 + 3), QColor(Qt::white));  // beside it, above the body
  EXPECT_EQ(image.pixelColor(150, 4 + 30), rgb(0xFFFFF6E1));
  EXPECT_GE(text->geometry().top(), 4 + 14);
  EXPECT_GE(text->geometry().left(), 8);
}

TEST_F(SmallControlsTest, ImageButtonSwapsImageOnHoverShowsTooltipAndRunsItsAction) {
  QWidget window;
  window.resize(300, 200);
  int taps = 0;
  auto* button = new VarnoImageButton(
      "刷新", [&] { ++taps; }, "assets/svg/notify_failure.svg", "assets/svg/notify_success.svg",
      &window);
  button->move(100, 50);
  window.show();
  EXPECT_EQ(button->size(), QSize(36, 36));
  const QPointF ring(4 + 14, 4 + 2);  // near the top of the 28 × 28 image's ring
  EXPECT_LE(colorDistance(pixelAt(renderOnWhite(button), ring), rgb(0xFFFF2929)), 16);

  kit_test::hover(button, true);
  EXPECT_LE(colorDistance(pixelAt(renderOnWhite(button), ring), rgb(0xFF00BE32)), 16);
  ASSERT_NE(button->tooltip(), nullptr);
  EXPECT_EQ(button->tooltip()->text(), "刷新");
  const QRect box = button->tooltip()->boxRect().translated(button->tooltip()->pos());
  EXPECT_EQ(box.top(), button->geometry().center().y() + 28);
  EXPECT_LE(std::abs(box.center().x() - button->geometry().center().x()), 1);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  kit_test::hover(button, false);
  EXPECT_EQ(button->tooltip(), nullptr);
}

}  // namespace
