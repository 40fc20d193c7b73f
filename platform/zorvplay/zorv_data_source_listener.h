#pragma once

#include <cstdint>

#include "zorv_export.h"

// Error codes of the listener's reconnecting and disconnected notifications.
enum ZorvError {
  ZORV_ERR_LINK_LOST = 1001,      // the stream's link broke; the SDK reconnects
  ZORV_ERR_UNREACHABLE = 1002,    // the pod cannot be reached
  ZORV_ERR_LOGIN_REFUSED = 1003,  // wrong token or unknown pod
};

// Notifications of a data source, called on the SDK's threads. Every operation has an empty
// default; the order of the operations is part of the SDK's binary interface.
class ZORV_API ZorvDataSourceListener {
 public:
  virtual ~ZorvDataSourceListener();                                     // 0
  virtual void onReconnecting(int attempt, int errorCode);               // 1
  virtual void onReconnected();                                          // 2
  virtual void onConnected(std::uint32_t sourceId);                      // 3
  virtual void onDisconnected(int errorCode, const char* message);       // 4
  virtual void onFirstFrameRendered();                                   // 5
  virtual void onScreenRotation(int rotation);                           // 6
  virtual void onVideoSizeChanged(int width, int height);                // 7
  virtual void onVideoLevelChanged(int level);                           // 8
  virtual void onBitrateReport(int kbps);                                // 9
  virtual void onFrameRateReport(int fps);                               // 10
  virtual void onNetworkDelay(int milliseconds);                         // 11
  virtual void onPacketLoss(float ratio);                                // 12
  virtual void onCastModeChanged(int mode);                              // 13
  virtual void onInputStringResult(int result);                          // 14
  virtual void onPictureSent(int result);                                // 15
  virtual void onAudioStateChanged(bool playing);                        // 16
  virtual void onAppForeground(const char* packageName);                 // 17
  virtual void onNotification(const char* json);                         // 18
  virtual void onPodStatus(int status);                                  // 19
  virtual void onKickedOut(int reason);                                  // 20
  virtual void onIdleTimeout(int seconds);                               // 21
  virtual void onClipboardData(const char* json);                        // 22: {"content": text}
  virtual void onScreenshotData(const std::uint8_t* bytes, int length);  // 23
  virtual void onStatistics(const char* json);                           // 24
  virtual void onError(int errorCode, const char* message);              // 25
};
