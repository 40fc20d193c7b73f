#include "commons/network/http/session_end.h"

QCoro::Task<void> handleSessionEnd(Json body) { co_return; }
