// The cashier: its summary, the QR code read back by a scanner (zbarimg), the countdown on the
// hand-driven clock and the two ways out.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

#include "commons/utils/qr_code.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_text_button.h"
#include "purchase_test_support.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"
#include "screen/purchase/widget/amount_text.h"

namespace {

using namespace purchase_test;
using order_submission::CashierInputs;

// What a scanner reads in a picture of the widget, or "" when it finds no code.
QString scan(QWidget* widget, const QString& folder) {
  // The picture is 40 px larger each way and the widget is drawn at 20, 20, which leaves a white
  // margin all round. Scanners need a light border to find a code.
  QImage picture(widget->size() + QSize(40, 40), QImage::Format_RGB32);
  picture.fill(Qt::white);
  widget->render(&picture, QPoint(20, 20));
  const QString file = QDir(folder).filePath(QStringLiteral("qr.png"));
  EXPECT_TRUE(picture.save(file));
  QProcess zbar;
  // With --raw the tool prints the bare content without a symbology prefix, and -q drops its
  // statistics. Trimming removes the line end it adds. The tool has to be installed and on the
  // path for this test to run.
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
  EXPECT_TRUE(zbar.waitForFinished(30000));
  return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Builds an order from the fields the tests vary and fixes the package and quantity. Without a url
// payment.data stays unset, which stands for an answer that carried no data.
CashierInputs inputs(int payTypeCode, int kind, double amount, int seconds,
                     std::optional<QString> url) {
  CashierInputs order;
  order.payTypeCode = payTypeCode;
  order.orderKind = kind;
  order.packageName = QStringLiteral("月卡");
  order.quantity = 3;
  order.payableAmount = amount;
  order.secondsToPay = seconds;
  if (url) order.payment.data = OrderStrData{std::nullopt, url};
  return order;
}

class CashierTest : public PurchaseTest {
 protected:
  // Shows the dialog the way the application does, through VarnoDialog, and then looks it up by
  // its tag. The order is captured by value, so the builder does not depend on this function's
  // parameter. A missing dialog records a failure but still returns null.
  CashierConfirmationDialog* open(CashierInputs order) {
    const auto watched = VarnoDialog::show(
        [this, order] { return new CashierConfirmationDialog(*container, order); },
        order_submission::cashierTag);
    (void)watched;
    auto* shown = qobject_cast<CashierConfirmationDialog*>(dialog(order_submission::cashierTag));
    EXPECT_NE(shown, nullptr);
    return shown;
  }
};

TEST_F(CashierTest, QrCodeCarriesThePaymentAddressOrErrorWithoutOne) {
  const QString url = QStringLiteral("weixin://wxpay/bizpayurl?pr=Zx81aQ&order=2024030100001");
  CashierConfirmationDialog* cashier = open(inputs(1, 0, 59.7, 900, url));
  EXPECT_EQ(cashier->qrCode()->size(), QSize(138, 138));
  EXPECT_EQ(scan(cashier->qrCode(), appDir.path()), url);

  // An answer without data, and data without an address, both encode "error".
  for (const bool withData : {false, true}) {
    CashierInputs noUrl = inputs(1, 0, 1, 10, std::nullopt);
    // Data is now present but its address is not, the second way to have nothing to pay with.
    if (withData) noUrl.payment.data = OrderStrData{};
    // Built directly and not through VarnoDialog, so the test gives it a size before it is
    // rendered.
    CashierConfirmationDialog plain(*container, noUrl);
    plain.resize(700, 460);
    EXPECT_EQ(plain.qrCode()->text(), QStringLiteral("error")) << withData;
    EXPECT_EQ(scan(plain.qrCode(), appDir.path()), QStringLiteral("error")) << withData;
  }
}

TEST_F(CashierTest, SummaryShowsKindPackageQuantityAndAmount) {
  struct Case {
    int payType;
    int kind;
    double amount;
    QString image;
    QString type;
    QString integer;
    QString decimals;
  };
  // Pay type 1 has its own title image, while 2 and the unlisted 7 share the other. Kind 0 is a
  // new purchase; 1 and 3 both read as renewals. The last amount lies just below 59.7 and must be
  // rounded to 59.70, where cutting off digits would give .69.
  const std::vector<Case> cases{
      {1, 0, 12.5, "assets/images/title_wechat_pay.png", "新增", "12", ".50"},
      {2, 1, 0, "assets/images/title_ali_pay.png", "续费", "0", ".00"},
      {7, 3, 59.699999999999996, "assets/images/title_ali_pay.png", "续费", "59", ".70"},
  };
  for (const Case& c : cases) {
    CashierConfirmationDialog cashier(*container, inputs(c.payType, c.kind, c.amount, 60, "x"));
    EXPECT_EQ(cashier.titleImage(), c.image);
    EXPECT_EQ(cashier.purchaseType(), c.type);
    EXPECT_EQ(cashier.packageName(), QStringLiteral("月卡"));
    EXPECT_EQ(cashier.quantity(), QStringLiteral("3"));
    EXPECT_EQ(cashier.amount()->integerPart(), c.integer);
    EXPECT_EQ(cashier.amount()->decimalPart(), c.decimals);
    EXPECT_EQ(cashier.amount()->text(), c.integer + c.decimals + QStringLiteral(" 元"));
    EXPECT_EQ(cashier.options().title, QStringLiteral("支付订单"));
  }
}

TEST_F(CashierTest, CountdownTicksEverySecondAndStopsAtZeroWithoutClosing) {
  CashierConfirmationDialog* cashier = open(inputs(1, 0, 1, 65, "x"));
  EXPECT_EQ(cashier->countdownText(),
            QStringLiteral("请在 1分5秒 内完成支付，否则订单会被自动取消"));
  // Stopping one millisecond short and then adding it pins the tick to the full second.
  advance(999ms);
  EXPECT_EQ(cashier->remainingSeconds(), 65);
  advance(1ms);
  EXPECT_EQ(cashier->remainingSeconds(), 64);
  EXPECT_EQ(cashier->countdownText(),
            QStringLiteral("请在 1分4秒 内完成支付，否则订单会被自动取消"));
  advance(64s);
  EXPECT_EQ(cashier->remainingSeconds(), 0);
  // Reaching zero does not stop the timer. The tick after it finds nothing left and stops it, so a
  // start of 65 seconds takes 66 ticks.
  EXPECT_TRUE(cashier->isCounting());
  advance(1s);
  EXPECT_FALSE(cashier->isCounting());
  EXPECT_EQ(cashier->remainingSeconds(), 0);
  // Running out neither closes the dialog nor sends a request.
  EXPECT_EQ(dialogTags(), QStringList{order_submission::cashierTag});
  EXPECT_TRUE(received().empty());

  // A negative time is shown as 0 seconds, and for both values the first tick already ends the
  // count.
  for (int seconds : {0, -5}) {
    CashierConfirmationDialog done(*container, inputs(1, 0, 1, seconds, "x"));
    EXPECT_EQ(done.countdownText(), QStringLiteral("请在 0秒 内完成支付，否则订单会被自动取消"));
    advance(1s);
    EXPECT_FALSE(done.isCounting());
  }
}

TEST_F(CashierTest, PaidRefreshesDevicesAndAfterARenewalResetsTheTree) {
  struct Case {
    int kind;
    QStringList calls;
  };
  // The whole list is compared, so order counts: after a renewal the tree is reset first and the
  // devices are synchronised afterwards.
  const std::vector<Case> cases{
      {0, {"syncTreeDevicesData"}},
      {1, {"setDeviceTreeType unset reset", "syncTreeDevicesData"}},
  };
  for (const Case& c : cases) {
    // The recorded calls pile up across cases, so each case starts from an empty list.
    services->calls.clear();
    CashierConfirmationDialog* cashier = open(inputs(1, c.kind, 1, 60, "x"));
    QTest::mouseClick(cashier->paidButton(), Qt::LeftButton);
    // The dialog closes on the hand-driven clock, so time has to pass before its tag can be gone.
    advance(300ms);
    EXPECT_EQ(services->calls, c.calls) << c.kind;
    EXPECT_TRUE(dialogTags().isEmpty()) << c.kind;
    settle();
  }
  // The close icon only closes.
  services->calls.clear();
  // A renewal is used on purpose: the paid button would make two calls for it, so an empty list
  // shows that closing takes another path.
  CashierConfirmationDialog* cashier = open(inputs(1, 1, 1, 60, "x"));
  QTest::mouseClick(cashier->closeButton(), Qt::LeftButton);
  advance(300ms);
  EXPECT_TRUE(dialogTags().isEmpty());
  EXPECT_TRUE(services->calls.isEmpty());
}

TEST(QrCodeTest, EncodesUtf8AndRefusesTooLongTexts) {
  const auto small = qr_code::encode(QStringLiteral("Brix"));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->size, 21);  // version 1
  // 5000 characters exceed what the largest QR symbol can hold, 2953 bytes, and the encoder must
  // answer with no value.
  EXPECT_FALSE(qr_code::encode(QString(5000, QChar('x'))).has_value());
  const QPainterPath shapes = qr_code::path(*small, QRectF(0, 0, 250, 250), 2);
  // 21 modules and 2 on each side in 250 px: each module 10 px, the symbol from 20 to 230.
  EXPECT_EQ(shapes.boundingRect(), QRectF(20, 20, 210, 210));
}

}  // namespace
