#include "commons/network/http/network_thread.h"

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QPointer>
#include <cstdlib>
#include <memory>
#include <set>

#include "commons/network/reader/answer_reader.h"
#include "thread_handoff/queued_call.h"

// The reader and the exchanges in flight, all touched on the network thread only.
namespace {
void closeEveryThread();
void closeAtExit();
void closeAgainAtExit(std::once_flag& moment);
std::once_flag firstExchangeStarted;
std::once_flag firstExchangeEnded;
}  // namespace

class NetworkThread::Home : public QObject {
  // OpenSSL keeps state per thread (its random generators, its error queue) and frees it when
  // the thread ends, but the thread's end is not waited for: QThread::wait() returns before it,
  // and a process may be gone by then. The state is let go here instead, on the network thread,
  // after the reader and its connections: declared first, this goes last.
  struct TlsThreadState {
    ~TlsThreadState() { OPENSSL_thread_stop(); }
  } _tlsThreadState;

 public:
  void start(Exchange exchange) {
    if (_closing) return;  // dropping the exchange answers its waiter (see HttpTransport)
    ++_inFlight;
    QPointer<Home> self(this);
    exchange(_reader, [self] {
      if (self) self->ended();
    });
    closeAgainAtExit(firstExchangeStarted);
  }

  // Aborts what is under way, and tells the exchanges that wait for something else; the thread
  // ends once every exchange has ended.
  void close() {
    _closing = true;
    _reader.abortAll();
    delete _open;
    if (_inFlight == 0) finish();
  }

  // Goes (its `destroyed` told) as the closing starts; null after.
  QPointer<QObject> open() const { return _open; }

 private:
  void ended() {
    closeAgainAtExit(firstExchangeEnded);
    --_inFlight;
    if (_closing && _inFlight == 0) finish();
  }

  // The reader goes with this object: the thread runs its deferred deletions as it ends.
  void finish() {
    if (_finished) return;
    _finished = true;
    deleteLater();
    thread()->quit();
  }

  AnswerReader _reader{this};
  QPointer<QObject> _open = new QObject(this);
  int _inFlight = 0;
  bool _closing = false;
  bool _finished = false;
};

namespace {

// The network threads alive now, closed together when the application object goes.
// Both outlive static destruction: a transport may still end after it.
std::mutex& livingMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::set<NetworkThread*>& living() {
  static auto* threads = new std::set<NetworkThread*>;
  return *threads;
}
bool closingRegistered = false;  // guarded by livingMutex()

// Holds the list's lock while closing, so that no thread is destroyed meanwhile (run() never
// waits for this lock while it holds a thread's own).
void closeEveryThread() {
  std::lock_guard lock(livingMutex());
  closingRegistered = false;  // Qt forgets a routine once it has run
  for (NetworkThread* thread : living()) thread->close();
}

// A process may end without destroying its application object (exit() with a window still up,
// a test's lifelong application). The threads then close before the libraries' static state
// goes: the reader's library and the TLS library it starts (whose own end at exit is registered
// as it starts, with the first reader) are torn down after this handler runs, not before.
void closeAtExit() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(closeEveryThread); });
}

// What an exchange reaches may also be made lazily, on the network thread, during the first
// exchange (the TLS library's contexts and tables as the first connection is set up), and such
// statics are destroyed at exit before every handler registered earlier, while the thread
// could still be working with them. So the close is registered again once the first exchange
// has started and once one has ended: the last registration runs first and closes the threads
// while all of that still exists. Closing twice is harmless.
void closeAgainAtExit(std::once_flag& moment) {
  std::call_once(moment, [] { std::atexit(closeEveryThread); });
}

}  // namespace

NetworkThread::NetworkThread() {
  _thread.setObjectName(QStringLiteral("Network"));
  std::lock_guard lock(livingMutex());
  living().insert(this);
}

NetworkThread::~NetworkThread() {
  {
    std::lock_guard lock(livingMutex());
    living().erase(this);
  }
  close();
}

void NetworkThread::close() {
  std::lock_guard lock(_mutex);
  if (!_home) return;
  thread_handoff::PostQueued(_home, [home = _home] { home->close(); });
  _thread.wait();
  _home = nullptr;  // deleted on the thread as it ended
}

void NetworkThread::whenClosing(AnswerReader& reader, const QObject* context,
                                std::function<void()> closing) {
  const QPointer<QObject> open = static_cast<Home*>(reader.parent())->open();
  if (!open) {
    closing();
    return;
  }
  QObject::connect(open, &QObject::destroyed, context,
                   [closing = std::move(closing)] { closing(); });
}

void NetworkThread::run(Exchange exchange) {
  {
    std::lock_guard lock(_mutex);
    if (!_home) {
      _home = new Home;
      _home->moveToThread(&_thread);
      _thread.start();
      closeAtExit();  // after the reader's libraries have started, before the exchange can
    }
    thread_handoff::PostQueued(_home, [home = _home, exchange = std::move(exchange)]() mutable {
      home->start(std::move(exchange));
    });
  }
  std::lock_guard lock(livingMutex());
  if (!closingRegistered) {
    qAddPostRoutine(closeEveryThread);
    closingRegistered = true;
  }
}
