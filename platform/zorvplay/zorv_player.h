#pragma once

#include <memory>

#include "video_display_win_base.h"
#include "zorv_data_source.h"
#include "zorv_export.h"

// Plays a data source's stream into a display. Releasing a started player ends its stream
// safely; stop() is not required first.
class ZORV_API ZorvPlayer {
 public:
  ZorvPlayer();
  ~ZorvPlayer();
  ZorvPlayer(const ZorvPlayer&) = delete;
  ZorvPlayer& operator=(const ZorvPlayer&) = delete;

  void enableHWaccel();
  // Replaces the data source; a running one is stopped first.
  void setDataSource(std::shared_ptr<ZorvDataSource> source);
  // The display is borrowed; it must outlive the playing.
  void setDisplay(VideoDisplayWinBase* display);
  std::shared_ptr<ZorvDataSource> getDataSource();
  // Connects with the source's login parameters and plays; 0, or -1 without source or display.
  int start();
  // Stops the source's stream; every SDK thread of it has ended when this returns.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> _state;
};
