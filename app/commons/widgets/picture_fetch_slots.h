#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <map>

#include "commons/utils/claim.h"
#include "commons/utils/coalesced_call.h"

// The fetches of pictures under way, a few at a time from each origin (scheme, host and port):
// as many as the network manager opens connections to one origin, so that a request never waits
// inside it, where its time-outs and its fetch's deadline would run before a byte of it is sent.
// A fetch that finds every slot of its origin taken waits in line, pictures on screen before the
// others, each kind in the order asked: an origin that is slow holds up only its own pictures.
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
  int waiting() const { return int(_line.size()); }

  // The slots of the network pictures (UI thread): six an origin, as many connections as the
  // network manager opens to one.
  static PictureFetchSlots& shared();
  static constexpr int sharedPerOrigin = 6;

 private:
  friend Slot;

  struct Entry {
    QString origin;
    bool onScreen = false;
    bool holding = false;
    Granted granted;
  };

  static QString originOf(const QUrl& address);
  void end(quint64 id);
  void wake();

  int _perOrigin;
  std::map<quint64, Entry> _entries;
  std::map<QString, int> _holding;  // slots held, by origin
  std::deque<quint64> _line;        // waiting: on screen first, then in the order asked
  quint64 _lastId = 0;
  CoalescedCall _wake;  // wake(), once a turn
};
