#pragma once

#include <memory>
#include <string>

namespace ui_framework {

// A named framework thread with an identifier and a Qt event loop. It registers itself with
// ThreadManager for as long as its loop runs, so tasks posted to its identifier run on it:
//   registered -> Init() -> event loop -> Cleanup() -> unregistered.
// Subclasses override Init and Cleanup for their own start and end work; one that overrides
// Cleanup calls Stop in its own destructor, so Cleanup never runs on a half-destroyed object.
class FrameworkThread {
 public:
  FrameworkThread(std::string name, int id);
  virtual ~FrameworkThread();
  FrameworkThread(const FrameworkThread&) = delete;
  FrameworkThread& operator=(const FrameworkThread&) = delete;

  const std::string& name() const { return _name; }
  int id() const { return _id; }

  // Runs this framework thread on the calling thread, which must be the GUI thread of an
  // existing QCoreApplication: the application's event loop runs until it quits. Returns the
  // loop's exit code, or -1 when the identifier is taken.
  int RunOnCurrentThreadWithLoop();

  // Starts a new thread with its own event loop and returns once Init has run on it (false when
  // it is running already or the identifier is taken).
  bool Start();
  // Ends the loop of a thread started with Start, after the tasks already posted to it, and
  // waits until Cleanup has run. Posts made afterwards are dropped. Not from the thread itself.
  void Stop();
  bool IsRunning() const;

 protected:
  virtual void Init() {}
  virtual void Cleanup() {}

 private:
  class Worker;
  friend class Worker;

  std::string _name;
  int _id;
  std::unique_ptr<Worker> _worker;
};

}  // namespace ui_framework
