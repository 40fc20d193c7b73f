#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "commons/native/pod_record.h"
#include "engine/codec/encodable_value.h"
#include "engine/messaging/app_method_channel.h"

// The application's end of the manager channel "com.channel.manager.varno/methods": it drives
// the runner's cloud-phone sessions (previews, control windows, sync and landscape modes,
// screenshots, the user switch) and takes the runner's events (connection changes, control
// window visibility, the video level, shake and drop requests).
//
// Each call returns the pending reply; no caller needs its value. An error answer of the runner
// (a missing or mistyped argument) and "not implemented" reach the caller as the channel's
// exceptions.
class WindowsManagerChannel {
 public:
  // The one instance. The first call creates it on the installed messenger and installs the
  // handler of the runner's events; events that arrive before that find no handler.
  static WindowsManagerChannel& initialize();

  WindowsManagerChannel(const WindowsManagerChannel&) = delete;
  WindowsManagerChannel& operator=(const WindowsManagerChannel&) = delete;

  // "ClearPreviewers", no argument: every session, texture, client and control window goes.
  QCoro::Task<engine::EncodableValue> clearPreviewers() const;
  // "StartPreview" with the list of pod records.
  QCoro::Task<engine::EncodableValue> startPreview(const std::vector<PodRecord>& records) const;
  // "EndPreview" {"ids", "reconnect"}.
  QCoro::Task<engine::EncodableValue> endPreview(const QStringList& ids,
                                                 bool reconnect = false) const;
  // "UpdateSyncInfo" {"ids"}: the runner's sync group, in this order.
  QCoro::Task<engine::EncodableValue> updateSyncInfo(const QStringList& ids) const;
  // "SwitchUser" with the account's mobile (or the empty text) itself.
  QCoro::Task<engine::EncodableValue> switchUser(const QString& mobile) const;
  // "SetInitCanvasSize" {"width", "height"}.
  QCoro::Task<engine::EncodableValue> setInitCanvasSize(std::int64_t width,
                                                        std::int64_t height) const;
  // "StartControl" with the pod record (with "owner").
  QCoro::Task<engine::EncodableValue> startControl(const PodRecord& record) const;
  // "UpdatePodInfo" with the pod record: the phone's running session takes the record's name,
  // code and rights and keeps its connection; a phone without a session gets none.
  QCoro::Task<engine::EncodableValue> updatePodInfo(const PodRecord& record) const;
  // "SetLandscapeMode" {"landscape"}.
  QCoro::Task<engine::EncodableValue> setLandscapeMode(bool landscape) const;
  // "BatchScreenshot" {"ids"}.
  QCoro::Task<engine::EncodableValue> batchScreenshot(const QStringList& ids) const;
  // "SetSyncMode" {"sync"}.
  QCoro::Task<engine::EncodableValue> setSyncMode(bool sync) const;
  // "RestartPhone" {"ids"}: the listed phones' control windows close.
  QCoro::Task<engine::EncodableValue> restartPhone(const QStringList& ids) const;

 private:
  WindowsManagerChannel();

  // Starts the work of one event without waiting for it and answers 0 at once.
  static QCoro::Task<engine::EncodableValue> handleCall(engine::MethodCall call);

  // "ConnectionChanged": the device's connection entry takes the new state (and, with state 2,
  // the new texture id); an unchanged state changes nothing.
  static QCoro::Task<void> _onConnectionChanged(engine::EncodableValue arguments);
  // "OnControllerVisible": the device's control window opened or closed.
  static QCoro::Task<void> _onControllerVisible(engine::EncodableValue arguments);
  // "SetVideoLevel": the setting "videoLevel".
  static QCoro::Task<void> _onVideoLevelChanged(engine::EncodableValue arguments);

  QCoro::Task<engine::EncodableValue> invoke(const char* method,
                                             engine::EncodableValue arguments = {}) const;

  engine::AppMethodChannel _methodChannel;
};
