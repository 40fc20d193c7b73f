/*
 * Routes client operations to one of two back ends. The supplier code picks the back end and is
 * const, so the choice holds for the object's life. vendor() and streamingSource() act as gates
 * that give null on the other stack or when the object is missing, so a method tries one, then the
 * other, and may end up doing nothing. On the streaming stack some calls go to the adapter and
 * others to its data source, which have no effect while there is no source. The named keys and
 * virtual keys all pass through pressKey.
 */
#include "uni_brix_client_io.h"

#include "key_codes.h"
#include "picture_injection.h"
#include "quality_levels.h"
#include "supplier_code.h"

namespace lumo_client {

// Only the chosen back end is created. A null vendor client is tolerated here, since connect tries
// the creation again.
UniBrixClientIO::UniBrixClientIO(std::string supplierCode)
    : _supplierCode(std::move(supplierCode)) {
  if (vendorStack()) {
    _vendorClient = create_IBrixClient();
  } else {
    _adapter = std::make_unique<IBdyClient>();
  }
}

UniBrixClientIO::~UniBrixClientIO() {
  // The vendor client is a raw pointer owned by this object, so it is released through its
  // matching delete function and not by a destructor.
  if (_vendorClient) delete_IBrixClient(_vendorClient);
  if (_adapter) {
    // Stopping joins the player's callbacks, so none can reach the sink once it is cleared.
    _adapter->stopPlayer();
    _adapter->setSink(nullptr);
    _adapter.reset();
  }
}

bool UniBrixClientIO::vendorStack() const { return usesVendorStack(_supplierCode); }

IBrixClient* UniBrixClientIO::vendor() const { return vendorStack() ? _vendorClient : nullptr; }

// Returning a shared_ptr keeps the source alive until the caller's operation on it has finished.
std::shared_ptr<ZorvDataSource> UniBrixClientIO::streamingSource() const {
  return !vendorStack() && _adapter ? _adapter->dataSource() : nullptr;
}

// The vendor client gets url and port joined into one address, while the adapter gets them
// separately and does not receive flag.
void UniBrixClientIO::connect(const char* token, const char* url, const char* port,
                              const char* podId, std::int32_t width, std::int32_t height,
                              std::int32_t bitrate, std::int32_t fps, std::int32_t flag) {
  if (vendorStack()) {
    if (!_vendorClient) _vendorClient = create_IBrixClient();
    if (!_vendorClient) return;
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) of a literal put before a
    // temporary string.
    std::string address = std::string("http://") + (url ? url : "");
    if (port && *port) address.append(":").append(port);
    _vendorClient->connect(token, address.c_str(), podId, width, height, bitrate, fps, flag);
    return;
  }
  if (!_adapter) _adapter = std::make_unique<IBdyClient>();
  _adapter->connect(token, url, port, podId, width, height, bitrate, fps);
}

void UniBrixClientIO::disconnect() {
  if (auto* client = vendor()) {
    client->disconnect();
  } else if (auto source = streamingSource()) {
    // Only the source is stopped. The adapter stays, and a later connect uses it again.
    source->stop();
  }
}

// The sink is handed straight on and not remembered here.
void UniBrixClientIO::setSink(BrixExternalSink* sink) {
  if (auto* client = vendor()) {
    client->setSink(sink);
  } else if (!vendorStack() && _adapter) {
    _adapter->setSink(sink);
  }
}

void UniBrixClientIO::sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                                     std::uint16_t canvasWidth, std::uint16_t canvasHeight) {
  if (auto* client = vendor()) {
    client->sendTouchEvent(action, x, y, canvasWidth, canvasHeight);
  } else if (!vendorStack() && _adapter) {
    _adapter->sendTouch(action, x, y, canvasWidth, canvasHeight);
  }
}

void UniBrixClientIO::sendKeyEvent(std::int32_t action, std::int32_t keyCode, std::int32_t meta) {
  if (auto* client = vendor()) {
    client->sendKeyEvent(action, keyCode, meta);
  } else if (auto source = streamingSource()) {
    // action and meta are not used on this stack: each call sends one press (action 3) with
    // keyCode passed on untranslated.
    source->sendKeyEvent(3, keyCode);
  }
}

void UniBrixClientIO::sendInputString(const char* text, bool flag) {
  if (auto* client = vendor()) {
    client->sendInputString(text, flag);
  } else if (auto source = streamingSource()) {
    source->sendInputString(text, 1);
  }
}

void UniBrixClientIO::copyToRemote(const char* text, std::int32_t length) {
  if (auto* client = vendor()) {
    // The vendor path has no separate clipboard call here and sends the text as input with the
    // flag set. length is not passed on, so text must be null-terminated.
    client->sendInputString(text, true);
  } else if (auto source = streamingSource()) {
    source->copyToRemote(text, length);
  }
}

// Vendor stack only, like the two auxiliary options below; on the streaming stack the call is
// ignored.
void UniBrixClientIO::sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t d) {
  if (auto* client = vendor()) client->sendAuxiliary(a, b, c, d);
}

void UniBrixClientIO::sendPicture(const std::uint8_t* bytes, std::int32_t length) {
  if (auto* client = vendor()) {
    client->sendPicture(bytes, length);
  } else if (auto source = streamingSource()) {
    source->sendPicture(bytes, length);
  }
}

void UniBrixClientIO::sendStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                                      std::int32_t fps) {
  if (auto* client = vendor()) {
    client->setStreamLevel(width, height, bitrate, fps);
  } else if (!vendorStack() && _adapter) {
    _adapter->sendStreamLevel(width, height, bitrate, fps);
  }
}

void UniBrixClientIO::setControlMode(bool on) {
  if (auto* client = vendor()) {
    client->setControlMode(on);
  } else if (auto source = streamingSource()) {
    // setControlMode and setStreaming share screenCast on this stack. Control mode sends 3 for on
    // and 1 for off, streaming sends 1 for on and 0 for off, so leaving control mode sends the
    // same value as turning streaming on.
    source->screenCast(on ? 3 : 1);
  }
}

void UniBrixClientIO::setStreaming(bool on) {
  if (auto* client = vendor()) {
    client->setStreaming(on);
  } else if (auto source = streamingSource()) {
    source->screenCast(on ? 1 : 0);
  }
}

void UniBrixClientIO::setAuxOptionA(std::int32_t value) {
  if (auto* client = vendor()) client->setAuxOptionA(value);
}

void UniBrixClientIO::setAuxOptionB(std::int32_t value) {
  if (auto* client = vendor()) client->setAuxOptionB(value);
}

// *mode is left untouched when there is no vendor client, or for a streaming code other than
// "baiduyun", so callers should set a default first.
void UniBrixClientIO::getDisplayMode(std::int32_t* mode) {
  if (!mode) return;
  if (vendorStack()) {
    if (_vendorClient) _vendorClient->getDisplayMode(mode);
  } else if (_supplierCode == kBaiduyun) {
    *mode = 2;
  }
}

// The stacks number keys differently, so callers supply both codes and the one for the other stack
// is ignored.
void UniBrixClientIO::pressKey(std::int32_t androidCode, std::int32_t linuxCode) {
  if (auto* client = vendor()) {
    client->sendKeyEvent(0, androidCode, 0);
    client->sendKeyEvent(1, androidCode, 0);
  } else if (auto source = streamingSource()) {
    source->sendKeyEvent(3, linuxCode);
  }
}

void UniBrixClientIO::pressVolumeUp() {
  pressKey(kVolumeUpKey.androidCode, kVolumeUpKey.linuxCode);
}

void UniBrixClientIO::pressVolumeDown() {
  pressKey(kVolumeDownKey.androidCode, kVolumeDownKey.linuxCode);
}

void UniBrixClientIO::pressBack() { pressKey(kBackKey.androidCode, kBackKey.linuxCode); }

void UniBrixClientIO::pressHome() { pressKey(kHomeKey.androidCode, kHomeKey.linuxCode); }

void UniBrixClientIO::pressAppSwitch() {
  pressKey(kAppSwitchKey.androidCode, kAppSwitchKey.linuxCode);
}

void UniBrixClientIO::setQuality(std::int32_t level) {
  if (auto* client = vendor()) {
    // A level outside the table sends nothing. Level 1, for example, becomes setStreamLevel(720,
    // 1280, 2048000, 25). The adapter below receives the level number itself.
    if (auto quality = vendorQuality(level)) {
      client->setStreamLevel(quality->width, quality->height, quality->bitrate, quality->fps);
    }
  } else if (!vendorStack() && _adapter) {
    _adapter->setQuality(level);
  }
}

void UniBrixClientIO::sendVirtualKey(std::int32_t virtualKey) {
  pressKey(androidKeyCode(virtualKey), linuxKeyCode(virtualKey));
}

// The exact code decides the pipeline, not the stack: "huaweiyun" belongs to the vendor stack, yet
// it takes the JPEG pipeline with a null adapter.
void UniBrixClientIO::injectPicture() {
  if (_supplierCode == kLumoyun) {
    injectNv12Picture(vendor());
  } else {
    injectJpegPicture(vendorStack() ? nullptr : _adapter.get());
  }
}

}  // namespace lumo_client
