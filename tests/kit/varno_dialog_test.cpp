// The dialog service over a real overlay host: toast queue, notice replacement, the dismiss
// rules, results of shown dialogs, the mask, the progress dialog and the dialog box's frame.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <numbers>

#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/overlay/overlay_layer.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_progress_ring.h"
#include "commons/widgets/varno_rotating_svg.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;

// Opens overlays through the VarnoDialog calls and reads what is open back from the one
// OverlayHost instance, so that the service and the host are checked together. The results of the
// calls are held by watchers, whose done() tells whether a waiting caller would go on by now.
// advance() moves time to just before, at or after a change, because an overlay leaves the host's
// lists when it starts to close but its layer fades for another 200 ms. Overlays that a test
// leaves open end when its host widget goes away, as the last test shows.
OverlayHost& overlays() { return OverlayHost::instance(); }

// An empty result stands for "no toast on screen", so the messages of sampled toasts must not be
// empty.
QString visibleToast() {
  auto* toast = qobject_cast<VarnoToastWidget*>(overlays().toastContent());
  return toast != nullptr ? toast->message() : QString();
}

// The text is captured by value, so the builder stays usable after the argument is gone. Each call
// of the builder creates a new label without a parent.
VarnoDialog::Builder label(const QString& text) {
  return [text] { return new QLabel(text); };
}

// Works only for the content widget itself, whose direct parent is the layer; for a deeper child
// the cast gives nullptr. The content must not be null.
OverlayLayer* layerOf(QWidget* content) {
  return qobject_cast<OverlayLayer*>(content->parentWidget());
}

// The host widget comes from the base fixture. Two tests destroy it early with host.reset() to see
// what becomes of the overlays.
class VarnoDialogTest : public KitTest {};

TEST_F(VarnoDialogTest, ThreeToastsQueuedAtOnceShowOneAfterAnotherTwoSecondsEach) {
  auto first = kit_test::watchDone(VarnoDialog::showToast("一", true));
  auto second = kit_test::watchDone(VarnoDialog::showToast("二", false));
  auto third = kit_test::watchDone(VarnoDialog::showToast("三"));
  // The first toast is already on screen and does not count as queued.
  EXPECT_EQ(overlays().queuedToasts(), 2);

  // Which toast is on screen, sampled every 10 ms: [message, from, to).
  struct Span {
    QString message;
    long from;
    long to;
  };
  // A sample continues the last span only if the message is the same and that span ends exactly at
  // t; otherwise it starts a new one. A toast seen at 0, 10, … 1990 therefore gives one span from
  // 0 to 2000, and a gap would split it.
  std::vector<Span> spans;
  for (long t = 0; t <= 8000; t += 10) {
    const QString shown = visibleToast();
    if (!shown.isEmpty() &&
        (spans.empty() || spans.back().message != shown || spans.back().to != t)) {
      spans.push_back({shown, t, t + 10});
    } else if (!shown.isEmpty()) {
      spans.back().to = t + 10;
    }
    // Time moves on after the sample is taken, so a sample at t describes the state at t.
    advance(10ms);
  }
  ASSERT_EQ(spans.size(), 3u);
  const QStringList order{"一", "二", "三"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(spans[i].message, order[i]);
    // Shown time is measured without the fade-out, as the toast stops being the current content
    // when it starts to close. With the first toast at 0, the spans start at 0, 2300 and 4600, and
    // the last ends at 6600, well inside the 8000 ms sampled.
    EXPECT_EQ(spans[i].to - spans[i].from, 2000) << i;
    // Each follows after the earlier one has faded out (200 ms) and about 100 ms more.
    if (i > 0) {
      EXPECT_EQ(spans[i].from - spans[i - 1].to, 300) << i;
    }
  }
  EXPECT_TRUE(first->done() && second->done() && third->done());
}

TEST_F(VarnoDialogTest, ToastContentFollowsMessageAndSuccessFlag) {
  struct Case {
    QString message;
    std::optional<bool> success;
    bool showsMessage;
    std::optional<QString> icon;
  };
  // The icon depends only on the flag, and a missing flag gives no icon. A message made of spaces
  // counts as none, so the icon stands alone.
  const std::vector<Case> cases{
      {"保存成功", true, true, "assets/svg/toast_success.svg"},
      {"保存失败", false, true, "assets/svg/toast_failure.svg"},
      {"  ", true, false, "assets/svg/toast_success.svg"},
      {"", false, false, "assets/svg/toast_failure.svg"},
      {"", std::nullopt, false, std::nullopt},
      {"提示", std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    VarnoToastWidget toast(c.message, VarnoToastWidget::iconFor(c.success));
    EXPECT_EQ(toast.showsMessage(), c.showsMessage) << c.message.toStdString();
    EXPECT_EQ(toast.iconAsset(), c.icon) << c.message.toStdString();
    // The width follows the content but stays between 200 and 360, whichever of the message and
    // the icon are present.
    EXPECT_GE(toast.sizeHint().width(), 200);
    EXPECT_LE(toast.sizeHint().width(), 360);
  }
  // Neither message nor icon: an empty box of the smallest width.
  VarnoToastWidget empty(QString(), std::nullopt);
  EXPECT_EQ(empty.sizeHint(), QSize(200, 40));
  // A long message shrinks to size 12 and is cut after nine lines.
  VarnoToastWidget longToast(QString(2000, QChar(0x6D4B)), std::nullopt);
  EXPECT_EQ(longToast.text().fontSize(), 12);
  EXPECT_EQ(longToast.text().lines().size(), 9);
  // The ellipsis shows that the ninth line was really cut, and not that the text happened to fit.
  EXPECT_TRUE(longToast.text().lines().back().endsWith(QChar(0x2026)));
  EXPECT_EQ(longToast.sizeHint().width(), 360);
}

TEST_F(VarnoDialogTest, SecondNoticeWithinASecondReplacesTheFirstAndClosesTwoAndAHalfSecondsLater) {
  auto first = kit_test::watchDone(VarnoDialog::showNotify("第一条", NotifyKind::warning));
  // The second notice comes at 800 ms, while the first is still open. The time to close is counted
  // anew from there: 800 + 2500 = 3300 ms.
  advance(800ms);
  auto second = kit_test::watchDone(VarnoDialog::showNotify("第二条", NotifyKind::error));
  settle();
  auto* notice = qobject_cast<VarnoNotifyWidget*>(overlays().noticeContent());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->message(), "第二条");
  EXPECT_EQ(notice->kind(), NotifyKind::error);
  // The widget was replaced, not stacked on top of the first.
  EXPECT_EQ(host->findChildren<VarnoNotifyWidget*>().size(), 1);
  // The replacement came without a second opening: the layer stays fully visible.
  EXPECT_EQ(layerOf(notice)->opacity(), 1.0);

  advance(2499ms);  // 3299 ms: 2.5 s after the second is 3300 ms
  EXPECT_NE(overlays().noticeContent(), nullptr);
  // The first caller is not released when its notice is replaced. Both callers wait for the shared
  // layer to close.
  EXPECT_FALSE(first->done());
  // The content is gone from the host as soon as closing starts, but the layer needs 200 ms more
  // to fade, and only then do both calls complete.
  advance(1ms);
  EXPECT_EQ(overlays().noticeContent(), nullptr);
  advance(200ms);
  settle();
  EXPECT_TRUE(first->done());
  EXPECT_TRUE(second->done());
  EXPECT_TRUE(host->findChildren<OverlayLayer*>().isEmpty());
}

TEST_F(VarnoDialogTest, NoticeShowsTheIconAndGlowOfItsKind) {
  struct Case {
    NotifyKind kind;
    std::optional<QRgb> icon;  // colour of the icon's ring
    QRgb glow;
  };
  const std::vector<Case> cases{
      {NotifyKind::success, 0xFF00BE32, 0xFF00BE32}, {NotifyKind::failure, 0xFFFF2929, 0xFFFF2929},
      {NotifyKind::error, 0xFFFF2929, 0xFFFF2929},   {NotifyKind::warning, 0xFFFFC001, 0xFFFFC001},
      {NotifyKind::alert, std::nullopt, 0xFF181C31},
  };
  for (const Case& c : cases) {
    VarnoNotifyWidget notice("提示", c.kind);
    // The widget is used without a layer or layout here, so it has to be given its preferred size
    // before it is drawn.
    notice.resize(notice.sizeHint());
    const QImage image = notice.grab().toImage();
    const QRect box = notice.boxRect();
    // Just outside the box the glow has the kind's hue.
    QColor glow = image.pixelColor(box.left() - 1, box.center().y());
    // A fully transparent pixel has no colour to compare, so the presence of the glow is checked
    // first.
    ASSERT_GT(glow.alpha(), 0) << int(c.kind);
    // Going through rgb() drops the alpha. The colour is compared whatever the strength of the
    // glow at this pixel.
    EXPECT_LE(kit_test::colorDistance(QColor::fromRgb(glow.rgb()), QColor::fromRgb(c.glow)), 3)
        << int(c.kind) << " " << glow.name().toStdString();
    // The icon's ring, near its top, 22 × 22 and centred vertically in the row.
    const int textWidth = int(std::ceil(notice.text().size().width()));
    // Icon, a gap of 8 and the text are centred in the box as one row, so the icon's left edge
    // depends on the text width. From there the probe goes 11 to the right, the middle of the
    // icon, and 2 below its top edge, which is 11 above the centre.
    const int contentWidth = (c.icon ? 22 + 8 : 0) + textWidth;
    const int iconLeft = box.left() + (box.width() - contentWidth) / 2;
    const QColor ring = image.pixelColor(iconLeft + 11, box.center().y() - 11 + 2);
    if (c.icon) {
      EXPECT_LE(kit_test::colorDistance(ring, QColor::fromRgba(*c.icon)), 12) << int(c.kind);
    } else {
      // Without an icon the probe has to find the plain fill of the box, which is partly
      // transparent.
      EXPECT_LE(kit_test::colorDistance(ring, QColor::fromRgba(0xCC181C31)), 2) << int(c.kind);
    }
  }
}

TEST_F(VarnoDialogTest, DismissChoosesTheOverlayByItsRules) {
  // The last three members are the state expected right after close: whether the loading overlay
  // is open, the tags of the open dialogs in opening order, and whether a notice is open.
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<void()> close;
    bool loading;
    QStringList dialogs;
    bool notice;
  };
  const auto loading = [] { VarnoDialog::showLoading("正在加载..."); };
  // The tag doubles as the label's text. The returned results are dropped by these helpers, and
  // the overlays stay open all the same.
  const auto dialog = [](const QString& tag) { VarnoDialog::show(label(tag), tag); };
  const auto notice = [] { VarnoDialog::showNotify("提示", NotifyKind::alert); };
  // Without a tag, the loading overlay or a notice goes before a dialog, and among dialogs the
  // latest goes first. With a tag, the matching dialog closes, and the loading overlay closes
  // instead only when neither a dialog nor a notice is open. An unmatched tag is not replaced by
  // the latest dialog.
  const std::vector<Case> cases{
      {"no tag closes loading, not the dialog",
       [&] {
         dialog("A");
         loading();
       },
       [] { VarnoDialog::dismiss(); },
       false,
       {"A"},
       false},
      {"closeLoading leaves a tagged dialog",
       [&] {
         dialog("A");
         loading();
       },
       [] { VarnoDialog::closeLoading(); },
       false,
       {"A"},
       false},
      {"a tag passes the loading overlay while a dialog is open",
       [&] {
         dialog("A");
         loading();
       },
       [] { VarnoDialog::dismiss("A"); },
       true,
       {},
       false},
      {"a tag closes loading when no dialog and no notice is open",
       [&] { loading(); },
       [] { VarnoDialog::dismiss("A"); },
       false,
       {},
       false},
      {"a tag with a notice open leaves the loading overlay",
       [&] {
         loading();
         notice();
       },
       [] { VarnoDialog::dismiss("A"); },
       true,
       {},
       true},
      {"no tag closes the notice before a dialog",
       [&] {
         dialog("A");
         notice();
       },
       [] { VarnoDialog::dismiss(); },
       false,
       {"A"},
       false},
      {"no tag closes the most recent dialog",
       [&] {
         dialog("A");
         dialog("B");
       },
       [] { VarnoDialog::dismiss(); },
       false,
       {"A"},
       false},
      {"a tag closes its dialog",
       [&] {
         dialog("A");
         dialog("B");
       },
       [] { VarnoDialog::dismiss("A"); },
       false,
       {"B"},
       false},
      {"an unknown tag closes nothing",
       [&] { dialog("A"); },
       [] { VarnoDialog::dismiss("Z"); },
       false,
       {"A"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // Long enough for the overlays to open, yet far from the 2.5 seconds after which a notice
    // would close by itself and spoil the check.
    advance(300ms);
    c.close();
    // Checked without moving time: the lists change when closing starts, not when the fade ends.
    EXPECT_EQ(overlays().loadingContent() != nullptr, c.loading);
    EXPECT_EQ(overlays().dialogTags(), c.dialogs);
    EXPECT_EQ(overlays().noticeContent() != nullptr, c.notice);
    // Clear the stage for the next case.
    while (!overlays().dialogTags().isEmpty() || overlays().loadingContent() != nullptr) {
      // A call without a tag may be spent on a notice or the loading overlay instead of a dialog,
      // so the loop looks again until no dialog and no loading overlay is left.
      VarnoDialog::dismiss();
      VarnoDialog::closeLoading();
    }
    // A notice is not part of the loop's condition. Three seconds cover its 2.5 seconds and its
    // fade.
    advance(3s);
  }
}

TEST_F(VarnoDialogTest, ShowCompletesWithTheDismissResultAndDismissWhenFadedOut) {
  // watch() keeps the result for a later look, while watchDone() is used where only the moment of
  // completion matters.
  auto shown = kit_test::watch(VarnoDialog::show(label("登录"), "loginDialog"));
  advance(300ms);
  EXPECT_EQ(overlays().dialogTags(), QStringList{"loginDialog"});
  EXPECT_FALSE(shown->done());

  // The two calls complete at different times: the opener gets its result at once and can go on,
  // while the one who dismissed waits for the 200 ms fade.
  auto closed = kit_test::watchDone(VarnoDialog::dismiss("loginDialog", true));
  ASSERT_TRUE(shown->done());
  EXPECT_EQ(*shown->value, QVariant(true));
  EXPECT_FALSE(closed->done());  // still fading out
  advance(200ms);
  EXPECT_TRUE(closed->done());

  // Closed without a result: empty.
  auto plain = kit_test::watch(VarnoDialog::show(label("x"), "plain"));
  // Closing without a result gives the opener an invalid QVariant, which can be told apart from a
  // false or empty answer.
  VarnoDialog::dismiss("plain");
  ASSERT_TRUE(plain->done());
  EXPECT_FALSE(plain->value->isValid());
}

TEST_F(VarnoDialogTest, MaskTapClosesOnlyDialogsThatAllowIt) {
  // The third argument of show() is left out, which means that a tap on the mask does not close
  // the dialog.
  auto kept = kit_test::watch(VarnoDialog::show(label("保留"), "kept"));
  advance(300ms);
  QWidget* keptContent = overlays().dialogContents().back();
  // The layer fills the host and the content is in its middle, so the point (5, 5) in the corner
  // is on the mask.
  QTest::mouseClick(layerOf(keptContent), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(overlays().dialogTags(), QStringList{"kept"});

  auto closable = kit_test::watch(VarnoDialog::show(label("可关闭"), "uploadingFileDialog", true));
  advance(300ms);
  QWidget* content = overlays().dialogContents().back();
  // A tap on the dialog itself is not a tap on the mask.
  QTest::mouseClick(layerOf(content), Qt::LeftButton, {}, content->geometry().center());
  EXPECT_EQ(overlays().dialogTags(), (QStringList{"kept", "uploadingFileDialog"}));
  QTest::mouseClick(layerOf(content), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(overlays().dialogTags(), QStringList{"kept"});
  ASSERT_TRUE(closable->done());
  // A tap on the mask counts as closing without a result, so the opener sees the same invalid
  // value as after a plain dismiss().
  EXPECT_FALSE(closable->value->isValid());
  EXPECT_FALSE(kept->done());

  // The loading overlay ignores taps on its mask.
  VarnoDialog::showLoading("正在登录...");
  advance(300ms);
  QTest::mouseClick(layerOf(overlays().loadingContent()), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_NE(overlays().loadingContent(), nullptr);
}

TEST_F(VarnoDialogTest, AClickOnAnOverlayFadingOutReachesWhatIsUnderIt) {
  // A button of the page under the overlay's centre: under a dialog's content, or under the
  // loading overlay's box.
  struct Case {
    const char* overlay;
    std::function<void()> open;
    std::function<void()> close;
  };
  const std::vector<Case> cases{
      {"dialog", [] { VarnoDialog::show(label("对话框"), "dialog"); },
       [] { VarnoDialog::dismiss("dialog"); }},
      {"loading", [] { VarnoDialog::showLoading("正在同步..."); },
       [] { VarnoDialog::closeLoading(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overlay);
    // A local object although it has a parent: at the end of each round its destructor takes it
    // off the host, before the host could delete it.
    QPushButton button(QStringLiteral("页面"), host.get());
    // The host's centre is (399, 299), so the button starts at (339, 279) and has its middle under
    // the middle of the overlay.
    button.setGeometry(
        QRect(QPoint(0, 0), QSize(120, 40)).translated(host->rect().center() - QPoint(60, 20)));
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // Clicks are given to the host at this point and not to the button, since a click sent
    // directly to the button would reach it whatever lies above.
    const QPoint centre = kit_test::inWindow(&button);

    c.open();
    advance(300ms);
    kit_test::clickAt(host.get(), centre);
    EXPECT_EQ(clicks, 0) << "a shown overlay let a click through";

    // Half-way through its fade-out the overlay still shows, and the click is the page's.
    c.close();
    advance(100ms);
    const QList<OverlayLayer*> layers = host->findChildren<OverlayLayer*>();
    // The three assertions keep the next click meaningful. If the overlay were already gone, the
    // click would reach the button without proving anything about a fading one.
    ASSERT_EQ(layers.size(), 1);
    ASSERT_TRUE(layers.front()->isVisible());
    ASSERT_GT(layers.front()->opacity(), 0.0);
    kit_test::clickAt(host.get(), centre);
    EXPECT_EQ(clicks, 1) << "the fading overlay took the click";
    // Lets the rest of the fade pass, so that the next round again finds exactly one layer.
    advance(200ms);
    settle();
  }
}

TEST_F(VarnoDialogTest, ProgressShowsTheValueWithTwoDecimalsAndEachCallOpensOneMore) {
  struct Case {
    double value;
    QString label;
  };
  // The value is a fraction and is limited to the range 0 to 1 before it is turned into a
  // percentage: -0.2 shows as 0.00% and 1.7 as 100.00%.
  const std::vector<Case> cases{
      {0.4567, "45.67%"}, {1, "100.00%"}, {0, "0.00%"}, {-0.2, "0.00%"}, {1.7, "100.00%"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    VarnoDialog::showProgress(cases[i].value);
    const QList<QWidget*> contents = overlays().dialogContents();
    // Unlike showLoading(), a further call does not replace the earlier content. The dialogs pile
    // up, with i + 1 open after call i.
    ASSERT_EQ(contents.size(), qsizetype(i + 1));
    auto* ring = qobject_cast<VarnoProgressRing*>(contents.back());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->label(), cases[i].label);
    // Progress dialogs have an empty tag, so a tag cannot tell them apart.
    EXPECT_EQ(overlays().dialogTags().back(), QString());
  }
  // The ring is filled to its value: at 0.4567 the right side (a quarter turn) is blue, the
  // bottom-left (past 45.67 %) is the track's grey.
  advance(300ms);
  // The front entry is the oldest dialog, the one opened with 0.4567.
  auto* ring = qobject_cast<VarnoProgressRing*>(overlays().dialogContents().front());
  const QImage image = ring->grab().toImage();
  // x = 197 is the right edge, at 25 % of the turn, and therefore filled. x = 3 at the same height
  // is the opposite edge, at 75 %, and not reached. The wide tolerance allows for blended edge
  // pixels.
  EXPECT_LE(kit_test::colorDistance(image.pixelColor(197, 100), QColor(0xFF448AFF)), 40);
  EXPECT_LE(kit_test::colorDistance(image.pixelColor(3, 100), QColor(0xFFB8C7CB)), 40);
  // Progress dialogs close on a tap on the mask.
  QTest::mouseClick(layerOf(overlays().dialogContents().back()), Qt::LeftButton, {}, QPoint(5, 5));
  // One tap closes the topmost dialog only: four of the five remain.
  EXPECT_EQ(overlays().dialogContents().size(), qsizetype(cases.size() - 1));
}

TEST_F(VarnoDialogTest, LoadingShownAgainReplacesItsTextWithoutANewOpening) {
  auto loading = kit_test::watchDone(VarnoDialog::showLoading("正在登录..."));
  advance(300ms);
  VarnoDialog::showLoading("正在同步...");
  auto* content = qobject_cast<VarnoLoadingWidget*>(overlays().loadingContent());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->text(), "正在同步...");
  // A new opening would start with a fade-in, so full opacity right after the call shows that the
  // open layer was reused.
  EXPECT_EQ(layerOf(content)->opacity(), 1.0);
  EXPECT_EQ(host->findChildren<OverlayLayer*>().size(), 1);
  // The spinner turns once a second: a quarter turn after 250 ms.
  advance(250ms);
  // The turn is counted from the replacement. Had the angle run on from the first call, 300 + 250
  // ms would give 1.1 π instead of π / 2.
  EXPECT_NEAR(content->spinner()->angle(), std::numbers::pi / 2, 1e-9);
  EXPECT_EQ(content->spinner()->size(), QSize(58, 58));

  VarnoDialog::closeLoading();
  // The first call is still waiting although its text was replaced. It completes when the layer
  // has faded out.
  EXPECT_FALSE(loading->done());
  advance(200ms);
  EXPECT_TRUE(loading->done());
}

TEST_F(VarnoDialogTest, DialogBoxIsClampedToTheWindowAndHasATitleBarOnlyWithHeight) {
  struct Case {
    int width;
    int height;
    QSize shown;
  };
  // The host is 800 × 600: at most 720 wide and 560 high.
  const std::vector<Case> cases{{400, 300, {400, 300}},
                                {400, 700, {400, 560}},
                                {900, 300, {720, 300}},
                                {900, 700, {720, 560}}};
  for (const Case& c : cases) {
    VarnoDialog::show([&] { return new VarnoDialogBox(c.width, c.height, new QLabel("内容")); },
                      "box");
    // The box just opened is the last entry even while the one before it is still fading, because
    // a dismissed dialog leaves the list at once.
    QWidget* box = overlays().dialogContents().back();
    EXPECT_EQ(box->size(), c.shown) << c.width << "x" << c.height;
    EXPECT_EQ(box->geometry().center(), host->rect().center());
    VarnoDialog::dismiss("box");
  }

  // The limits follow the window when it changes size.
  VarnoDialog::show([] { return new VarnoDialogBox(400, 700, new QLabel("内容")); }, "box");
  // The limits are the host's width minus 80 and its height minus 40: 440 - 80 = 360 and 500 - 40
  // = 460, both below the requested 400 and 700.
  host->resize(440, 500);
  EXPECT_EQ(overlays().dialogContents().back()->size(), QSize(360, 460));
  host->resize(800, 600);
  // The box grows back to 400, so the limit is applied to the requested size and not to the size
  // it last had.
  EXPECT_EQ(overlays().dialogContents().back()->size(), QSize(400, 560));
  VarnoDialog::dismiss("box");

  int closes = 0;
  VarnoDialog::show(
      [&] {
        return new VarnoDialogBox(400, 300, new QLabel("内容"),
                                  {.title = "标题", .onClose = [&] { ++closes; }});
      },
      "titled");
  auto* titled = qobject_cast<VarnoDialogBox*>(overlays().dialogContents().back());
  ASSERT_NE(titled->closeButton(), nullptr);
  // The title bar takes the top 40 of the 300, and the child gets the remaining 260. The close
  // button is 20 × 20, at 10 from the top and right edges.
  EXPECT_EQ(titled->child()->geometry(), QRect(0, 40, 400, 260));
  EXPECT_EQ(titled->closeButton()->geometry(), QRect(400 - 10 - 20, 10, 20, 20));
  QTest::mouseClick(titled->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closes, 1);

  VarnoDialog::show(
      [] {
        return new VarnoDialogBox(400, 300, new QLabel("内容"),
                                  {.title = "标题", .titleHeight = 0});
      },
      "bare");
  auto* bare = qobject_cast<VarnoDialogBox*>(overlays().dialogContents().back());
  // A title height of 0 removes the whole bar, close button included, even though a title is
  // given, and the child fills the box.
  EXPECT_EQ(bare->closeButton(), nullptr);
  EXPECT_FALSE(bare->hasTitleBar());
  EXPECT_EQ(bare->child()->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(VarnoDialogTest, TheEndOfASessionTakesWhatItOpenedAtOnceAndLeavesTheRest) {
  // Opened while no session ran: the session that begins next takes it.
  auto before = kit_test::watch(VarnoDialog::show(label("之前"), "before"));
  // Holds nothing of any account: no session takes it.
  auto upgrade = kit_test::watch(VarnoDialog::show(
      [] {
        auto* content = new QLabel("版本更新");
        // The mark is set inside the builder, so the content carries it before any session can
        // begin or end.
        OverlayHost::keepThroughSessions(content);
        return content;
      },
      "upgradeDialog"));
  // From here on, new overlays belong to the session, and it also takes over the unmarked dialog
  // that was already open.
  overlays().beginSession();
  auto first = kit_test::watch(VarnoDialog::show(label("甲"), "first"));
  auto second = kit_test::watch(VarnoDialog::show(label("乙"), "second", true));
  auto kept = kit_test::watch(VarnoDialog::show(label("登录"), "loginDialog"));
  // The login form ends the session itself: it stays through the end.
  overlays().takeOutOfSession(overlays().dialogContents().back());
  auto fading = kit_test::watch(VarnoDialog::show(label("淡出"), "fading"));
  advance(300ms);
  QWidget* fadingContent = overlays().dialogContents().back();
  VarnoDialog::dismiss("fading");
  advance(100ms);
  ASSERT_TRUE(fadingContent->isVisible());  // halfway out
  // In opening order: 0 is "before", 1 "upgradeDialog", 2 "first", 3 "second" and 4 "loginDialog".
  // The indexes below refer to this list, taken before the session ends.
  const QList<QWidget*> opened = overlays().dialogContents();
  VarnoDialog::showLoading("正在清理数据...");
  VarnoDialog::showNotify("通知", NotifyKind::error);
  auto shownToast = kit_test::watchDone(VarnoDialog::showToast("一"));
  auto queuedToast = kit_test::watchDone(VarnoDialog::showToast("二"));
  advance(300ms);

  // No time passes between this call and the checks, so an overlay that merely began to fade would
  // fail them.
  overlays().endSession();
  // At once: nothing the session had is drawn any more, and its openers got no result.
  EXPECT_EQ(overlays().dialogTags(), (QStringList{"upgradeDialog", "loginDialog"}));
  for (QWidget* content : {opened[0], opened[2], opened[3], fadingContent}) {
    EXPECT_FALSE(content->isVisible());
  }
  EXPECT_TRUE(opened[1]->isVisible());
  EXPECT_TRUE(opened[4]->isVisible());
  // The openers must be released although nobody answered, or a flow waiting on a dialog would
  // hang beyond its session. They get the invalid QVariant of a dialog closed without a result.
  ASSERT_TRUE(before->done() && first->done() && second->done());
  EXPECT_FALSE(before->value->isValid());
  EXPECT_FALSE(first->value->isValid());
  EXPECT_FALSE(second->value->isValid());
  // These two dialogs are still open, so their openers keep waiting.
  EXPECT_FALSE(upgrade->done());
  EXPECT_FALSE(kept->done());
  EXPECT_EQ(overlays().noticeContent(), nullptr);
  EXPECT_EQ(overlays().toastContent(), nullptr);
  EXPECT_EQ(overlays().queuedToasts(), 0);
  // The second toast never reached the screen. Emptying the queue still completes its call.
  EXPECT_TRUE(shownToast->done() && queuedToast->done());
  EXPECT_NE(overlays().loadingContent(), nullptr);  // the clean-up's own

  // What opens after the end shows as ever while no session runs; the next session takes the
  // dialog (a late step of the ended session's flow opened it), so that its end closes it. The
  // login form, out of every session, and the upgrade stay through that end too.
  VarnoDialog::showToast("三");
  // It shows without any wait, as the end of the session left neither a current toast nor a queue
  // behind.
  EXPECT_EQ(visibleToast(), "三");
  auto late = kit_test::watch(VarnoDialog::show(label("迟到"), "late"));
  advance(300ms);
  EXPECT_EQ(overlays().dialogTags(), (QStringList{"upgradeDialog", "loginDialog", "late"}));
  overlays().beginSession();
  // Beginning a session only takes the dialog over; its opener notices nothing until the end.
  EXPECT_FALSE(late->done());
  overlays().endSession();
  EXPECT_EQ(overlays().dialogTags(), (QStringList{"upgradeDialog", "loginDialog"}));
  ASSERT_TRUE(late->done());
  EXPECT_FALSE(late->value->isValid());
  // Only 300 ms of the toast's two seconds had passed, so it was the end of the session that
  // removed it.
  EXPECT_EQ(visibleToast(), "");
  EXPECT_FALSE(upgrade->done());
  EXPECT_FALSE(kept->done());
}

TEST_F(VarnoDialogTest, WithoutAHostNothingShowsAndFuturesCompleteEmpty) {
  // The host widget is destroyed before the first call, while the OverlayHost instance lives on
  // without one.
  host.reset();
  auto shown = kit_test::watch(VarnoDialog::show(label("x"), "x"));
  auto toast = kit_test::watchDone(VarnoDialog::showToast("x"));
  // Complete with no time advanced, so a caller that waits on a dialog goes on immediately when
  // there is nowhere to show it.
  ASSERT_TRUE(shown->done());
  EXPECT_FALSE(shown->value->isValid());
  EXPECT_TRUE(toast->done());
  EXPECT_EQ(overlays().host(), nullptr);
}

TEST_F(VarnoDialogTest, OpenDialogsCompleteEmptyWhenTheHostGoesAway) {
  auto shown = kit_test::watch(VarnoDialog::show(label("x"), "x"));
  auto loading = kit_test::watchDone(VarnoDialog::showLoading("..."));
  // Destroying the widget takes the open layers with it. The waiting callers are released at the
  // same moment, with an empty result and without a fade.
  host.reset();
  ASSERT_TRUE(shown->done());
  EXPECT_FALSE(shown->value->isValid());
  EXPECT_TRUE(loading->done());
  EXPECT_TRUE(overlays().dialogTags().isEmpty());
}

}  // namespace
