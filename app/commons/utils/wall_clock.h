#pragma once

#include <QDateTime>
#include <functional>

// The local date and time as screens count with it (payment countdowns, the once-a-day
// promotion pop-ups). Tests put in a source of their own.
namespace wall_clock {

QDateTime now();

// Replaces the source of now(); an empty function goes back to the system clock.
void setSource(std::function<QDateTime()> source);

}  // namespace wall_clock
