#pragma once

// liblumo_client_dll.so as a program built against it sees it: copies of its two interfaces
// in their slot order, its C entry points and the host's picture chooser. Nothing of the
// library's own headers is included, so a slot out of place in the library shows as a call
// arriving at the wrong operation. The names are the library's, which keeps each type one
// type across the library boundary.
#include <cstddef>
#include <cstdint>

class IBrixClientSink {
 public:
  virtual void onVideoFrame(const std::uint8_t* pixels, std::int32_t width,
                            std::int32_t height) = 0;   // 0
  virtual void onClipboardText(const char* text) = 0;   // 1
  virtual void onEvent(const std::int32_t* event) = 0;  // 2
  virtual void onRotation(std::int32_t rotation) = 0;   // 3
  virtual void onReserved() = 0;                        // 4

 protected:
  ~IBrixClientSink() = default;
};
using BrixExternalSink = IBrixClientSink;

class IUniBrixClient {
 public:
  virtual void connect(const char* token, const char* url, const char* port, const char* podId,
                       std::int32_t width, std::int32_t height, std::int32_t bitrate,
                       std::int32_t fps, std::int32_t flag) = 0;  // 0
  virtual void disconnect() = 0;                                  // 1
  virtual void setSink(BrixExternalSink* sink) = 0;               // 2
  virtual void sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                              std::uint16_t canvasWidth, std::uint16_t canvasHeight) = 0;  // 3
  virtual void sendKeyEvent(std::int32_t action, std::int32_t keyCode,
                            std::int32_t meta) = 0;                      // 4
  virtual void sendInputString(const char* text, bool flag) = 0;         // 5
  virtual void copyToRemote(const char* text, std::int32_t length) = 0;  // 6
  virtual void sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c,
                             std::int32_t d) = 0;                                // 7
  virtual void sendPicture(const std::uint8_t* bytes, std::int32_t length) = 0;  // 8
  virtual void sendStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                               std::int32_t fps) = 0;        // 9
  virtual void setControlMode(bool on) = 0;                  // 10
  virtual void setStreaming(bool on) = 0;                    // 11
  virtual void setAuxOptionA(std::int32_t value) = 0;        // 12
  virtual void setAuxOptionB(std::int32_t value) = 0;        // 13
  virtual void getDisplayMode(std::int32_t* mode) = 0;       // 14
  virtual void pressVolumeUp() = 0;                          // 15
  virtual void pressVolumeDown() = 0;                        // 16
  virtual void pressBack() = 0;                              // 17
  virtual void pressHome() = 0;                              // 18
  virtual void pressAppSwitch() = 0;                         // 19
  virtual void setQuality(std::int32_t level) = 0;           // 20
  virtual void sendVirtualKey(std::int32_t virtualKey) = 0;  // 21
  virtual void injectPicture() = 0;                          // 22

 protected:
  ~IUniBrixClient() = default;
};

extern "C" {
IUniBrixClient* create_IUniBrixClient(const char* supplierCode);
int delete_IUniBrixClient(IUniBrixClient* client);
void initialize_UniLog(const char* supplierCode);
void destroy_UniLog(const char* supplierCode);

struct LumoPictureFilter {
  const char* name;
  const char* pattern;
};
struct LumoPictureFileRequest {
  const char* title;
  const LumoPictureFilter* filters;
  int filterCount;
  int selectedFilter;
};
// Defined by the test program, as a host program would.
__attribute__((visibility("default"))) int lumo_choose_picture_file(
    const LumoPictureFileRequest* request, char* path, std::size_t capacity, int* errorCode);
}
