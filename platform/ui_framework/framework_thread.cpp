#include "ui_framework/framework_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <future>

#include "ui_framework/thread_manager.h"

namespace ui_framework {

class FrameworkThread::Worker : public QThread {
 public:
  explicit Worker(FrameworkThread& owner) : _owner(owner) {
    setObjectName(QString::fromStdString(owner._name));
  }

  std::future<bool> started() { return _started.get_future(); }

 protected:
  void run() override {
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
  _worker->wait();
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
  _worker->wait();
  _worker.reset();
}

bool FrameworkThread::IsRunning() const { return _worker && _worker->isRunning(); }

}  // namespace ui_framework
