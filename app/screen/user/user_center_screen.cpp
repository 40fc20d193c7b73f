#include "screen/user/user_center_screen.h"

UserCenterScreen::UserCenterScreen(ProviderContainer&, QWidget* parent)
    : PageFrame(QStringLiteral("我的"), parent) {
  setObjectName(QStringLiteral("UserCenterScreen"));
}
