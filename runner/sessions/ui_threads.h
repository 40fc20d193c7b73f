#pragma once

#include <memory>

#include "ui_framework/framework_thread.h"

// "Global Misc Thread", framework thread 1: tasks posted to it run there one after another in
// posting order while it runs; posts while it does not run are dropped.
class MiscThread : public ui_framework::FrameworkThread {
 public:
  MiscThread();
};

// "MainThread", framework thread 0: run on the process's main thread with the GUI event loop
// (RunOnCurrentThreadWithLoop). Its start starts "Global Misc Thread" beside it; when its loop
// has ended, it stops that thread (after the tasks already posted to it) and deletes it.
class MainThread : public ui_framework::FrameworkThread {
 public:
  MainThread();
  ~MainThread() override;

 protected:
  void Init() override;
  void Cleanup() override;

 private:
  std::unique_ptr<MiscThread> _misc_thread;
};
