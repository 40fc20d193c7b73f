// What a pod sends to the vendor stand-ins, as a peer on the network sends it. The input is
// the pod's whole side of one connection: a real vendor client connects to a loopback listener
// here, which reads the client's hello, answers with the input and closes its side. Whatever
// the bytes, the client ends its link, reports only well-typed values to its sink and is
// deleted cleanly. The same bytes are then read line by line as the link reads them and the
// pod they describe is drawn as the stand-ins draw its screen.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brix_client_dll.h"
#include "line_buffer.h"
#include "phone_screen.h"
#include "podsim_wire.h"

namespace {

// A bound on each wait of one connection (below the fuzzer's own time limit); a client that
// has not connected, read or closed by then is a hang.
constexpr int kHangMillis = 50000;

class CheckingSink final : public IBrixClientSink {
 public:
  void onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) override {
    if (pixels == nullptr || width <= 0 || height <= 0) std::abort();
    // Every byte of the frame is readable.
    volatile std::uint8_t last = pixels[static_cast<std::size_t>(width) * height * 4 - 1];
    (void)last;
  }
  void onClipboardText(const char* text) override {
    if (text == nullptr) std::abort();
    volatile std::size_t length = std::strlen(text);
    (void)length;
  }
  void onEvent(const std::int32_t* event) override {
    if (event == nullptr) std::abort();
  }
  void onRotation(std::int32_t) override {}
  void onReserved() override { std::abort(); }
};

// The pod's end: a listener on a free loopback port, made once.
int listener(std::uint16_t& port) {
  static int fd = -1;
  static std::uint16_t bound = 0;
  if (fd < 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    bound = ntohs(address.sin_port);
  }
  port = bound;
  return fd;
}

// The fuzzer's own timer signals interrupt waits here too; they go on to the same deadline.
bool waitFor(int fd, short events) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMillis);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, left.count() < 0 ? 0 : static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    return ready == 1;
  }
}

// Reads the client's hello line, so closing later loses none of the pod's bytes.
void readHello(int peer) {
  std::string hello;
  char buffer[4096];
  while (hello.find('\n') == std::string::npos) {
    if (!waitFor(peer, POLLIN)) std::abort();
    ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    hello.append(buffer, static_cast<std::size_t>(n));
  }
}

void servePeer(int peer, const std::uint8_t* data, std::size_t size) {
  readHello(peer);
  std::size_t sent = 0;
  while (sent < size) {
    if (!waitFor(peer, POLLOUT)) std::abort();
    ssize_t n = ::send(peer, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the client has closed its end
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(peer, SHUT_WR);
  // The client closes its end once its link has ended, after every command was handled.
  char buffer[4096];
  while (true) {
    if (!waitFor(peer, POLLIN)) std::abort();
    ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
}

void overTheNetwork(const std::uint8_t* data, std::size_t size) {
  std::uint16_t port = 0;
  const int listening = listener(port);
  CheckingSink sink;
  IBrixClient* client = create_IBrixClient();
  if (client == nullptr) std::abort();
  client->setSink(&sink);
  const std::string address = "http://127.0.0.1:" + std::to_string(port);
  client->connect("fuzz-token", address.c_str(), "fuzz-pod", 36, 64, 100000, 60, 0);
  if (!waitFor(listening, POLLIN)) std::abort();
  const int peer = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) std::abort();
  servePeer(peer, data, size);
  ::close(peer);
  std::int32_t mode = 0;
  client->getDisplayMode(&mode);
  delete_IBrixClient(client);
}

void lineByLine(const std::uint8_t* data, std::size_t size) {
  podsim::LineBuffer lines(podsim::kMaxLineBytes);
  if (!lines.append(reinterpret_cast<const char*>(data), size)) return;
  podsim::PhoneScreenModel screen;
  bool first = true;
  while (auto line = lines.next()) {
    auto message = podsim::decodeLine(*line);
    if (!message) {
      first = false;
      continue;
    }
    if (first) {
      if (auto pod = podsim::welcomePod(*message)) screen.setPod(pod->id, pod->name);
      podsim::stringMember(*message, "reason");
      first = false;
      continue;
    }
    if (auto rotation = podsim::int32Member(*message, "value")) screen.setRotation(*rotation);
    podsim::int32Member(*message, "kind");
    podsim::int32Member(*message, "code");
    if (auto picture = podsim::stringMember(*message, "picture")) podsim::base64Decode(*picture);
  }
  std::vector<std::uint8_t> frame;
  int width = 24;
  int height = 40;
  podsim::renderPhoneFrame(screen, frame, width, height);
  if (frame.size() != static_cast<std::size_t>(width) * height * 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  overTheNetwork(data, size);
  lineByLine(data, size);
  return 0;
}
