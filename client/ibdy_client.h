#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "brix_external_sink.h"
#include "zorvplay.h"

namespace lumo_client {

// One cloud phone on the streaming player: owns the phone's player, is its data source's
// listener and its display, and turns the SDK's callbacks into calls of the sink. Operations
// are called on the owner's thread; the callbacks arrive on the SDK's threads. Every
// operation that needs the player does nothing before the first connect.
class IBdyClient : public ZorvDataSourceListener, public VideoDisplayWinBase {
 public:
  IBdyClient() = default;
  ~IBdyClient() override;

  // A new player and data source for the phone; a previous player is stopped first, so two
  // streams never feed one sink. port is read as its leading digits.
  void connect(const char* token, const char* url, const char* port, const char* podId, int width,
               int height, int bitrate, int fps);
  // Ends the player's stream; no callback is running or follows when it returns.
  void stopPlayer();
  // The player's data source; null before the first connect.
  std::shared_ptr<ZorvDataSource> dataSource() const;
  bool hasPlayer() const { return _player != nullptr; }

  // Borrowed; null stops every sink call (callbacks already running may still finish).
  void setSink(BrixExternalSink* sink) { _sink.store(sink); }

  // One-point touch scaled from the canvas to the decoded video; an up is sent at (-1, -1).
  // A canvas without width or height sends nothing.
  void sendTouch(std::uint8_t action, std::int32_t x, std::int32_t y, std::uint16_t canvasWidth,
                 std::uint16_t canvasHeight);
  void sendStreamLevel(int width, int height, int bitrate, int fps);
  // Quality level 0-4; others do nothing.
  void setQuality(int level);

  // Listener notifications (SDK threads).
  void onReconnecting(int attempt, int errorCode) override;
  void onConnected(std::uint32_t sourceId) override;
  void onDisconnected(int errorCode, const char* message) override;
  // Listener and display both declare it; this one override serves both.
  void onScreenRotation(int rotation) override;
  void onClipboardData(const char* json) override;
  // Display hook (render thread): hands the converted frame to the sink under the
  // frame-buffer lock.
  void onFrameReady() override;

 private:
  void sendEvent(std::int32_t kind, std::int32_t code);

  std::shared_ptr<ZorvPlayer> _player;  // owner's thread only
  std::atomic<BrixExternalSink*> _sink{nullptr};
};

}  // namespace lumo_client
