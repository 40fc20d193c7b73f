#pragma once

// The service's contract as the client's record tables state it, for checking every answer of
// the demo service: each route's envelope and records with their keys, value types, allowed
// codes and enumerations and time forms. An answer that breaks it yields one line per breach.

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace demo_contract {

using Json = nlohmann::ordered_json;

enum class Type {
  any,      // whatever JSON value
  text,     // a string
  integer,  // a JSON integer
  number,   // a JSON integer or real
  time,     // "yyyy-MM-dd HH:mm:ss", a real date and time
  isoTime,  // "yyyy-MM-ddTHH:mm:ss.SSS" and a zone ("Z" or "+hh:mm"), a real date and time
  picture,  // the address of a picture on loopback ("http://127.0.0.1:PORT/...")
  record,   // an object checked against `items`
  list,     // an array whose elements are checked against `items`
};

struct Record;

struct Field {
  Field(std::string key, Type type, bool required = false, std::vector<Json> allowed = {},
        const Record* items = nullptr)
      : key(std::move(key)),
        type(type),
        required(required),
        allowed(std::move(allowed)),
        items(items) {}

  std::string key;
  Type type;
  bool required;              // present and not null
  std::vector<Json> allowed;  // the values it may take (empty: any value of its type)
  const Record* items;        // the record of a record or of a list's elements
};

struct Record {
  Record(std::string name, std::vector<Field> fields, bool exact = true,
         std::vector<std::string> distinctInList = {},
         std::vector<std::pair<std::string, Json>> atMostOneInList = {})
      : name(std::move(name)),
        fields(std::move(fields)),
        exact(exact),
        distinctInList(std::move(distinctInList)),
        atMostOneInList(std::move(atMostOneInList)) {}

  std::string name;
  std::vector<Field> fields;
  // Only the keys listed; otherwise further keys are the server's own.
  bool exact;
  // Keys whose values differ between the elements of one list (the system versions' names).
  std::vector<std::string> distinctInList;
  // Keys of which at most one element of a list has the value (the default group, 0).
  std::vector<std::pair<std::string, Json>> atMostOneInList;
};

// The breaches of an answer of the route ("GET /api/user/info"), empty when it keeps the
// contract. A route the table does not name must answer the plain envelope with no data.
std::vector<std::string> check(const std::string& method, const std::string& route,
                               const Json& answer);

// The addresses of the pictures an answer names (fields of type picture), to be fetched.
std::vector<std::string> pictures(const std::string& method, const std::string& route,
                                  const Json& answer);

// The routes the table names, as "METHOD path".
std::vector<std::string> routesWithRecords();

}  // namespace demo_contract
