#include "commons/network/reader/answer_reader.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <utility>

#include "commons/network/reader/network_reply.h"

namespace {

void initialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

AnswerReader::AnswerReader(QObject* parent) : QObject(parent) {
  initialiseLibrary();
  _multi = curl_multi_init();
  curl_multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &AnswerReader::onSocket);
  curl_multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &AnswerReader::onTimer);
  curl_multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
  curl_multi_setopt(_multi, CURLMOPT_MAX_HOST_CONNECTIONS, kPerHost);
  _timer.setSingleShot(true);
  connect(&_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

AnswerReader::~AnswerReader() {
  abortAll();
  for (auto& [socket, watch] : _watches) {
    delete watch.readable;
    delete watch.writable;
  }
  _watches.clear();
  curl_multi_cleanup(_multi);
}

AnswerReader& AnswerReader::gui() {
  static auto* const reader = [] {
    auto* made = new AnswerReader();
    if (QCoreApplication::instance()) made->moveToThread(QCoreApplication::instance()->thread());
    return made;
  }();
  return *reader;
}

void AnswerReader::abortAll() {
  // Each abort takes its reply off the list.
  while (!_replies.empty()) _replies.back()->abort();
}

void AnswerReader::start(NetworkReply* reply, CURL* easy) {
  _replies.push_back(reply);
  curl_multi_add_handle(_multi, easy);
}

void AnswerReader::stop(NetworkReply* reply, CURL* easy) {
  std::erase(_replies, reply);
  // A transfer that has not ended closes its connection: nothing more is read from it.
  curl_multi_remove_handle(_multi, easy);
}

void AnswerReader::note(NetworkReply* reply) { _noted.emplace_back(reply); }

void AnswerReader::resume(NetworkReply* reply) {
  _resuming.emplace_back(reply);
  if (_resuming.size() > 1) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        for (const QPointer<NetworkReply>& held : std::exchange(_resuming, {})) {
          if (!held || held->_finished || !held->_paused) continue;
          held->_paused = false;
          // May hand over the bytes held back at once (onBody): they are told below.
          curl_easy_pause(held->_easy, CURLPAUSE_CONT);
          held->restartIdle();
        }
        collect();
        tellNoted();
      },
      Qt::QueuedConnection);
}

int AnswerReader::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto* reader = static_cast<AnswerReader*>(self);
  if (what == CURL_POLL_REMOVE) {
    reader->unwatch(socket);
  } else {
    reader->watch(socket, what);
  }
  return 0;
}

int AnswerReader::onTimer(CURLM*, long milliseconds, void* self) {
  auto* reader = static_cast<AnswerReader*>(self);
  if (milliseconds < 0) {
    reader->_timer.stop();
  } else {
    // Never acted on within the reader's own call: a zero time runs on the next turn.
    reader->_timer.start(int(std::min<long>(milliseconds, 24L * 3600 * 1000)));
  }
  return 0;
}

void AnswerReader::watch(int socket, int what) {
  Watch& watch = _watches[socket];
  const auto notifier = [this, socket](QSocketNotifier::Type type, int events) {
    auto* made = new QSocketNotifier(socket, type, this);
    connect(made, &QSocketNotifier::activated, this,
            [this, socket, events] { act(socket, events); });
    return made;
  };
  const bool readable = (what & CURL_POLL_IN) != 0;
  const bool writable = (what & CURL_POLL_OUT) != 0;
  if (readable && !watch.readable)
    watch.readable = notifier(QSocketNotifier::Read, CURL_CSELECT_IN);
  if (writable && !watch.writable) {
    watch.writable = notifier(QSocketNotifier::Write, CURL_CSELECT_OUT);
  }
  if (watch.readable) watch.readable->setEnabled(readable);
  if (watch.writable) watch.writable->setEnabled(writable);
}

void AnswerReader::unwatch(int socket) {
  const auto found = _watches.find(socket);
  if (found == _watches.end()) return;
  // The notifier may be the one whose signal is being handled: it goes once that is over.
  for (QSocketNotifier* notifier : {found->second.readable, found->second.writable}) {
    if (notifier == nullptr) continue;
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  _watches.erase(found);
}

void AnswerReader::act(int socket, int events) {
  int running = 0;
  curl_multi_socket_action(_multi, socket, events, &running);
  collect();
  tellNoted();
}

void AnswerReader::collect() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(_multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message goes with the transfer's removal: read it first.
    CURL* const easy = message->easy_handle;
    const CURLcode result = message->data.result;
    NetworkReply* reply = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &reply);
    if (reply != nullptr) reply->ended(result);
  }
}

void AnswerReader::tellNoted() {
  // Told after the reader's work, so that a slot may read, abort or delete any reply.
  while (!_noted.empty()) {
    for (const QPointer<NetworkReply>& reply : std::exchange(_noted, {})) {
      if (reply) reply->tell();
    }
  }
}
