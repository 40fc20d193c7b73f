#pragma once

#include <QThread>
#include <functional>

class QNetworkAccessManager;

// A thread of its own for Qt Network: replies are received, read and (for short answers)
// decoded there, so that a long answer costs the GUI thread nothing while it arrives. Work is
// handed to the thread by a queued call; its results go back the same way (see HttpTransport).
//
// Every exchange started with run() is counted until it ends. Closing aborts what is still under
// way and lets each exchange finish (as cancelled) before the manager and the thread end, so
// that every waiter is answered.
class NetworkThread {
 public:
  NetworkThread();
  ~NetworkThread();  // closes: aborts what is under way, waits for the thread to end
  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  // An exchange: runs on the network thread and calls `done` (there, once) when it has ended.
  using Exchange = std::function<void(QNetworkAccessManager& manager, std::function<void()> done)>;

  // Queues `exchange` on the network thread. After closing has begun it is dropped unstarted.
  void run(Exchange exchange);

 private:
  class Home;  // the thread's own object: the manager, the count, the closing

  QThread _thread;
  Home* _home;  // lives on _thread; deleted there when the last exchange has ended
};
