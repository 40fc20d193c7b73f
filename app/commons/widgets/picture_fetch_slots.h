#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <compare>
#include <functional>
#include <map>
#include <set>

#include "commons/network/reader/answer_reader.h"
#include "commons/utils/claim.h"
#include "commons/utils/coalesced_call.h"

// The fetches of pictures under way, a few at a time from each origin (scheme, host and port):
// as many as the answer reader opens connections to one host, so that a request never waits
// inside it, where its time-outs and its fetch's deadline would run before a byte of it is sent.
// A fetch that finds every slot of its origin taken waits in line, pictures on screen before the
// others, each kind in the order asked: an origin that is slow holds up only its own pictures.
// Each origin keeps its own line, in that order: asking, giving up a place and handing out a slot
// cost the logarithm of the fetches waiting, never a walk of them, so that thousands of pictures
// waiting for a slow or failing origin cost nothing to the others, nor much to each other.
// One thread (the one it lives on): slots are handed out there, from the event loop.
class PictureFetchSlots : public QObject {
  Q_OBJECT

 public:
  // A slot held, or a place in line for one; when it goes, the slot passes to the next in line
  // for its origin, or the place in line is given up.
  using Slot = Claim<PictureFetchSlots>;
  using Granted = std::function<void()>;

  explicit PictureFetchSlots(int perOrigin, QObject* parent = nullptr);

  // Asks for a slot of the origin of `address`: `granted` runs, from the event loop (never within
  // this call), once the returned claim holds one.
  Slot ask(const QUrl& address, bool onScreen, Granted granted);

  // Fetches holding a slot of the origin of `address`, and fetches waiting for one, of any.
  int holding(const QUrl& address) const;
  int waiting() const { return _waiting; }

  // The origin of `address`: its scheme, host and port (the scheme's own when it names none).
  static QString originOf(const QUrl& address);

  // The slots of the network pictures (UI thread): as many an origin as the reader opens
  // connections to one host.
  static PictureFetchSlots& shared();
  static constexpr int sharedPerOrigin = int(AnswerReader::kPerHost);

 private:
  friend Slot;

  // A place in an origin's line: on screen first, then in the order asked.
  struct Place {
    bool offScreen = false;
    quint64 id = 0;
    auto operator<=>(const Place&) const = default;
  };
  struct Origin {
    int holding = 0;
    std::set<Place> line;  // waiting for one of its slots
  };
  using Origins = std::map<QString, Origin>;
  struct Entry {
    Origins::iterator origin;
    Place place;
    bool holding = false;
    Granted granted;
  };

  // Whether the first in line of `origin` may take a slot now.
  bool hasTurn(const Origin& origin) const;
  // Around a change of an origin: leave takes its first in line out of the turns, settle puts
  // the new one in (or drops an origin with nothing held and nobody waiting).
  void leave(Origins::iterator origin);
  void settle(Origins::iterator origin);
  void end(quint64 id);
  void wake();

  int _perOrigin;
  std::map<quint64, Entry> _entries;
  Origins _origins;
  // The first in line of each origin with a slot free, in the order they take one: only those are
  // visited, whatever waits at origins whose slots are all taken.
  std::map<Place, Origins::iterator> _turns;
  int _waiting = 0;
  quint64 _lastId = 0;
  CoalescedCall _wake;  // wake(), once a turn
};
