/*
 * Pairs a data source with a display and starts or stops the stream between them. One mutex guards
 * the settings; calls into the source or display are made on copies, after it is released.
 */
#include "zorv_player.h"

#include <mutex>

#include "zorv_stream_engine.h"

struct ZorvPlayer::State {
  std::mutex mutex;
  std::shared_ptr<ZorvDataSource> source;
  VideoDisplayWinBase* display = nullptr;
  bool hardwareAcceleration = false;
};

ZorvPlayer::ZorvPlayer() : _state(std::make_unique<State>()) {}

ZorvPlayer::~ZorvPlayer() { stop(); }

void ZorvPlayer::enableHWaccel() {
  std::lock_guard lock(_state->mutex);
  _state->hardwareAcceleration = true;
}

void ZorvPlayer::setDataSource(std::shared_ptr<ZorvDataSource> source) {
  std::shared_ptr<ZorvDataSource> previous;
  {
    std::lock_guard lock(_state->mutex);
    // The old source is swapped out under the lock but stopped after it, so a callback that calls
    // getDataSource() during the join cannot deadlock. Setting the same source again stops it too.
    previous = std::exchange(_state->source, std::move(source));
  }
  if (previous) previous->stop();
}

void ZorvPlayer::setDisplay(VideoDisplayWinBase* display) {
  std::lock_guard lock(_state->mutex);
  _state->display = display;
}

std::shared_ptr<ZorvDataSource> ZorvPlayer::getDataSource() {
  std::lock_guard lock(_state->mutex);
  return _state->source;
}

int ZorvPlayer::start() {
  std::shared_ptr<ZorvDataSource> source;
  VideoDisplayWinBase* display;
  bool hardwareAcceleration;
  {
    std::lock_guard lock(_state->mutex);
    // This copy keeps the source alive even if setDataSource() replaces it before the engine
    // starts.
    source = _state->source;
    display = _state->display;
    hardwareAcceleration = _state->hardwareAcceleration;
  }
  if (!source || !display) return -1;
  display->setLogId(source->id());
  source->_engine->start(display, hardwareAcceleration);
  return 0;
}

void ZorvPlayer::stop() {
  if (auto source = getDataSource()) source->stop();
}
