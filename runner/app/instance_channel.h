#pragma once

#include <QString>
#include <optional>

// The channel through which a starting runner reaches the one already running: a local socket
// named "lumo_mobile" in the user's instance folder (app/instance_folder.h), served by the
// instance that holds the single-instance mutex (app/instance_mutex.h, which also tells the
// channel of a client that runs on this application folder from another environment). Both
// sides name it by its full name, or through its folder where that name is too long for a
// socket's address (app/socket_name_that_fits.h). A request is one line, answered by one line:
//   "query"          -> "<pid> <1 when it has a visible window, else 0>"
//   "show"           -> "ok": its window is shown as it is (a minimised one stays minimised)
//   "restore TITLE"  -> "ok", or "none" without a window of that title: that window is
//                       restored and brought to the front

// Full name of this user's channel socket, and of the single-instance lock file beside it; empty
// when there is no instance folder.
QString InstanceChannelName();
QString InstanceLockPath();

struct InstanceStatus {
  long pid = 0;
  bool window_visible = false;  // a visible top-level window without owner
};

// What a running instance did with a request to bring its window back.
enum class InstanceReply {
  kDone,        // it did
  kNoWindow,    // it has no window of that title
  kNotReached,  // no instance serves the channel, or it did not answer
};

// Client side, on the running instance's channel (RunningInstanceChannel), blocking with short
// timeouts (used at start-up, before the event loop runs). Each is none or false when no
// instance serves the channel or it does not answer.
std::optional<InstanceStatus> QueryInstance();
bool AskInstanceToShowWindow();
InstanceReply AskInstanceToRestoreWindow(const QString& title);

// Server side: serves the channel on the GUI thread until the process ends. A socket left by an
// instance that ended without closing it is replaced. Empty when served, else why it cannot be.
QString StartInstanceServer();
