/*
 * Ties the misc thread's life to the main thread's: Init starts it, and Cleanup stops it before
 * deleting it, if it was made at all.
 */
#include "sessions/ui_threads.h"

#include "ui_framework/thread_manager.h"

MiscThread::MiscThread() : FrameworkThread("Global Misc Thread", ui_framework::kThreadGlobalMisc) {}

MainThread::MainThread() : FrameworkThread("MainThread", ui_framework::kThreadUI) {}

MainThread::~MainThread() { _misc_thread.reset(); }

void MainThread::Init() {
  _misc_thread = std::make_unique<MiscThread>();
  _misc_thread->Start();
}

void MainThread::Cleanup() {
  if (_misc_thread) _misc_thread->Stop();
  _misc_thread.reset();
}
