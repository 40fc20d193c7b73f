// The combo box on a real window: where its list goes and how high it may grow, the literal
// highlight, choosing and removing entries through onRemove, and typing that neither opens nor
// filters the list; and the local captcha's code, check and expiry.
#include <algorithm>

#include <QHash>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "commons/utils/completion.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_combo_box.h"
#include "commons/widgets/varno_local_captcha.h"
#include "kit_test_support.h"

namespace {

using kit_test::clickAt;
using kit_test::inWindow;
using kit_test::KitTest;

// Ten rows of 34 pixels make 340, more than the height limits tested below, so the full list is
// cut in each case that uses it.
const QStringList kAccounts{"13800001111", "13900002222", "15013800000", "18600003333",
                            "17700004444", "13500005555", "13600006666", "13700007777",
                            "15800008888", "15900009999"};

class ComboBoxTest : public KitTest {
 protected:
  // A combo box whose field's top is at `top` in the 800 × 600 window.
  VarnoComboBox* place(VarnoComboBoxOptions options, int top = 100) {
    // The host owns the box as its Qt parent. A test may still delete it earlier, since a
    // destroyed child leaves its parent.
    auto* box = new VarnoComboBox(std::move(options), host.get());
    box->setGeometry(40, top, 300, 36);
    box->show();
    settle();
    return box;
  }

  // A failed ASSERT here returns from this helper only; the calling test carries on.
  static void open(VarnoComboBox* box) {
    QTest::mouseClick(box->arrow(), Qt::LeftButton);
    ASSERT_TRUE(box->isOpen());
    ASSERT_NE(box->listPanel(), nullptr);
  }

  // Clicks a row of the open list, on its cancel icon or elsewhere.
  void clickRow(VarnoComboBox* box, int row, bool cancel) {
    ComboListView* view = box->listView();
    // Cutting 60 pixels off the right moves the centre 30 pixels to the left, away from the end
    // with the cancel icon.
    const QRect target = cancel ? view->cancelRect(row) : view->rowRect(row).adjusted(0, 0, -60, 0);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, target.center());
    settle();
  }

  // Filled by the callbacks that tests pass in. Each test gets a new fixture, so both start empty.
  std::vector<std::pair<bool, QString>> changes;
  std::vector<QString> asked;
};

// The cases 201 and 200 pin the point where the rule changes. With more than 200 pixels below, the
// limit is a flat 200, although 201 - 16 would be 185; at exactly 200 the margin of 16 comes off
// and leaves 184. Two entries need only 2 × 34 = 68, and none give a height of 0.
TEST_F(ComboBoxTest, ListSitsUnderTheFieldAndIsLimitedByTheSpaceBelowIt) {
  struct Case {
    int spaceBelow;
    int entries;
    int height;
  };
  // 150 below: at most 150 - 16; 250 below: at most 200; a short list shrinks to its rows.
  for (const Case& c : {Case{150, 10, 134}, Case{250, 10, 200}, Case{250, 2, 68},
                        Case{201, 10, 200}, Case{200, 10, 184}, Case{250, 0, 0}}) {
    SCOPED_TRACE(c.spaceBelow);
    VarnoComboBoxOptions options{.items = kAccounts.mid(0, c.entries)};
    // The field is 36 high, so with 150 wanted below it in a window of 600 its top goes to 414 and
    // its lower edge to 450.
    auto* box = place(options, host->height() - 36 - c.spaceBelow);
    open(box);
    const QRect field(inWindow(box->field(), QPoint(0, 0)), box->field()->size());
    // QRect::bottom() is the last row inside the rectangle, so + 1 is the first one below the
    // field.
    EXPECT_EQ(box->listPanel()->geometry(),
              QRect(field.left(), field.bottom() + 1, field.width(), c.height));
    EXPECT_TRUE(box->listPanel()->isVisible());
    // Deleting the box takes its open list with it, so the next case starts without a leftover
    // panel.
    delete box;
    settle();
  }
}

TEST_F(ComboBoxTest, TypedTextIsHighlightedLiterallyIgnoringCase) {
  using Runs = QList<HighlightRun>;
  EXPECT_EQ(VarnoComboBox::_buildHighlightedText("1.2.3", "."),
            (Runs{{"1", false}, {".", true}, {"2", false}, {".", true}, {"3", false}}));
  // The run keeps the spelling of the entry, "+b", not that of the typed "+B".
  EXPECT_EQ(VarnoComboBox::_buildHighlightedText("a+b+", "+B"),
            (Runs{{"a", false}, {"+b", true}, {"+", false}}));
  // Matches that touch stay separate runs instead of being joined into one.
  EXPECT_EQ(VarnoComboBox::_buildHighlightedText("AbaB", "ab"), (Runs{{"Ab", true}, {"aB", true}}));
  // As a pattern "1+" would match "111"; taken literally it is not there.
  EXPECT_EQ(VarnoComboBox::_buildHighlightedText("111", "1+"), (Runs{{"111", false}}));
  // An empty search text would match at each position; it has to give one plain run.
  EXPECT_EQ(VarnoComboBox::_buildHighlightedText("138", ""), (Runs{{"138", false}}));
}

TEST_F(ComboBoxTest, TypingNeitherOpensNorFiltersAndTheOpenListDrawsTheHighlight) {
  auto* box = place({.items = {"13800001111", "15000002222", "13812345678"}});
  box->field()->input()->setFocus();
  QTest::keyClicks(box->field()->input(), "1");
  EXPECT_FALSE(box->isOpen());
  open(box);
  // The field now holds "138", which is in the first and third entries but not in the second. All
  // three must still be shown.
  QTest::keyClicks(box->field()->input(), "38");
  EXPECT_TRUE(box->isOpen());
  EXPECT_EQ(box->shownEntries().size(), 3);

  // Blue (0xFF448AFF) text only in the rows that contain "138".
  const QImage picture = kit_test::renderOnWhite(box->listView());
  const auto hasBlue = [&](int row) {
    const QRect area = box->listView()->rowRect(row);
    for (int y = area.top(); y <= area.bottom(); ++y) {
      // The scan ends where the cancel icon begins, so the icon's own colours cannot count as
      // highlight.
      for (int x = area.left(); x < box->listView()->cancelRect(row).left(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        // The highlight colour is red 68, green 138, blue 255 and passes. White fails on red and
        // black on blue, so plain text on a white row gives no hit.
        if (pixel.blue() > 200 && pixel.red() < 140 && pixel.green() < 180) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(hasBlue(0));
  EXPECT_FALSE(hasBlue(1));
  EXPECT_TRUE(hasBlue(2));
}

TEST_F(ComboBoxTest, ChoosingAnEntryFillsTheFieldReportsItAndCloses) {
  auto* box =
      place({.items = kAccounts.mid(0, 3), .onChanged = [this](bool valid, const QString& text) {
               changes.emplace_back(valid, text);
             }});
  // Taken before the list opens, as the picture the arrow must differ from while open and return
  // to after closing.
  const QImage closedArrow = kit_test::renderOnWhite(box->arrow());
  open(box);
  EXPECT_EQ(VarnoComboBox::arrowAsset(true), "assets/svg/combo_drop_up_arrow.svg");
  EXPECT_NE(kit_test::renderOnWhite(box->arrow()), closedArrow);
  clickRow(box, 1, false);
  EXPECT_EQ(box->text(), kAccounts.at(1));
  EXPECT_FALSE(box->isOpen());
  EXPECT_EQ(VarnoComboBox::arrowAsset(false), "assets/svg/combo_drop_down_arrow.svg");
  EXPECT_EQ(kit_test::renderOnWhite(box->arrow()), closedArrow);
  // Comparing the whole list also shows that one choice is reported exactly once.
  EXPECT_EQ(changes, (std::vector<std::pair<bool, QString>>{{true, kAccounts.at(1)}}));
  // The arrow opens and closes the list.
  open(box);
  QTest::mouseClick(box->arrow(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(box->isOpen());
  EXPECT_EQ(box->listPanel(), nullptr);
}

TEST_F(ComboBoxTest, RemovalRefusedByOnRemoveKeepsTheEntry) {
  auto* box =
      place({.items = kAccounts.mid(0, 3), .onRemove = [this](QString entry) -> QCoro::Task<bool> {
               asked.push_back(entry);
               co_return false;
             }});
  open(box);
  clickRow(box, 2, true);
  EXPECT_EQ(asked, std::vector<QString>{kAccounts.at(2)});
  EXPECT_EQ(box->entries(), kAccounts.mid(0, 3));
  EXPECT_TRUE(box->isOpen());  // reopened
  // Three rows of 34 pixels: the refused entry still has its row in the reopened list.
  EXPECT_EQ(box->listPanel()->height(), 3 * 34);
}

TEST_F(ComboBoxTest, RemovingTheCurrentEntryEmptiesTheFieldAndAnotherLeavesIt) {
  // The test holds the answer back, so it can look at the box between the click and the decision
  // of onRemove.
  Completion<bool> answer;
  auto* box = place(
      {.items = kAccounts.mid(0, 3),
       .text = kAccounts.at(0),
       .onChanged = [this](bool valid, const QString& text) { changes.emplace_back(valid, text); },
       .onRemove = [&](QString entry) -> QCoro::Task<bool> {
         // The entry is taken by value, so the suspended coroutine has its own copy and does not
         // depend on the caller's string staying alive.
         asked.push_back(entry);
         co_return co_await answer;
       }});
  ASSERT_EQ(box->text(), kAccounts.at(0));
  open(box);
  clickRow(box, 1, true);
  EXPECT_FALSE(box->isOpen());  // closed while onRemove is asked
  answer.complete(true);
  settle();
  EXPECT_EQ(box->entries(), (QStringList{kAccounts.at(0), kAccounts.at(2)}));
  EXPECT_EQ(box->text(), kAccounts.at(0));
  EXPECT_TRUE(box->isOpen());

  // The first answer has already been given, so the second removal needs a new one to wait for.
  // The callback captures the variable by reference and therefore sees the replacement.
  answer = Completion<bool>();
  // Row 0 is the entry the field holds, so this removal must also clear the text; the removal
  // before it left the text alone.
  clickRow(box, 0, true);
  answer.complete(true);
  settle();
  EXPECT_EQ(box->entries(), QStringList{kAccounts.at(2)});
  EXPECT_EQ(box->shownEntries(), QStringList{kAccounts.at(2)});
  EXPECT_EQ(box->text(), "");
  EXPECT_TRUE(box->isOpen());
  EXPECT_EQ(box->listPanel()->height(), 34);
  EXPECT_EQ(asked, (std::vector<QString>{kAccounts.at(1), kAccounts.at(0)}));
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().second, "");
}

TEST_F(ComboBoxTest, HoveredRowAndTheFieldsEntryAreMarked) {
  auto* box = place({.items = kAccounts.mid(0, 3), .text = kAccounts.at(2)});
  open(box);
  kit_test::movePointer(host.get(), QPoint(700, 20));  // the pointer comes into the window
  ComboListView* view = box->listView();
  kit_test::movePointer(host.get(), inWindow(view, view->rowRect(0).center()));
  EXPECT_EQ(box->hoveredIndex(), 0);
  const QImage picture = kit_test::renderOnWhite(view);
  const QColor marked = QColor::fromRgba(0xFFF4F3F8);
  // Samples 4 pixels from the row's left edge, to meet its background and not its text.
  const auto left = [view](int row) { return QPoint(4, view->rowRect(row).center().y()); };
  EXPECT_EQ(picture.pixelColor(left(0)), marked);
  EXPECT_EQ(picture.pixelColor(left(1)), QColor(Qt::white));
  // Row 2 is marked because the field holds its entry, though the pointer is on row 0. Row 1 is
  // neither and stays white.
  EXPECT_EQ(picture.pixelColor(left(2)), marked);
  kit_test::movePointer(host.get(), QPoint(700, 20));
  EXPECT_EQ(box->hoveredIndex(), std::nullopt);
}

TEST_F(ComboBoxTest, GoingAwayClosesTheList) {
  auto* box = place({.items = kAccounts.mid(0, 3)});
  open(box);
  // A QPointer becomes null when its object is destroyed. It is checked with no event loop run
  // after the delete, so the panel must go together with the box, not through a deferred deletion.
  QPointer<OverlayPanel> panel = box->listPanel();
  delete box;
  EXPECT_EQ(panel, nullptr);
}

class CaptchaTest : public KitTest {};

TEST_F(CaptchaTest, CodeOfFourFromTheAlphabetAcceptedInSmallLettersUntilItExpires) {
  VarnoLocalCaptchaController controller;
  EXPECT_EQ(controller.check("ABCD"), CaptchaCheck::wrongCode);  // no view yet
  auto* captcha = new VarnoLocalCaptcha(&controller, {}, host.get());
  // I, L, O, Q, 0 and 1 are absent, so a code containing one of them fails the check below.
  const QString alphabet = "ABCDEFGHJKMNPRSTUVWXYZ23456789";
  EXPECT_EQ(captcha->size(), QSize(130, 46));
  QSet<QString> codes;
  for (int refresh = 0; refresh < 20; ++refresh) {
    const QString code = captcha->code();
    ASSERT_EQ(code.size(), 4);
    for (QChar character : code) EXPECT_TRUE(alphabet.contains(character)) << code.toStdString();
    codes.insert(code);
    controller.refresh();
  }
  // Only asks that a refresh can change the code. Requiring twenty different ones would fail now
  // and then, since random codes may repeat.
  EXPECT_GT(codes.size(), 1);

  // Read again because the loop ends with a refresh, so the last code it collected is no longer
  // the current one.
  const QString code = captcha->code();
  EXPECT_EQ(captcha->property("code").toString(), code);
  EXPECT_EQ(controller.check(code.toLower()), CaptchaCheck::valid);
  EXPECT_EQ(controller.check(code + "X"), CaptchaCheck::wrongCode);
  EXPECT_EQ(controller.check(""), CaptchaCheck::wrongCode);
  // The limit is inclusive: the code is still valid at exactly 600 seconds and expired at 601.
  advance(600s);
  EXPECT_EQ(controller.check(code), CaptchaCheck::valid);
  advance(1s);
  EXPECT_EQ(controller.check(code), CaptchaCheck::expired);
  // Expiry is decided before the text is compared, so a wrong code is also reported as expired.
  EXPECT_EQ(controller.check("wrong"), CaptchaCheck::expired);
  controller.refresh();
  EXPECT_EQ(controller.check(captcha->code()), CaptchaCheck::valid);

  delete captcha;
  // The controller outlives its view and must then answer as it did before there was one.
  EXPECT_EQ(controller.check(code), CaptchaCheck::wrongCode);
}

TEST_F(CaptchaTest, PictureIsTheBackgroundWithColouredCharactersAndStaysUntilRefreshed) {
  VarnoLocalCaptchaController controller;
  auto* captcha = new VarnoLocalCaptcha(&controller, {}, host.get());
  captcha->show();
  const QImage first = kit_test::renderOnWhite(captcha);
  // The background is the colour most pixels have: a noise line may cross any one pixel.
  QHash<QRgb, int> counts;
  int inked = 0;
  for (int y = 0; y < first.height(); ++y) {
    for (int x = 0; x < first.width(); ++x) {
      ++counts[first.pixel(x, y)];
      // Counts pixels whose colour is clearly away from the background. The picture has 130 × 46 =
      // 5980 pixels, and more than 100 of them must be drawn on.
      inked += kit_test::colorDistance(first.pixelColor(x, y), QColor::fromRgba(0xFFD8D8D8)) > 60;
    }
  }
  // Compares the counts, not the colours, so the result's first member is the most frequent
  // colour.
  const auto background = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                                           [](auto a, auto b) { return a.second < b.second; });
  EXPECT_EQ(QColor::fromRgba(background->first), QColor::fromRgba(0xFFD8D8D8));
  EXPECT_GT(inked, 100);
  // The random choices must be kept with the code, not made while painting, or a mere repaint
  // would change the picture.
  EXPECT_EQ(kit_test::renderOnWhite(captcha), first);  // redrawn the same
}

}  // namespace
