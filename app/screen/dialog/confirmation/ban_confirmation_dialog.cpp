/*
 * Builds the notice of a banned account: a painted badge, a headline, a link to customer service,
 * the reason and time of the ban, and a confirm button. body() makes all of this before the base
 * class is constructed, so the dialog keeps no state of its own. The close icon and the confirm
 * button both dismiss by BanConfirmationDialog::tag, so it must be shown under that tag for either
 * to find it.
 */
#include "screen/dialog/confirmation/ban_confirmation_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"
#include "screen/dialog/confirmation/session_notice_widgets.h"

namespace {

// The red round badge with a white cross.
class BanBadge : public QWidget {
 public:
  // The size is fixed because paintEvent draws the cross at absolute coordinates.
  explicit BanBadge(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the circle would also get an outline in the default pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(VarnoColors::danger));
    painter.drawEllipse(rect());
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // Both strokes run from 16 to 32 in a 48-pixel square, which leaves 16 on each side and
    // centres the cross. A new badge size needs new numbers here.
    painter.drawLine(QPointF(16, 16), QPointF(32, 32));
    painter.drawLine(QPointF(32, 16), QPointF(16, 32));
  }
};

VarnoDialogBoxOptions banConfirmationDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("封禁提醒");
  options.onClose = [] { startDetached(VarnoDialog::dismiss(BanConfirmationDialog::tag)); };
  return options;
}

QWidget* body(const std::optional<QString>& remark, const std::optional<QString>& time) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 10, 20, 20);
  layout->setSpacing(10);

  layout->addWidget(new BanBadge(content), 0, Qt::AlignHCenter);

  auto* headline = new QLabel(QStringLiteral("您的账号已被封禁!"), content);
  headline->setObjectName(QStringLiteral("headline"));
  headline->setFont(varnoFont(16, QFont::Bold));
  headline->setStyleSheet(QStringLiteral("color: #FF2929;"));
  layout->addWidget(headline, 0, Qt::AlignHCenter);

  auto* appeal = noticeText(
      QStringLiteral("如需申诉请<a href=\"customer\" style=\"color:#5F2FF9;\">联系客服</a>"),
      content);
  appeal->setObjectName(QStringLiteral("appeal"));
  // The href "customer" is only a marker: QLabel emits linkActivated instead of opening it, and
  // the handler ignores its value because the text has one link.
  QObject::connect(appeal, &QLabel::linkActivated, appeal, [] {
    // The page is a setting; a failure to open it is of no consequence here.
    auto open = []() -> QCoro::Task<void> {
      try {
        auto launching = methods::launchOuterUrl(Global::customerServiceUrl);  // named: GCC 12
        co_await std::move(launching);
      } catch (const methods::MethodsError&) {
      }
    };
    startDetached(open());
  });
  layout->addWidget(appeal, 0, Qt::AlignHCenter);

  // Plain text: HTML would collapse the two blanks after each colon.
  auto* details = noticeText(QStringLiteral("封禁原因:  ") + remark.value_or(QString()) +
                                 QStringLiteral("\n封禁时间:  ") + time.value_or(QString()),
                             content);
  // Overrides the rich text format set by noticeText. It also keeps the "\n" between the two
  // entries as a line break and shows any markup in the remark literally.
  details->setTextFormat(Qt::PlainText);
  details->setObjectName(QStringLiteral("details"));
  details->setStyleSheet(
      QStringLiteral("color: #737689; background: #F4F3F8; border-radius: 6px; padding: 10px;"));
  layout->addWidget(details);

  layout->addStretch();
  layout->addWidget(noticeConfirmButton(BanConfirmationDialog::tag, content), 0, Qt::AlignHCenter);
  return content;
}

}  // namespace

BanConfirmationDialog::BanConfirmationDialog(std::optional<QString> remark,
                                             std::optional<QString> time)
    : VarnoDialogBox(320, 320, body(remark, time), banConfirmationDialogBoxOptions()) {}
