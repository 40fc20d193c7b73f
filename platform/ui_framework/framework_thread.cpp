#include "ui_framework/framework_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <future>

#include "thread_handoff/carried.h"
#include "ui_framework/thread_manager.h"

namespace ui_framework {

namespace {

// Waits until `thread` has ended. Qt orders the thread's end before wait() returns, out of the
// sanitiser's sight: the thread releases its own address as it ends (Worker::run).
void Join(QThread& thread) {
  thread.wait();
  thread_handoff::Acquire(&thread);
}

}  // namespace

class FrameworkThread::Worker : public QThread {
 public:
  explicit Worker(FrameworkThread& owner) : _owner(owner) {
    setObjectName(QString::fromStdString(owner._name));
  }

  std::future<bool> started() { return _started.get_future(); }

 protected:
  void run() override {
    struct Ended {
      const QThread* thread;
      ~Ended() { thread_handoff::Release(thread); }
    } ended{this};
    if (!ThreadManager::RegisterThread(_owner._id)) {
      _started.set_value(false);
      return;
    }
    _owner.Init();
    _started.set_value(true);
    exec();
    _owner.Cleanup();
    ThreadManager::UnregisterThread();
  }

 private:
  FrameworkThread& _owner;
  std::promise<bool> _started;
};

FrameworkThread::FrameworkThread(std::string name, int id) : _name(std::move(name)), _id(id) {}

FrameworkThread::~FrameworkThread() { Stop(); }

int FrameworkThread::RunOnCurrentThreadWithLoop() {
  if (!ThreadManager::RegisterThread(_id)) return -1;
  QThread::currentThread()->setObjectName(QString::fromStdString(_name));
  Init();
  const int code = QCoreApplication::exec();
  Cleanup();
  ThreadManager::UnregisterThread();
  return code;
}

bool FrameworkThread::Start() {
  if (IsRunning()) return false;
  _worker = std::make_unique<Worker>(*this);
  auto started = _worker->started();
  _worker->start();
  if (started.get()) return true;
  Join(*_worker);
  _worker.reset();
  return false;
}

void FrameworkThread::Stop() {
  if (!_worker) return;
  // Queued behind the tasks posted so far, so they still run; quitting directly could also
  // be lost if the loop had not started yet.
  if (!ThreadManager::PostTask(_id, [worker = _worker.get()] { worker->quit(); })) {
    _worker->quit();
  }
  Join(*_worker);
  _worker.reset();
}

bool FrameworkThread::IsRunning() const { return _worker && _worker->isRunning(); }

}  // namespace ui_framework
