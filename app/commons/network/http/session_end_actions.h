#pragma once

#include <QCoro/QCoroTask>
#include <functional>

struct SessionEnd;

// What ending a session does above the network layer: the forced logout, then the ban notice
// or the offline notice. The shell installs them at start-up; without them an answer that
// ends the session only goes back to its caller.
struct SessionEndActions {
  std::function<QCoro::Task<void>()> forceLogout;
  std::function<void(const SessionEnd&)> showBanNotice;
  std::function<void(const SessionEnd&)> showOfflineNotice;

  // The installed actions (none at first); install replaces them.
  static const SessionEndActions& installed();
  static void install(SessionEndActions actions);
};
