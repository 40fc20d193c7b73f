/*
 * Shuts spdlog down, after which its default logger is gone.
 */
#include "app/shutdown_services.h"

#include <spdlog/spdlog.h>

void ShutdownUiAndServices() { spdlog::shutdown(); }
