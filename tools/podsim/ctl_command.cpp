/*
 * Turns the words of a ctl call into one JSON request and carries it over a single TCP connection
 * to the running simulator. ctlRequest works from a table of argument names, so the number of
 * words, the usage text after POD and the JSON members follow from the same entry. runCtl then
 * sends the line, waits for one answer line and maps it to an exit status. Ranges and names such
 * as a rotation's part are left to the simulator, whose refusal comes back as status 2.
 */
#include "ctl_command.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <map>

#include "line_buffer.h"

namespace podsim {

namespace {

// The whole text must be the number: "12a" stops before its end and "2147483648" overflows, so
// both give nothing, as does an empty text.
std::optional<std::int32_t> parseInt(const std::string& text) {
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Json> ctlRequest(const std::vector<std::string>& words, std::string& error) {
  static const std::map<std::string, std::vector<std::string>> kArguments = {
      {"clipboard", {"text"}},
      {"clipboard-raw", {"payload"}},
      {"rotate", {"value", "part"}},
      {"event", {"kind", "code"}},
      {"drop", {}},
      {"restart", {"ms"}},
      {"add-pod", {"token", "name"}}};
  if (words.size() < 2 || !kArguments.contains(words[0])) {
    error =
        "usage: podsim ctl --port PORT "
        "clipboard|clipboard-raw|rotate|event|drop|restart|add-pod POD ...";
    return std::nullopt;
  }
  const auto& names = kArguments.at(words[0]);
  // A new pod's name may be left out (the pod is then named by its id), and a rotation's part
  // (the phone's screen turns and it reports the rotation).
  const bool lastLeftOut =
      (words[0] == "add-pod" || words[0] == "rotate") && words.size() == names.size() + 1;
  // Counts the command and POD besides the arguments: "rotate p1 90" has 3 words where the full
  // form has 4, and passes through lastLeftOut.
  if (words.size() != names.size() + 2 && !lastLeftOut) {
    error = words[0] + " takes POD";
    for (const auto& name : names) error += " " + name;
    return std::nullopt;
  }
  Json request = {{"type", wire::kCtl}, {"command", words[0]}, {"pod", words[1]}};
  // The second bound ends the loop before an argument that was left out, so its member is absent
  // from the request rather than empty.
  for (std::size_t i = 0; i < names.size() && i + 2 < words.size(); ++i) {
    const std::string& word = words[i + 2];
    if (names[i] == "text" || names[i] == "payload" || names[i] == "token" || names[i] == "name" ||
        names[i] == "part") {
      request[names[i]] = word;
      continue;
    }
    auto number = parseInt(word);
    if (!number) {
      error = names[i] + " must be an integer";
      return std::nullopt;
    }
    request[names[i]] = *number;
  }
  return request;
}

int runCtl(std::uint16_t port, const Json& request, std::string& message) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    message = "podsim is not reachable on port " + std::to_string(port);
    if (fd >= 0) ::close(fd);
    return 1;
  }
  std::string line = encodeLine(request);
  // MSG_NOSIGNAL makes a closed peer a failed send; otherwise SIGPIPE would end the process before
  // it could print a message.
  bool sent =
      ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  LineBuffer lines(64 * 1024);
  std::optional<std::string> answerLine;
  while (sent && !answerLine) {
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A closed connection, the 5 second timeout and a line the buffer rejects all end the wait
    // without an answer, which gives status 1.
    if (n <= 0 || !lines.append(buffer, static_cast<std::size_t>(n))) break;
    answerLine = lines.next();
  }
  ::close(fd);
  auto answer = answerLine ? decodeLine(*answerLine) : std::nullopt;
  if (!answer) {
    message = "podsim gave no answer";
    return 1;
  }
  // An answer with no type compares unequal too, so it counts as a refusal.
  if (stringMember(*answer, "type") != wire::kOk) {
    message = "podsim: " + stringMember(*answer, "message").value_or("refused");
    return 2;
  }
  if (!answer->contains("delivered")) {  // add-pod: the simulator serves the pod from now on
    message = "pod " + stringMember(request, "pod").value_or("") + " served";
    return 0;
  }
  int delivered = int32Member(*answer, "delivered").value_or(0);
  message = "delivered to " + std::to_string(delivered) + " client(s)";
  return delivered > 0 ? 0 : 3;
}

}  // namespace podsim
