#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"
#include "result_codes.h"
#include "variant.h"

namespace sysinfo {

// A WMI-like query service over Linux facts: a locator connects to the namespace ROOT\CIMV2,
// the services run WQL queries of the form "SELECT a, b FROM Class", and an enumerator hands
// out the class's object. Which facts answer which class, and when a step fails, is set out in
// wbem_classes.cpp.

// One object of a class: its properties, each a typed value or a failure with a code.
class WbemClassObject {
 public:
  void Put(std::string name, Variant value);
  // Reading this property fails with `code`.
  void PutFailure(std::string name, HResult code);

  // kOk with the value; the property's failure code; kNotFound for a name the object lacks.
  // Names compare without regard to case.
  HResult Get(std::string_view name, Variant& value) const;

  // Every property not named in `selected` reads as Null, as unselected properties do.
  void KeepOnly(const std::vector<std::string>& selected);

 private:
  struct Property {
    std::string name;
    Variant value;
    HResult failure = kOk;
  };
  std::vector<Property> _properties;
};

// The answer of one query: at most one object (the first), handed out once.
class EnumWbemClassObject {
 public:
  explicit EnumWbemClassObject(std::optional<WbemClassObject> first) : _next(std::move(first)) {}
  // kOk with the next object, or kFalse when there is none.
  HResult Next(std::optional<WbemClassObject>& object);

 private:
  std::optional<WbemClassObject> _next;
};

class WbemServices {
 public:
  explicit WbemServices(Machine machine) : _machine(std::move(machine)) {}

  // Sets the call security of the connection. Nothing to set on Linux: always kOk.
  HResult SetProxyBlanket();

  // Runs a query. kInvalidQueryType for a language other than "WQL", kInvalidQuery for a text
  // that is not "SELECT ... FROM Class" or that names a property the class lacks,
  // kInvalidClass for a class this service does not answer.
  HResult ExecQuery(std::string_view language, std::string_view query,
                    std::optional<EnumWbemClassObject>& enumerator) const;

 private:
  Machine _machine;
};

class WbemLocator {
 public:
  // Creates the locator of the service. There is no in-process server to fail to load on
  // Linux: always kOk.
  static HResult Create(const Machine& machine, std::optional<WbemLocator>& locator);

  // Connects to a namespace: kInvalidNamespace for anything but ROOT\CIMV2, and the code of
  // the failure when the machine's root folder cannot be opened (see CodeFromErrno).
  HResult ConnectServer(std::string_view nameSpace, std::optional<WbemServices>& services) const;

 private:
  explicit WbemLocator(Machine machine) : _machine(std::move(machine)) {}
  Machine _machine;
};

}  // namespace sysinfo
