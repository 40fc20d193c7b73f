#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class ProviderContainer;

// The automatic login after the home frame's first frame: logs in again with the most recently
// remembered token, or opens the login dialog when there is none. It never fails: every failure
// ends in a failure toast ("会话已过期，请重新登录" and the login dialog for an expired session),
// and the loading overlay is always closed. `screen` is the home frame (for the device-expiry
// check; it may be gone by then).
QCoro::Task<void> autoLogin(ProviderContainer* container, QPointer<QWidget> screen);
