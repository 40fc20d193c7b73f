/*
 * Answers a query in stages: connecting checks the namespace and probes the machine, running the
 * query checks its text and builds the object, and the enumerator then hands that object over. The
 * object is complete before the enumerator exists, so Next and Get only return stored values and
 * stored failure codes.
 */
#include "wbem.h"

#include <algorithm>

#include "wbem_classes.h"
#include "wql_query.h"

namespace sysinfo {

void WbemClassObject::Put(std::string name, Variant value) {
  _properties.push_back(Property{std::move(name), std::move(value), kOk});
}

void WbemClassObject::PutFailure(std::string name, HResult code) {
  _properties.push_back(Property{std::move(name), Variant{}, code});
}

HResult WbemClassObject::Get(std::string_view name, Variant& value) const {
  for (const auto& property : _properties) {
    if (!SameName(property.name, name)) continue;
    // On failure the caller's `value` keeps whatever it held before.
    if (property.failure != kOk) return property.failure;
    value = property.value;
    return kOk;
  }
  return kNotFound;
}

void WbemClassObject::KeepOnly(const std::vector<std::string>& selected) {
  for (auto& property : _properties) {
    const bool wanted = std::any_of(selected.begin(), selected.end(), [&](const std::string& s) {
      return SameName(s, property.name);
    });
    if (wanted) continue;
    property.value = Variant::Null();
    // Without this, an unselected property whose file could not be read would still report its
    // error instead of Null.
    property.failure = kOk;
  }
}

HResult EnumWbemClassObject::Next(std::optional<WbemClassObject>& object) {
  object = std::move(_next);
  // A moved-from optional still counts as holding a value, so without the reset a second call
  // would answer kOk again.
  _next.reset();
  return object ? kOk : kFalse;
}

HResult WbemServices::SetProxyBlanket() { return kOk; }

HResult WbemServices::ExecQuery(std::string_view language, std::string_view query,
                                std::optional<EnumWbemClassObject>& enumerator) const {
  enumerator.reset();
  if (!SameName(language, "WQL")) return kInvalidQueryType;
  const auto parsed = ParseWqlQuery(query);
  if (!parsed) return kInvalidQuery;
  const WbemClass* wbemClass = FindWbemClass(parsed->className);
  if (wbemClass == nullptr) return kInvalidClass;
  for (const auto& name : parsed->properties) {
    const bool known = std::any_of(wbemClass->properties.begin(), wbemClass->properties.end(),
                                   [&](std::string_view p) { return SameName(p, name); });
    if (!known) return kInvalidQuery;
  }
  // A class without an object is still a successful query: the enumerator is created empty and its
  // first Next answers kFalse.
  auto object = wbemClass->firstObject(_machine);
  if (object && !parsed->allProperties) object->KeepOnly(parsed->properties);
  enumerator.emplace(std::move(object));
  return kOk;
}

HResult WbemLocator::Create(const Machine& machine, std::optional<WbemLocator>& locator) {
  locator.emplace(WbemLocator(machine));
  return kOk;
}

HResult WbemLocator::ConnectServer(std::string_view nameSpace,
                                   std::optional<WbemServices>& services) const {
  services.reset();
  if (!SameName(nameSpace, "ROOT\\CIMV2")) return kInvalidNamespace;
  const HResult probed = _machine.probe();
  if (Failed(probed)) return probed;
  services.emplace(_machine);
  return kOk;
}

}  // namespace sysinfo
