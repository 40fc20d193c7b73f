#pragma once

#include <QThread>
#include <functional>
#include <mutex>

class AnswerReader;
class QObject;

// A thread of its own for the answers of the service's calls: they are received, read by the
// thread's answer reader and (short ones) decoded there, so that a long answer costs the GUI
// thread nothing while it arrives. Work is handed to the thread by a queued call; its results go
// back the same way (see HttpTransport).
//
// Every exchange started with run() is counted until it ends. Closing aborts what is still under
// way and lets each exchange finish (as cancelled) before the reader and the thread end, so
// that every waiter is answered.
class NetworkThread {
 public:
  NetworkThread();
  ~NetworkThread();  // closes: aborts what is under way, waits for the thread to end
  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  // An exchange: runs on the network thread and calls `done` (there, once) when it has ended.
  using Exchange = std::function<void(AnswerReader& reader, std::function<void()> done)>;

  // Queues `exchange` on the network thread, starting the thread first when it is not running.
  void run(Exchange exchange);

  // Calls `closing` on the network thread once the thread of `reader` (a reader this class gave
  // an exchange) starts closing, or at once when it has, unless `context` has gone by then: for
  // an exchange that waits for something other than its reply, which the closing aborts.
  static void whenClosing(AnswerReader& reader, const QObject* context,
                          std::function<void()> closing);

  // Aborts what is under way and waits for the thread to end; a later run() starts it again.
  // Every network thread is closed this way when the application object goes, before Qt tears
  // down the event loop a request in flight still runs on.
  void close();

 private:
  class Home;  // the thread's own object: the reader, the count, the closing

  std::mutex _mutex;  // guards _home: run() and close() may come from different threads
  QThread _thread;
  Home* _home = nullptr;  // lives on _thread; deleted there when the last exchange has ended
};
