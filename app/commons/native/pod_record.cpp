/*
 * Converts a record into the map sent to the runner, with Qt texts turned into UTF-8 strings.
 */
#include "commons/native/pod_record.h"

namespace {

engine::EncodableValue text(const QString& value) { return value.toStdString(); }

}  // namespace

engine::EncodableValue PodRecord::toEncodable() const {
  engine::EncodableMap map{
      {"id", text(id)},     {"podId", text(podId)}, {"subSupplierCode", text(subSupplierCode)},
      {"code", text(code)}, {"name", text(name)},   {"controllable", controllable},
  };
  // Being set is what counts, not the content: a port of "" is still sent as an empty text, while
  // an unset one leaves no key.
  if (connectUrl) map.emplace("connectUrl", text(*connectUrl));
  if (connectPort) map.emplace("connectPort", text(*connectPort));
  if (connectToken) map.emplace("connectToken", text(*connectToken));
  if (state) map.emplace("state", engine::EncodableInteger(*state));
  if (owner) map.emplace("owner", *owner);
  if (textureId) map.emplace("textureId", engine::EncodableInteger(*textureId));
  return map;
}
