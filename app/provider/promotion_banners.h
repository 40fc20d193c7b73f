#pragma once

#include "provider/scheduled_task.h"

// One promotion shown above the phone tiles: its picture and where a tap leads, as the
// promotion task (ScheduledTaskNotifier) keeps it.
using PromotionBanner = ActivityInfo;
