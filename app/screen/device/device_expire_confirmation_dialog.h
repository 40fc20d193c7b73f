#pragma once

#include <functional>

class QWidget;

namespace device_expire_confirmation_dialog {

// The device-expiry check after the devices were synced: the password login, the switch of user,
// the automatic login and the dialog tree's refresh call it. It reads the device-data state and
// shows nothing: the expiring phones are listed by the device lists from that state.
void dealDeviceExpireConfirmation(QWidget* context);

// Told of every check with its context; none by default. Lets a build that shows a notice of
// expiring phones at that point (and the tests of the callers) hook in.
void setObserver(std::function<void(QWidget*)> observer);

}  // namespace device_expire_confirmation_dialog
