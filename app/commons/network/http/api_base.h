#pragma once

#include <QString>

// The service's address from "config.ini" (`apiBase`) before any request goes to it. The login
// sends the password in the query, so plain http is allowed only to this machine (127.0.0.0/8,
// ::1, "localhost"); https may go anywhere. An empty address (unset) passes.
namespace api_base {

bool allowed(const QString& apiBase);

// Throws std::runtime_error naming the address when it is not allowed.
void require(const QString& apiBase);

}  // namespace api_base
