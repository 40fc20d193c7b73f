// The text-field family on real line edits: filters on each edit (typed or pasted), the
// numeric corrections and their notices, rules and messages, the code field's phases and
// countdown, the password eye, and how the parent's text reaches the field.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "commons/utils/completion.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/regexp_utils.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/email_varno_text_field.h"
#include "commons/widgets/varno_text_field/mobile_varno_text_field.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;

// Feeds text fields through the clipboard, key clicks and mouse clicks, and compares the resulting
// text, validity, error message and reported changes with expected values. A test usually builds a
// field, passes it to place() so that the host owns it and its first frame runs, edits it with
// paste() or type(), and reads the outcome straight back. That order matters, because a field's
// initial text goes in with the first frame. Where a result depends on time, as with notices and
// the code countdown, advance() moves it on in exact steps.
class TextFieldTest : public KitTest {
 protected:
  // Puts the field on the host and lets its first frame pass.
  template <typename Field>
  Field* place(Field* field) {
    // Reparenting hides a widget in Qt, so show() has to come after it. The host now owns the
    // field and deletes it with itself unless the test does so earlier.
    field->setParent(host.get());
    field->setGeometry(10, 10, 300, 60);
    field->show();
    // After this the initial text has been put in and reported, so a caller's own edits come
    // second.
    settle();
    return field;
  }

  // One edit that inserts `text` at the cursor, as a paste does.
  static void paste(VarnoTextField* field, const QString& text) {
    // The clipboard is shared by the whole process, so it is filled right before use. The field
    // sees the complete string in one edit, not character by character as with type().
    QGuiApplication::clipboard()->setText(text);
    field->input()->setFocus();
    field->input()->paste();
  }

  // Each key click is an edit of its own: filters, rules and reports run once per character, and a
  // text passes through its unfinished, possibly invalid, stages.
  static void type(VarnoTextField* field, const QString& text) {
    field->input()->setFocus();
    QTest::keyClicks(field->input(), text);
  }

  // Returns nullopt when no notice is open or when the content is of another class. The kind is
  // checked here too, with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  static std::optional<QString> notice() {
    auto* widget = qobject_cast<VarnoNotifyWidget*>(OverlayHost::instance().noticeContent());
    if (widget == nullptr) return std::nullopt;
    EXPECT_EQ(widget->kind(), NotifyKind::warning);
    return widget->message();
  }
};

TEST_F(TextFieldTest, NumericFieldCorrectsEachEditAndExplainsReplacements) {
  using enum NumericType;
  // A missing max means no upper limit. A missing notice means that none may be open after the
  // paste, so silent corrections are told apart from explained ones.
  struct Case {
    std::set<NumericType> types;
    std::optional<int> max;
    QString pasted;
    QString kept;
    std::optional<QString> notice;
  };
  // Dropping characters, leading zeros or a disallowed zero is silent; replacing the value is
  // explained. "5.5" loses its dot and becomes 55, still within 59, while "60" is replaced by 59.
  // The limit itself is allowed. A lone "-" is no number: it becomes the maximum 10 where there is
  // one, and empty text otherwise. "1.2.3" has only permitted characters but is no decimal, so it
  // is emptied.
  const std::vector<Case> cases{
      {{positiveInteger}, 59, "60", "59", "最大值超限，将替换为最大值(59)"},
      {{positiveInteger}, 59, "007", "7", std::nullopt},
      {{positiveInteger}, 59, "-5", "5", std::nullopt},
      {{positiveInteger}, 59, "5.5", "55", std::nullopt},
      {{positiveInteger}, 59, "59", "59", std::nullopt},
      {{positiveInteger, negativeInteger}, std::nullopt, "-", "", "无效数值，将置空"},
      {{positiveInteger, negativeInteger}, std::nullopt, "-05", "5", std::nullopt},
      {{positiveInteger, negativeInteger}, std::nullopt, "-7", "-7", std::nullopt},
      {{positiveInteger, negativeInteger}, std::nullopt, "7-1a", "71", std::nullopt},
      {{positiveInteger, negativeInteger}, 10, "-", "10", "无效数值，将替换为最大值(10)"},
      {{positiveInteger}, std::nullopt, "0", "", std::nullopt},
      {{positiveInteger, zero}, std::nullopt, "00", "0", std::nullopt},
      {{positiveDecimal}, std::nullopt, "1.2.3", "", "无效数值，将置空"},
      {{positiveDecimal}, 100, ".5", ".5", std::nullopt},
      {{}, std::nullopt, "-0012.5x", "12.5", std::nullopt},  // the sign goes with the zeros
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted.toStdString());
    // Notices close 2.5 seconds after opening. Without the wait, a case that expects none would
    // read the message of the case before it.
    advance(3s);  // any earlier notice is gone
    auto* field = place(new NumericVarnoTextField({}, c.types, c.max));
    paste(field, c.pasted);
    EXPECT_EQ(field->text(), c.kept);
    // The field's own text and the line edit's text are compared separately, since a correction
    // has to reach both.
    EXPECT_EQ(field->input()->text(), c.kept);
    EXPECT_EQ(field->input()->cursorPosition(), c.kept.size());
    EXPECT_EQ(notice(), c.notice);
    delete field;
  }
}

TEST_F(TextFieldTest, NumericFieldPutsTheCursorAtTheEndWhateverIsEdited) {
  auto* field = place(new NumericVarnoTextField({}, {NumericType::positiveInteger}));
  type(field, "12");
  field->input()->setCursorPosition(0);
  // A plain line edit would leave the cursor at 1, right after the inserted 3. The numeric field
  // moves it to the end of "312", which is 3.
  QTest::keyClick(field->input(), Qt::Key_3);
  EXPECT_EQ(field->text(), "312");
  EXPECT_EQ(field->input()->cursorPosition(), 3);
}

TEST_F(TextFieldTest, CodeFieldCutsToSixThenKeepsDigits) {
  std::vector<std::pair<bool, QString>> changes;
  auto* field = place(new CodeVarnoTextField(
      {.onChanged = [&](bool valid, const QString& text) { changes.emplace_back(valid, text); }},
      "获取验证码", 60s, []() -> QCoro::Task<bool> { co_return true; }));
  // The cut comes before the digit filter: "12a4567890" becomes "12a456" and then "12456", which
  // is one digit short. Filtering first would have given the valid "124567".
  paste(field, "12a4567890");
  EXPECT_EQ(field->text(), "12456");
  EXPECT_FALSE(field->isValid());
  EXPECT_EQ(field->errorText(), "验证码必须为6位数字");
  type(field, "7");
  EXPECT_TRUE(field->isValid());
  EXPECT_EQ(field->errorText(), std::nullopt);
  // One edit gives one report, and it carries the corrected text; the raw pasted string is not
  // reported.
  EXPECT_EQ(changes, (std::vector<std::pair<bool, QString>>{{false, "12456"}, {true, "124567"}}));
}

TEST_F(TextFieldTest, CodeFieldCountsDownFromSixtyAndTheLinkReturnsAfterSixtyOneSeconds) {
  // The request's coroutine waits on this until complete() is called, so the test decides how long
  // the requesting phase lasts.
  Completion<bool> answer;
  int requests = 0;
  auto* field = place(new CodeVarnoTextField({}, "获取验证码", 60s, [&]() -> QCoro::Task<bool> {
    ++requests;
    co_return co_await answer;
  }));
  EXPECT_EQ(field->suffixText(), "获取验证码");
  QTest::mouseClick(field->requestControl(), Qt::LeftButton);
  EXPECT_EQ(field->phase(), CodeVarnoTextField::Phase::requesting);
  QTest::mouseClick(field->requestControl(), Qt::LeftButton);  // no second request meanwhile
  EXPECT_EQ(requests, 1);
  // Five seconds without an answer neither start the countdown nor bring the link back.
  advance(5s);
  EXPECT_EQ(field->phase(), CodeVarnoTextField::Phase::requesting);

  answer.complete(true);  // the countdown starts now
  EXPECT_EQ(field->suffixText(), "60s重新获取");
  advance(1s);
  EXPECT_EQ(field->suffixText(), "59s重新获取");
  // Counted from the answer, this is second 60. The text "0s" is then held for one more full
  // second, so the link is back at second 61, checked below to the millisecond.
  advance(59s);
  EXPECT_EQ(field->suffixText(), "0s重新获取");
  advance(999ms);
  EXPECT_EQ(field->suffixText(), "0s重新获取");
  advance(1ms);
  EXPECT_EQ(field->phase(), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(field->suffixText(), "获取验证码");
}

// The request finishes without suspending, so the click returns with the field already idle. A
// false answer starts no countdown, and the user can ask again immediately.
TEST_F(TextFieldTest, CodeFieldReturnsToTheLinkAtOnceWhenTheRequestFails) {
  auto* field = place(new CodeVarnoTextField({}, "获取验证码", 60s,
                                             []() -> QCoro::Task<bool> { co_return false; }));
  QTest::mouseClick(field->requestControl(), Qt::LeftButton);
  EXPECT_EQ(field->phase(), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(field->suffixText(), "获取验证码");
}

TEST_F(TextFieldTest, CodeFieldGoneWhileRequestingIsLeftAlone) {
  Completion<bool> answer;
  auto* field = place(new CodeVarnoTextField(
      {}, "获取验证码", 60s, [&]() -> QCoro::Task<bool> { co_return co_await answer; }));
  QTest::mouseClick(field->requestControl(), Qt::LeftButton);
  // The request is still suspended here. Its answer arrives when the field no longer exists.
  delete field;
  answer.complete(true);  // must not touch the deleted field
  // Two seconds cover two countdown ticks, so a timer wrongly started for the deleted field would
  // have fired before the test ends.
  advance(2s);
  SUCCEED();
}

TEST_F(TextFieldTest, StrongPasswordRuleAcceptsOnlyMixedCaseWithDigitsOfEightToTwenty) {
  const QString message = "密码必须包含大小写字母和数字，长度为8到20位";
  struct Case {
    QString password;
    bool valid;
  };
  // "Abcdefg1" has 8 characters and "A1bcdefghijklmnopqrs" has 20, the two limits; "Abc1234" has
  // 7. The order of the character classes does not matter, as "9zZ99999" shows. The entries with a
  // space and a tab contain all three classes at a permitted length and fail because of that one
  // character.
  const std::vector<Case> cases{
      {"Abcdefg1", true},    {"A1bcdefghijklmnopqrs", true},
      {"9zZ99999", true},    {"abcdefg1", false},
      {"ABCDEFG1", false},   {"Abcdefgh", false},
      {"Abc1234", false},    {"Abc 12345", false},
      {"Abcdefg1\t", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    // Optional, so that a report that never came (nullopt) is not mistaken for a reported false.
    std::optional<bool> reported;
    auto* field = place(new PasswordVarnoTextField(
        {.onChanged = [&](bool valid, const QString&) { reported = valid; }}, true));
    paste(field, c.password);
    // Nothing is filtered out of the password, not even the space or the tab. It is the rule that
    // rejects them, not the input.
    EXPECT_EQ(field->text(), c.password);
    EXPECT_EQ(reported, c.valid);
    EXPECT_EQ(field->errorText(), c.valid ? std::nullopt : std::optional<QString>(message));
    delete field;
  }
}

TEST_F(TextFieldTest, PasswordTakesNoTwentyFirstCharacterAndHidesUntilTheEyeIsPressed) {
  int submitted = 0;
  auto* field = place(
      new PasswordVarnoTextField({.onSubmitted = [&](const QString&) { ++submitted; }}, true));
  // These are exactly 20 characters. The next one is refused both when typed and when pasted.
  type(field, "Abcdefghij1234567890");
  type(field, "X");
  EXPECT_EQ(field->text(), "Abcdefghij1234567890");
  paste(field, "YZ");
  EXPECT_EQ(field->text().size(), 20);

  EXPECT_TRUE(field->isTextHidden());
  EXPECT_EQ(field->input()->displayText(), QString(20, QChar(0x2022)));  // "•" per character
  QTest::mouseClick(field->eye(), Qt::LeftButton);
  EXPECT_FALSE(field->isTextHidden());
  EXPECT_EQ(field->input()->echoMode(), QLineEdit::Normal);
  // With NoFocus, pressing the eye leaves the keyboard focus in the line edit, so the user can go
  // on typing.
  EXPECT_EQ(field->eye()->focusPolicy(), Qt::NoFocus);

  QTest::keyClick(field->input(), Qt::Key_Return);  // the password field does not report Enter
  EXPECT_EQ(submitted, 0);

  auto* plain = place(new PasswordVarnoTextField({}));
  // A new field shows no error before its first change, so a character is typed and erased to
  // arrive at an empty text that has been checked.
  type(plain, "a");
  QTest::keyClick(plain->input(), Qt::Key_Backspace);
  EXPECT_EQ(plain->errorText(), "密码不能为空");
}

TEST_F(TextFieldTest, ChinaPhoneNumberKnowsTheCarrierPrefixes) {
  // 142 and 194 fail although the numbers have eleven digits, while 162 and 138 pass. The last
  // three entries start with 138 and fail for having ten digits, twelve digits and a letter.
  const std::vector<std::pair<QString, bool>> cases{
      {"", false},
      {"14212345678", false},
      {"16212345678", true},
      {"13812345678", true},
      {"19412345678", false},
      {"1381234567", false},
      {"138123456789", false},
      {"1381234567a", false},
  };
  for (const auto& [number, valid] : cases) {
    EXPECT_EQ(RegExpUtils::chinaPhoneNumber(number), valid) << number.toStdString();
  }
}

TEST_F(TextFieldTest, MobileFieldKeepsElevenDigitsAndChecksTheSecondDigit) {
  auto* field = place(new MobileVarnoTextField({}));
  // Without the letter, dash and space, thirteen digits were typed. The first eleven stay and the
  // final "99" is refused.
  type(field, "1a3-8 0013800099");
  EXPECT_EQ(field->text(), "13800138000");
  EXPECT_TRUE(field->isValid());
  // A full field takes no more digits, so it has to be emptied before the next number is pasted.
  field->controller()->clear();
  paste(field, "12012345678");
  EXPECT_FALSE(field->isValid());
  EXPECT_EQ(field->errorText(), "请输入有效的手机号");
}

TEST_F(TextFieldTest, EmailFieldLetsASlashThroughAndThenRejectsTheAddress) {
  auto* field = place(new EmailVarnoTextField({}));
  type(field, "a#b/c@x.com");
  EXPECT_EQ(field->text(), "ab/c@x.com");  // "#" lies below "+", "/" inside "+" … "@"
  EXPECT_FALSE(field->isValid());
  EXPECT_EQ(field->errorText(), "请输入有效的邮箱");
  field->controller()->clear();
  // This address uses "+", the lowest character the filter lets through, and it also passes the
  // rule.
  type(field, "user.name+tag@mail.example.cn");
  EXPECT_TRUE(field->isValid());
}

TEST_F(TextFieldTest, InitialTextIsReportedOnceAfterTheFirstFrameAndParentChangesAreNot) {
  std::vector<std::pair<bool, QString>> changes;
  // Not placed yet, so that the state before the first frame can be checked.
  auto* field = new NormalVarnoTextField(
      {.onChanged = [&](bool valid, const QString& text) { changes.emplace_back(valid, text); },
       .text = "12",
       .validationRules = {ValidationRule::pattern("^\\d{3}$", "请输入3位数字")}});
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(field->isValid());  // no error before the first change
  place(field);
  EXPECT_EQ(changes, (std::vector<std::pair<bool, QString>>{{false, "12"}}));
  EXPECT_EQ(field->errorText(), "请输入3位数字");

  // Text from the parent is validated like typed text but does not call onChanged; the count of
  // changes below stays at 1. Passing nullopt empties the field, which then fails the three-digit
  // pattern.
  field->updateText("123");
  EXPECT_EQ(field->text(), "123");
  EXPECT_TRUE(field->isValid());
  field->updateText(std::nullopt);
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(field->isValid());
  EXPECT_EQ(changes.size(), 1u);

  type(field, "4");
  EXPECT_EQ(changes.back(), (std::pair<bool, QString>{false, "4"}));
}

// What the user types before the parent's text went in (the first frame) is kept.
TEST_F(TextFieldTest, TextTypedBeforeTheFirstFrameIsKept) {
  // place() would let the first frame pass, so the field is put on the host by hand and typed into
  // before settle().
  auto* field = new NormalVarnoTextField({.text = "12"});
  field->setParent(host.get());
  field->show();
  type(field, "xyz");
  settle();
  EXPECT_EQ(field->text(), "xyz");
  EXPECT_EQ(field->input()->text(), "xyz");
}

TEST_F(TextFieldTest, NewFieldShowsNoErrorUntilItsFirstChangeAndRulesRunInOrder) {
  // The first failing rule supplies the message. An empty text fails the first two rules and shows
  // the first one's message; "A" passes the first and fails the second. The third has an empty
  // function and counts as passed.
  const QList<ValidationRule> rules{
      {[](const QString& text) { return !text.isEmpty(); }, std::nullopt, "不能为空"},
      ValidationRule::pattern("^[a-z]+$", ""),
      {{}, std::nullopt, "never fails"},
  };
  auto* field = place(new NormalVarnoTextField({.validationRules = rules}));
  EXPECT_TRUE(field->isValid());
  EXPECT_EQ(field->errorText(), std::nullopt);
  type(field, "A");
  EXPECT_EQ(field->errorText(), "输入格式不正确");  // the second rule, which has no message
  QTest::keyClick(field->input(), Qt::Key_Backspace);
  EXPECT_EQ(field->errorText(), "不能为空");
  type(field, "ab");
  EXPECT_TRUE(field->isValid());
}

TEST_F(TextFieldTest, ClearButtonEmptiesTheFieldAndReportsTheEmptyText) {
  std::vector<std::pair<bool, QString>> changes;
  auto* field = place(new NormalVarnoTextField(
      {.onChanged = [&](bool valid, const QString& text) { changes.emplace_back(valid, text); },
       .validationRules = {ValidationRule::pattern("^.+$", "必填")},
       .clearIcon = VarnoTextField::standardClearIcon}));
  QWidget* clear = reinterpret_cast<QWidget*>(field->clearButton());
  EXPECT_FALSE(clear->isVisible());
  type(field, "ab");
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(clear->focusPolicy(), Qt::NoFocus);
  // Clearing with the button counts as the user's edit and is reported, unlike updateText(). The
  // empty text fails the pattern, hence false.
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(changes.back(), (std::pair<bool, QString>{false, ""}));
  EXPECT_FALSE(clear->isVisible());

  field->setEnabled(false);
  // The text is not empty, so only the disabled state can be what hides the button.
  field->controller()->setText("x");
  EXPECT_FALSE(clear->isVisible());  // never on a disabled field
}

}  // namespace
