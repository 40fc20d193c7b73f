/*
 * Shows a promotion's picture as a frameless clickable widget. Presses and releases are handled by
 * the dialog itself, while the close picture reports its own tap; both ways end in a dismissal by
 * the activity's id.
 */
#include "screen/dialog/confirmation/sales_promotion_dialog.h"

#include <QMouseEvent>

#include "commons/utils/overlay_actions.h"
#include "commons/widgets/asset_image.h"
#include "commons/widgets/network_image.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

SalesPromotionDialog::SalesPromotionDialog(ProviderContainer& container, ActivityInfo activity,
                                           QWidget* parent)
    : QWidget(parent), _container(container), _activity(std::move(activity)) {
  setFixedSize(dialogWidth, dialogHeight);
  setCursor(Qt::PointingHandCursor);
  _picture = new NetworkImage(QString(), size(), this);
  _picture->setUrl(_activity.imageUrl);
  // Lets clicks on the picture fall through to the dialog's mouse handlers.
  _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  _picture->move(0, 0);
  constexpr int closeSize = 24;
  _close = new AssetImage(QStringLiteral("assets/svg/dialog_promotion_close.svg"),
                          QSize(closeSize, closeSize), this);
  // The left edge is at 300 - 6 - 24 = 270, which leaves 6 pixels at the right and the top.
  _close->move(dialogWidth - 6 - closeSize, 6);
  const QString tag = _activity.id;
  connect(_close, &AssetImage::tapped, this, [tag] { overlay_actions::dismiss(tag); });
}

void SalesPromotionDialog::_onPictureTapped() {
  if (_container.read<UserDataNotifier>().state().isLoggedIn()) {
    scheduled_task::followRoute(_container, _activity.routeStr);
  }
  overlay_actions::dismiss(_activity.id);
}

// Accepting the press keeps it from going on to the parent widget.
void SalesPromotionDialog::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SalesPromotionDialog::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A press that is dragged out before the release does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    _onPictureTapped();
  }
}
