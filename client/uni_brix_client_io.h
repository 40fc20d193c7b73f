#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brix_client_dll.h"
#include "i_uni_brix_client.h"
#include "ibdy_client.h"

namespace lumo_client {

// The client behind IUniBrixClient: every operation goes to the stack that the supplier code
// chose at creation, the vendor client of brix_client_dll or the streaming adapter. An
// operation whose stack object is missing does nothing.
class UniBrixClientIO final : public IUniBrixClient {
 public:
  explicit UniBrixClientIO(std::string supplierCode);
  // Vendor stack: frees the vendor client. Streaming stack: stops the player (its callbacks
  // have ended then), clears the sink and destroys the adapter.
  ~UniBrixClientIO();
  UniBrixClientIO(const UniBrixClientIO&) = delete;
  UniBrixClientIO& operator=(const UniBrixClientIO&) = delete;

  const std::string& supplierCode() const { return _supplierCode; }

  void connect(const char* token, const char* url, const char* port, const char* podId,
               std::int32_t width, std::int32_t height, std::int32_t bitrate, std::int32_t fps,
               std::int32_t flag) override;
  void disconnect() override;
  void setSink(BrixExternalSink* sink) override;
  void sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                      std::uint16_t canvasWidth, std::uint16_t canvasHeight) override;
  void sendKeyEvent(std::int32_t action, std::int32_t keyCode, std::int32_t meta) override;
  void sendInputString(const char* text, bool flag) override;
  void copyToRemote(const char* text, std::int32_t length) override;
  void sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override;
  void sendPicture(const std::uint8_t* bytes, std::int32_t length) override;
  void sendStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                       std::int32_t fps) override;
  void setControlMode(bool on) override;
  void setStreaming(bool on) override;
  void setAuxOptionA(std::int32_t value) override;
  void setAuxOptionB(std::int32_t value) override;
  void getDisplayMode(std::int32_t* mode) override;
  void pressVolumeUp() override;
  void pressVolumeDown() override;
  void pressBack() override;
  void pressHome() override;
  void pressAppSwitch() override;
  void setQuality(std::int32_t level) override;
  void sendVirtualKey(std::int32_t virtualKey) override;
  void injectPicture() override;

 private:
  bool vendorStack() const;
  // The vendor client when this is a vendor-stack client that has one.
  IBrixClient* vendor() const;
  // The streaming data source when this is a streaming-stack client with a player.
  std::shared_ptr<ZorvDataSource> streamingSource() const;
  // Vendor: key down then up with meta 0. Streaming: one press (action 3).
  void pressKey(std::int32_t androidCode, std::int32_t linuxCode);

  IBrixClient* _vendorClient = nullptr;
  std::unique_ptr<IBdyClient> _adapter;
  const std::string _supplierCode;
};

}  // namespace lumo_client
