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

bool PictureFetchSlots::hasTurn(const Origin& origin) const {
  return origin.holding < _perOrigin && !origin.line.empty();
}

void PictureFetchSlots::leave(Origins::iterator origin) {
  if (hasTurn(origin->second)) _turns.erase(*origin->second.line.begin());
}

void PictureFetchSlots::settle(Origins::iterator origin) {
  if (hasTurn(origin->second)) {
    _turns.emplace(*origin->second.line.begin(), origin);
  } else if (origin->second.holding == 0 && origin->second.line.empty()) {
    _origins.erase(origin);
  }
}

PictureFetchSlots::Slot PictureFetchSlots::ask(const QUrl& address, bool onScreen,
                                               Granted granted) {
  const quint64 id = ++_lastId;
  const auto origin = _origins.try_emplace(originOf(address)).first;
  const Place place{.offScreen = !onScreen, .id = id};
  leave(origin);
  origin->second.line.insert(place);
  ++_waiting;
  _entries.emplace(
      id, Entry{.origin = origin, .place = place, .holding = false, .granted = std::move(granted)});
  settle(origin);
  if (!_turns.empty()) _wake.post();
  return Slot(this, id);
}

int PictureFetchSlots::holding(const QUrl& address) const {
  const auto found = _origins.find(originOf(address));
  return found == _origins.end() ? 0 : found->second.holding;
}

void PictureFetchSlots::end(quint64 id) {
  const auto found = _entries.find(id);
  if (found == _entries.end()) return;
  const auto origin = found->second.origin;
  leave(origin);
  if (found->second.holding) {
    // The next in line for that origin may take it.
    --origin->second.holding;
  } else {
    origin->second.line.erase(found->second.place);
    --_waiting;
  }
  _entries.erase(found);
  settle(origin);
  if (!_turns.empty()) _wake.post();
}

void PictureFetchSlots::wake() {
  // The first in line of each origin with a slot free takes it, in the order of the line: one
  // origin's full slots hold up no other. A grant that ends or asks for slots changes the turns,
  // which are taken afresh after each.
  while (!_turns.empty()) {
    const auto next = _turns.begin();
    const Place place = next->first;
    const auto origin = next->second;
    _turns.erase(next);
    origin->second.line.erase(origin->second.line.begin());
    ++origin->second.holding;
    --_waiting;
    settle(origin);
    Entry& entry = _entries.at(place.id);
    entry.holding = true;
    // Run from the queued call, after the line is settled for this entry.
    if (Granted granted = std::exchange(entry.granted, {})) granted();
  }
}

PictureFetchSlots& PictureFetchSlots::shared() {
  static auto* const instance = new PictureFetchSlots(sharedPerOrigin);
  return *instance;
}
