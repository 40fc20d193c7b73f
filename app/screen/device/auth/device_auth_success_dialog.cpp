/*
 * Lays out a fixed-size success notice and paints its rounded card by hand. The close icon and the
 * button both end in closeSuccess(), which dismisses by the dialog's tag instead of closing the
 * widget, so the notice has to be shown under that same tag for either to work. No result is
 * passed on when it is dismissed.
 */
#include "screen/device/auth/device_auth_success_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/user/account/account_flow.h"

namespace {

void closeSuccess() { account_flow::dismiss(QString::fromLatin1(DeviceAuthSuccessDialog::tag)); }

}  // namespace

DeviceAuthSuccessDialog::DeviceAuthSuccessDialog(QWidget* parent) : QWidget(parent) {
  setFixedSize(380, 240);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("提示"), this);
  title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
  header->addWidget(title);
  // The stretch takes the spare width, which keeps the close icon at the right edge.
  header->addStretch();
  auto* closeIcon = new VarnoCloseButton(QColor::fromRgba(0xFF999999), 20, this);
  closeIcon->setObjectName(QStringLiteral("close"));
  connect(closeIcon, &TappableWidget::tapped, this, [] { closeSuccess(); });
  header->addWidget(closeIcon);
  column->addLayout(header);

  auto* picture = new QLabel(this);
  picture->setAlignment(Qt::AlignCenter);
  // The device pixel ratio goes along with the logical 72 by 72 size so the vector picture can be
  // rasterised for a dense screen.
  picture->setPixmap(QPixmap::fromImage(assets::render(
      QStringLiteral("assets/svg/auth_successful.svg"), QSize(72, 72), devicePixelRatioF())));
  column->addWidget(picture);
  auto* text = new QLabel(QStringLiteral("授权成功"), this);
  text->setObjectName(QStringLiteral("message"));
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);

  VarnoTextButtonOptions options;
  options.width = 120;
  options.height = 32;
  options.onPressed = [] { closeSuccess(); };
  auto* ok = new VarnoTextButton(QStringLiteral("我知道了"), options, this);
  ok->setObjectName(QStringLiteral("ok"));
  column->addWidget(ok, 0, Qt::AlignHCenter);
}

void DeviceAuthSuccessDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // With the pen off there is no outline, and the corners outside the 10 pixel radius stay
  // unpainted.
  painter.drawRoundedRect(rect(), 10, 10);
}
