#pragma once

// The requests of the API modules, by path under the configured API base ("/api/...").

#include <QCoroTask>
#include <QString>

#include "commons/network/model/json_reader.h"

namespace api_call {

// GET with an optional query map.
QCoro::Task<Json> get(const QString& path, Json query = nullptr);
// POST with a JSON body (a map or a list) and no query.
QCoro::Task<Json> postBody(const QString& path, Json body);
// POST with a query map and no body.
QCoro::Task<Json> postQuery(const QString& path, Json query);

}  // namespace api_call
