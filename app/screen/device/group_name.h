#pragma once

#include <QString>
#include <optional>

// A group's name as the device screens show it: everything from its first "*" on left out (the
// part after it is for the service's own use); no name shows as empty.
inline QString displayedGroupName(const std::optional<QString>& name) {
  const QString text = name.value_or(QString());
  const auto star = text.indexOf(QLatin1Char('*'));
  return star < 0 ? text : text.left(star);
}
