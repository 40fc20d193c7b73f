#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <vector>

class NetworkReply;
class QSocketNotifier;
typedef void CURLM;
typedef void CURL;

// The one reader of the answers a thread receives: libcurl's multi interface driven by this
// thread's event loop, with a notifier for each socket it watches and one timer. Each request
// (NetworkReply) reads only what it has room for, its head within a bound of bytes, and once it
// ends, failed or aborted, its connection is closed, so that a peer that floods or fails costs
// only its own request: the others, to the same host or another, go on in their usual time.
// At most kPerHost connections are open to one host at once; a request past them waits its turn
// inside the reader. Lives on one thread, with the replies made over it.
class AnswerReader : public QObject {
  Q_OBJECT

 public:
  static constexpr long kPerHost = 6;

  explicit AnswerReader(QObject* parent = nullptr);
  // Replies still running end as cancelled first.
  ~AnswerReader() override;
  AnswerReader(const AnswerReader&) = delete;
  AnswerReader& operator=(const AnswerReader&) = delete;

  // Ends every reply still running, as cancelled.
  void abortAll();
  int running() const { return int(_replies.size()); }

  // The reader of the GUI thread (made there on first use), for the pictures and the downloads
  // whose bytes are taken there. Lives with the process.
  static AnswerReader& gui();

 private:
  friend class NetworkReply;

  struct Watch {
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
  };

  void start(NetworkReply* reply, CURL* easy);
  void stop(NetworkReply* reply, CURL* easy);
  // Lets a reply held back take bytes again, from the event loop.
  void resume(NetworkReply* reply);
  // A reply has something to tell: it is told once the reader's work of this turn is done.
  void note(NetworkReply* reply);

  static int onSocket(CURL* easy, int socket, int what, void* self, void* socketData);
  static int onTimer(CURLM* multi, long milliseconds, void* self);
  void watch(int socket, int what);
  void unwatch(int socket);
  void act(int socket, int events);
  void collect();
  void tellNoted();

  CURLM* _multi = nullptr;
  QTimer _timer{this};  // a child: it moves with the reader to its thread
  std::unordered_map<int, Watch> _watches;
  std::vector<NetworkReply*> _replies;  // running
  std::vector<QPointer<NetworkReply>> _noted;
  std::vector<QPointer<NetworkReply>> _resuming;
  bool _acting = false;
};
