#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

class BodyReader;

using HttpHeaders = std::vector<std::pair<QString, QString>>;

// One request as the interceptors and the transport see it.
struct HttpRequest {
  QByteArray method;             // "GET", "POST" or "PUT"
  QString url;                   // the full address without the query
  nlohmann::ordered_json query;  // an object, or null for none
  // A map or a list is sent as its JSON text, a text unchanged, null sends nothing.
  nlohmann::ordered_json body;
  HttpHeaders headers;  // in the order they are sent
  // Reads a long answer's body instead of the JSON parse (see BodyReader); none parses it.
  std::shared_ptr<BodyReader> reader = nullptr;

  // Replaces the header of that name (compared case-insensitively) or appends it.
  void setHeader(const QString& name, const QString& value);
  QString header(const QString& name) const;
};

// A response with a status from 200 to 299, its body decoded from JSON (a body that is not
// JSON arrives as a JSON text of its first bytes, an empty one as null).
struct HttpResponse {
  int status = 0;
  nlohmann::ordered_json data;
};

// The query string of a parameter map: key=value pairs joined by "&", texts encoded as query
// components, a null value as its bare key, a list as its key repeated once per element, a map
// nested as key[subkey]=value.
QByteArray encodeQuery(const nlohmann::ordered_json& query);

// The bytes sent as the body (empty for null).
QByteArray encodeBody(const nlohmann::ordered_json& body);

// What is kept of a body that is not JSON: the service answers in JSON, so such a body is an error
// page or a broken answer, and its start is all that says what it was.
constexpr qsizetype kMaxKeptTextBytes = 4096;

// Decodes a response body: JSON when it parses, else the text of its first kMaxKeptTextBytes
// bytes (never a character cut in two); empty is null.
nlohmann::ordered_json decodeBody(const QByteArray& bytes);
