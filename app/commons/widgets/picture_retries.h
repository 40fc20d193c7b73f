#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "commons/utils/claim.h"

// The addresses of network pictures whose fetch failed on the way (the link, a time-out, the
// server's own trouble), each paused before it is asked for again: a few seconds after its first
// failure, twice as long after each next one up to a bound, forgotten at its first success. All
// the pictures of an address share its pause, so that a host that keeps failing is asked neither
// at every showing or resize of a picture (a banner resized with its window, an avatar set again
// at every change of the user's data) nor once for each picture of it. Once a pause is over, one
// fetch of the address tries it again (its trial) while the others wait for the outcome, and
// those that watch the address (see watch) hear of it, none of the others.
// A final answer (an address not found, a picture refused) is no failure on the way and is not
// kept here. An address keeps its pause for as long as it fails and is asked for, however many
// addresses fail with it (a tree of phones can show a picture for each): only addresses nobody
// has tried for long after their pause are forgotten to keep the count bounded, those quiet the
// longest first. Past a hard bound (a flood of failing addresses), the origin (scheme, host and
// port) of an address that goes keeps a pause of its own, which holds every address of it, those
// gone and those never asked for included: it covers the pauses of the addresses that went, and
// grows with the failures of the origin's addresses as an address's pause grows with its own
// (once for the fetches of one trouble), lasting from the latest of them. So a host whose
// addresses are more than the table keeps is asked for in rounds, one a pause, rather than each
// address that went every few seconds.
// Time is the process's clock (Clock), which only its callers wait on: it holds no timer, and may
// outlive a test's clock. One thread (the one it lives on).
class PictureRetries : public QObject {
  Q_OBJECT

 public:
  // A fetch's hold on the trial of its address: given back untold when it goes before the
  // fetch's outcome was told (the fetch was dropped), so that another fetch may try.
  using Trial = Claim<PictureRetries>;
  // A picture's hold on the news of its address (see watch); it hears nothing once it goes.
  using Watch = Claim<PictureRetries>;
  using Changed = std::function<void()>;

  // Past `capacity` addresses, those that are quiet (no fetch has tried them for `quiet` after
  // their pause ended) are forgotten, the one whose pause ended first first; an address still
  // paused, being tried or just out of its pause is kept. Only past `bound` addresses in all (a
  // flood of addresses failing within a few pauses, which no screen of pictures asks for) do the
  // others go too, the one whose pause ends first first, their pauses kept by their origins (at
  // most `bound` of them, the one whose pause ends first going first).
  explicit PictureRetries(int capacity = sharedCapacity, int bound = sharedBound,
                          QObject* parent = nullptr);

  // Whether a fetch of `address` must not begin now: its pause, or its origin's, is not over, or
  // its trial is under way.
  bool paused(const QString& address) const;
  // Whether a fetch of `address` may begin now (it is not paused). A fetch that begins after a
  // failure of the address, or of its origin, is the address's trial, which `trial` then holds.
  bool begin(const QString& address, Trial& trial);
  // A fetch of `address` that began at `begunAt` (on the process's clock) failed on the way: the
  // address pauses. Fetches that began before the last failure was told failed of the same
  // trouble: they count once.
  void failed(const QString& address, std::chrono::milliseconds begunAt);
  // A fetch of `address` gave its picture: its failures are forgotten. Its origin's pause, if
  // any, stays: it stands for addresses that went, which may still fail.
  void succeeded(const QString& address);

  // While the returned claim is held, `changed` runs (from the event loop, never within a call
  // here) each time the turn of `address` changes otherwise than by a pause running out: a failure
  // paused it (anew), its trial went untold, or it succeeded. Only the watchers of that address
  // run, so a failure costs the pictures of its own address alone.
  [[nodiscard]] Watch watch(const QString& address, Changed changed);
  // The watches of `address` held.
  int watchers(const QString& address) const;

  // The failures of `address` told in a row (0 once it is forgotten), and how long its pause, or
  // its origin's, still lasts.
  int failures(const QString& address) const;
  std::chrono::milliseconds pauseLeft(const QString& address) const;
  // The addresses kept.
  int size() const { return int(_entries.size()); }
  // Changes the capacity and the bound (tests lower them on the shared table), as the
  // constructor takes them; what they no longer hold goes at the next failure told.
  void setLimits(int capacity, int bound);
  // The pause after `failures` failures in a row.
  static std::chrono::milliseconds pauseAfter(int failures);

  static constexpr std::chrono::milliseconds firstPause{2'000};
  static constexpr std::chrono::milliseconds longestPause{120'000};
  static constexpr int sharedCapacity = 1024;
  static constexpr int sharedBound = 16 * 1024;
  // How long after its pause an address no fetch has tried since counts as quiet.
  static constexpr std::chrono::milliseconds quiet = longestPause;
  // The pauses of the network pictures (UI thread).
  static PictureRetries& shared();

 private:
  friend Claim<PictureRetries>;

  struct Entry {
    int failures = 0;
    std::chrono::milliseconds failedAt{0};  // of the last failure told
    std::chrono::milliseconds until{0};     // the end of its pause
    quint64 trial = 0;                      // the trial under way (0: none)
  };
  // The pause of an origin whose addresses went past the bound.
  struct OriginPause {
    int failures = 0;                       // its own, and the most of the addresses that went
    std::chrono::milliseconds failedAt{0};  // the latest failure told of its addresses
    std::chrono::milliseconds until{0};     // the end of its pause
  };
  using Origins = std::map<QString, OriginPause>;  // by origin (PictureFetchSlots::originOf)
  // The watchers of each address, with their ids.
  using Watching = std::multimap<QString, std::pair<quint64, Changed>>;

  // Ends the trial or the watch `id`.
  void end(quint64 id);
  void announce(const QString& address);
  // Runs the watchers of `address`.
  void tell(const QString& address);
  // Keeps the count of addresses within the capacity and the bound (see the constructor),
  // forgetting anything but `kept`.
  void trim(const QString& kept);
  // The pause of the origin of `address`, if one is kept.
  const OriginPause* originPause(const QString& address) const;
  // The addresses without a trial under way, by the end of their pause: the order in which they
  // are forgotten. The origins' pauses are forgotten in the same order.
  using ByEnd = std::set<std::pair<std::chrono::milliseconds, QString>>;
  // Forgets the address at `at` unless it is `kept`, and moves on to the next. Past the bound
  // (`toOrigin`), its pause passes to its origin.
  void forget(ByEnd::iterator& at, const QString& kept, bool toOrigin);
  // Gives `origin` the pause `pause`, keeping the order in which origins are forgotten.
  void repause(Origins::iterator origin, const OriginPause& pause);

  int _capacity;
  int _bound;
  std::map<QString, Entry> _entries;
  ByEnd _byEnd;
  Origins _origins;
  ByEnd _originsByEnd;
  std::map<quint64, QString> _trials;  // the address of each trial under way
  Watching _watching;
  std::map<quint64, Watching::iterator> _watches;
  quint64 _lastId = 0;  // of the trials and the watches
};
