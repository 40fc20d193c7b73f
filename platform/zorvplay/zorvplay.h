#pragma once

// The streaming-player SDK: runtime and log, player, data source, listener and display.
#include "video_display_win_base.h"
#include "zorv_data_source.h"
#include "zorv_data_source_listener.h"
#include "zorv_player.h"
#include "zorv_runtime.h"
