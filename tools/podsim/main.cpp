// podsim: a loopback simulator of cloud phones ("pods") for the vendor client libraries.
//
//   podsim [--port N] [--pods FILE] [--pod ID:TOKEN[:NAME]]... [--journal FILE] [--port-file FILE]
//   podsim ctl --port N clipboard|clipboard-raw|rotate|event|drop|restart|add-pod POD ...
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ctl_command.h"
#include "journal.h"
#include "pod_directory.h"
#include "pod_server.h"
#include "wakeup.h"

namespace {

// A signal handler gets no context argument, so it reaches the Wakeup of serveMain through this
// pointer; null means there is nothing to stop.
podsim::Wakeup* stopSignal = nullptr;

void onStopSignal(int) {
  if (stopSignal) stopSignal->signal();
}

// Leaves port untouched on failure. stoul throws on text without a number or out of its range, and
// used exposes trailing characters: "80x" uses 2 of 3. Zero passes, since the server takes it as
// "pick a free port"; ctlMain rejects it itself.
bool parsePort(const std::string& text, std::uint16_t& port) {
  try {
    std::size_t used = 0;
    unsigned long value = std::stoul(text, &used);
    if (used != text.size() || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Gives the exit status 1, so that callers can print the problem and leave in one statement.
int usage(const std::string& problem) {
  std::cerr << "podsim: " << problem << "\n"
            << "usage: podsim [--port N] [--pods FILE] [--pod ID:TOKEN[:NAME]]... "
               "[--journal FILE] [--port-file FILE]\n"
               "       podsim ctl --port N "
               "clipboard|clipboard-raw|rotate|event|drop|restart|add-pod POD ...\n";
  return 1;
}

int ctlMain(const std::vector<std::string>& args) {
  std::uint16_t port = 0;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      // The index has moved on to the value by the time the message is built, so the message names
      // the bad value and not the option.
      if (!parsePort(args[++i], port) || port == 0) return usage("bad port " + args[i]);
    } else {
      words.push_back(args[i]);
    }
  }
  if (port == 0) return usage("ctl needs --port");
  std::string error;
  auto request = podsim::ctlRequest(words, error);
  if (!request) return usage(error);
  std::string message;
  // The status goes out unchanged for scripts to test; the message goes to standard output only on
  // success.
  int status = podsim::runCtl(port, *request, message);
  (status == 0 ? std::cout : std::cerr) << message << "\n";
  return status;
}

bool writePortFile(const std::filesystem::path& file, std::uint16_t port) {
  // Written aside and renamed, so a reader never sees a half-written number.
  std::filesystem::path temporary = file;
  // The temporary file lies beside the target, so the rename stays within one directory:
  // "port.txt" is first written as "port.txt.tmp".
  temporary += ".tmp";
  {
    // The enclosing block destroys the stream, and so flushes and closes the file, before the
    // rename makes it visible.
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

int serveMain(const std::vector<std::string>& args) {
  std::uint16_t port = 0;
  std::filesystem::path journalFile = "podsim-journal.jsonl";
  std::filesystem::path portFile;
  podsim::PodDirectory pods;
  std::string error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Options are read in pairs, so this test comes before the name is looked at: an unknown
    // option in last place is reported as lacking a value.
    if (i + 1 >= args.size()) return usage(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--port") {
      if (!parsePort(value, port)) return usage("bad port " + value);
    } else if (option == "--journal") {
      journalFile = value;
    } else if (option == "--port-file") {
      portFile = value;
    } else if (option == "--pod") {
      if (!pods.addFromArgument(value, error)) return usage(error);
    } else if (option == "--pods") {
      std::ifstream in(value);
      std::stringstream text;
      text << in.rdbuf();
      // A file that cannot be opened fails here. An empty one leaves the input stream good, and
      // fromJson then rejects the empty text.
      if (!in) return usage("cannot read " + value);
      auto loaded = podsim::PodDirectory::fromJson(text.str(), error);
      if (!loaded) return usage(value + ": " + error);
      if (pods.size() > 0) return usage("give the pods either in one file or with --pod");
      pods = std::move(*loaded);
    } else {
      return usage("unknown option " + option);
    }
  }
  if (pods.size() == 0) return usage("no pods given");

  podsim::Journal journal;
  if (!journal.open(journalFile)) return usage("cannot open the journal " + journalFile.string());
  // Taken now because the directory is moved into the server on the next line.
  std::size_t podCount = pods.size();
  podsim::PodServer server(std::move(pods), journal);
  std::uint16_t bound = server.listen(port);
  if (bound == 0) {
    std::cerr << "podsim: cannot listen on 127.0.0.1:" << port << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  podsim::Wakeup stop;
  // Set before the handlers are installed, so the first signal already finds the Wakeup.
  stopSignal = &stop;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  // The socket sends pass MSG_NOSIGNAL themselves; this also covers standard output piped to a
  // reader that has gone.
  std::signal(SIGPIPE, SIG_IGN);
  std::cout << "podsim: listening on 127.0.0.1:" << bound << " with " << podCount << " pod(s)"
            << std::endl;
  // Written only after listen succeeded, so whoever reads the number can connect at once: the
  // kernel queues connections until run accepts them.
  if (!portFile.empty() && !writePortFile(portFile, bound)) {
    std::cerr << "podsim: cannot write " << portFile << "\n";
    return 1;
  }
  // Blocks until a signal wakes it, and returns with the connection threads joined.
  server.run(stop);
  stopSignal = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "ctl") {
    return ctlMain(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return serveMain(args);
}
