/*
 * Forwards the window operations to the engine's frame and hooks the flush of pending work into
 * its closing.
 */
#include "shell/app_window.h"

#include "engine/plugins/window_frame.h"

FrameAppWindow::FrameAppWindow(engine::WindowFrame* frame) : _frame(frame) {
  // The constructor accepts a null frame, but the other methods dereference it unchecked, so they
  // need a real one.
  if (_frame != nullptr) _frame->whenClosing(&flushBeforeExit);
}

void FrameAppWindow::show() { _frame->show(); }

void FrameAppWindow::hide() { _frame->hide(); }

void FrameAppWindow::close() { _frame->close(); }

void FrameAppWindow::minimize() { _frame->minimize(); }

void FrameAppWindow::maximize() { _frame->maximize(); }

void FrameAppWindow::restore() { _frame->restore(); }

bool FrameAppWindow::isMaximized() const { return _frame->isMaximized(); }

void FrameAppWindow::startDragging() { _frame->startDragging(); }
