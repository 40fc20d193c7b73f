/*
 * Names a status; a value other than completed reads as an error.
 */
#include "commons/network/model/api_response.h"

QString statusName(Status status) {
  return status == Status::completed ? QStringLiteral("Status.completed")
                                     : QStringLiteral("Status.error");
}
