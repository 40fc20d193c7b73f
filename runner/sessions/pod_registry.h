#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sessions/controller_registry.h"
#include "sessions/pod_record.h"
#include "sessions/session_window.h"

class IUniBrixClient;
class SessionHost;
class brix_item;

// Everything the runner runs for cloud phones: one session per previewed phone, one control
// window per controlled phone (both keyed by device id) and the sync group, the ids whose input
// is mirrored. The manager channel's handler carries out the UI application's requests here;
// the control windows mirror their input and close themselves through it. Main thread only.
//
// The maps hold the only ownership of sessions and windows; a session and its window know each
// other by plain links, which are cleared here before either side goes.
class PodRegistry : public ControllerRegistry {
 public:
  // Starts the client library's logs for "baiduyun" and "lumoyun". `makeWindow` makes the
  // window of each newly controlled phone.
  PodRegistry(SessionHost& host, SessionWindowMaker makeWindow);
  ~PodRegistry() override;
  PodRegistry(const PodRegistry&) = delete;
  PodRegistry& operator=(const PodRegistry&) = delete;

  // "StartPreview": resumes a kept session (taking over only the record's name) or creates and
  // connects a new one, in list order.
  void StartPreviews(const std::vector<PodRecord>& records);
  // "EndPreview": with reconnect the sessions are deleted (texture, client) and their windows
  // reported hidden; without, streams are paused and windows closed silently. Either way the
  // ids leave the sync group.
  void EndPreviews(const std::vector<std::string>& ids, bool reconnect);
  // Deletes every session and window and empties the sync group, without events.
  void Clear();
  // "StartControl": raises the phone's window or opens a new one bound to its session (which
  // takes over the request's name), then reports it shown.
  void OpenController(const ControlRequest& request);
  // Closes the windows of these ids as if their users closed them.
  void CloseControllers(const std::vector<std::string>& ids);
  // A window's own close: unlinks and destroys it.
  void CloseController(const std::string& id);
  void SetSyncIds(const std::vector<std::string>& ids);
  // The phone's session takes the record's name, code and rights; it keeps its connection. A
  // record for an id without a session (one just ended, say) makes none.
  void UpdatePodInfo(const PodRecord& record);
  // "BatchScreenshot": for each phone of the sync group with a session, in order: the stream
  // switches to the screenshot level and, once it had time to switch, the phone (or its window)
  // is marked to save its next full-size frame. `done` runs when all are marked.
  void RequestScreenshots(std::function<void()> done);

  std::shared_ptr<brix_item> FindItem(const std::string& id) const;
  std::shared_ptr<SessionWindow> FindController(const std::string& id) const;
  const std::vector<std::string>& sync_ids() const { return _syncIds; }

  // Mirroring of a control window's input to the other controllable phones of the sync group;
  // nothing unless the source is in the group and the group has two entries or more.
  void BroadcastTouch(const std::string& source, std::uint8_t action, std::int32_t x,
                      std::int32_t y, std::uint16_t canvas_width, std::uint16_t canvas_height);
  void BroadcastKeyEvent(const std::string& source, std::int32_t key_code);
  void BroadcastKey(const std::string& source, std::int32_t virtual_key);
  void BroadcastInputString(const std::string& source, const std::string& text);
  void BroadcastPaste(const std::string& source, const std::string& text);
  void BroadcastBack(const std::string& source);
  void BroadcastHome(const std::string& source);
  void BroadcastAppSwitch(const std::string& source);
  void BroadcastVolumeUp(const std::string& source);
  void BroadcastVolumeDown(const std::string& source);

  // Offers a message the main thread took to every active control window.
  void DispatchToControllers(const WindowMessage& message) override;

 private:
  using Sessions = std::map<std::string, std::shared_ptr<brix_item>>;
  using Controllers = std::map<std::string, std::shared_ptr<SessionWindow>>;

  void Resume(brix_item& session);
  void Pause(brix_item& session);
  // Unlinks, unregisters the texture, deletes the client and forgets the session; it is
  // released once the engine has let go of its texture.
  void DiscardSession(Sessions::iterator session);
  // Unlinks, hides and forgets the window.
  void DiscardController(Controllers::iterator controller);
  void RaiseController(SessionWindow& window, const ControlRequest& request);
  void CreateController(const ControlRequest& request);
  void NextScreenshot(std::shared_ptr<std::deque<std::string>> pending, std::function<void()> done);
  void MarkForScreenshot(const std::string& id);
  void Broadcast(const std::string& source, const std::function<void(IUniBrixClient&)>& call);

  SessionHost& _host;
  SessionWindowMaker _makeWindow;
  Controllers _controllers;
  Sessions _sessions;
  std::vector<std::string> _syncIds;
  QObject _timers;  // the screenshot waits end with the registry
};
