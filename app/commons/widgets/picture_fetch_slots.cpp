#include "commons/widgets/picture_fetch_slots.h"

#include <algorithm>
#include <utility>

PictureFetchSlots::PictureFetchSlots(int perOrigin, QObject* parent)
    : QObject(parent), _perOrigin(std::max(perOrigin, 1)), _wake(this, [this] { wake(); }) {}

QString PictureFetchSlots::originOf(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  const int port = address.port(scheme == QLatin1String("https") ? 443 : 80);
  return scheme + QLatin1String("://") + address.host().toLower() + QLatin1Char(':') +
         QString::number(port);
}

PictureFetchSlots::Slot PictureFetchSlots::ask(const QUrl& address, bool onScreen,
                                               Granted granted) {
  const quint64 id = ++_lastId;
  _entries.emplace(id, Entry{.origin = originOf(address),
                             .onScreen = onScreen,
                             .holding = false,
                             .granted = std::move(granted)});
  // On screen: after the others on screen, before the rest.
  const auto behind =
      onScreen ? std::find_if(_line.begin(), _line.end(),
                              [this](quint64 other) { return !_entries.at(other).onScreen; })
               : _line.end();
  _line.insert(behind, id);
  _wake.post();
  return Slot(this, id);
}

int PictureFetchSlots::holding(const QUrl& address) const {
  const auto found = _holding.find(originOf(address));
  return found == _holding.end() ? 0 : found->second;
}

void PictureFetchSlots::end(quint64 id) {
  const auto found = _entries.find(id);
  if (found == _entries.end()) return;
  if (found->second.holding) {
    const auto held = _holding.find(found->second.origin);
    if (--held->second == 0) _holding.erase(held);
    // The next in line for that origin may take it.
    _wake.post();
  } else {
    std::erase(_line, id);
  }
  _entries.erase(found);
}

void PictureFetchSlots::wake() {
  // Each in line whose origin has a slot free takes it: one origin's full slots hold up no other.
  for (auto next = _line.begin(); next != _line.end();) {
    Entry& entry = _entries.at(*next);
    int& held = _holding[entry.origin];
    if (held >= _perOrigin) {
      ++next;
      continue;
    }
    ++held;
    entry.holding = true;
    next = _line.erase(next);
    // Run from the queued call, after the line is settled for this entry; a grant that ends or
    // asks for slots changes the line, so the walk starts over.
    if (Granted granted = std::exchange(entry.granted, {})) {
      granted();
      next = _line.begin();
    }
  }
}

PictureFetchSlots& PictureFetchSlots::shared() {
  static auto* const instance = new PictureFetchSlots(sharedPerOrigin);
  return *instance;
}
