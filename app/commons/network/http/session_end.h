#pragma once

#include <QCoroTask>

#include "commons/network/model/json_reader.h"

// Runs the forced logout and opens the ban or offline notice when an answer's envelope says the
// server ended the session: "data" a map and "code" the integer 113 or 401.
QCoro::Task<void> handleSessionEnd(Json body);
