#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <map>

#include "commons/utils/claim.h"

// The addresses of network pictures whose fetch failed on the way (the link, a time-out, the
// server's own trouble), each paused before it is asked for again: a few seconds after its first
// failure, twice as long after each next one up to a bound, forgotten at its first success. All
// the pictures of an address share its pause, so that a host that keeps failing is asked neither
// at every showing or resize of a picture (a banner resized with its window, an avatar set again
// at every change of the user's data) nor once for each picture of it. Once a pause is over, one
// fetch of the address tries it again (its trial) while the others wait for the outcome.
// A final answer (an address not found, a picture refused) is no failure on the way and is not
// kept here. Time is the process's clock (Clock), which only its callers wait on: it holds no
// timer, and may outlive a test's clock. One thread (the one it lives on).
class PictureRetries : public QObject {
  Q_OBJECT

 public:
  // A fetch's hold on the trial of its address: given back untold when it goes before the
  // fetch's outcome was told (the fetch was dropped), so that another fetch may try.
  using Trial = Claim<PictureRetries>;

  // At most `capacity` addresses are kept: past it, the one whose pause ended first is forgotten.
  explicit PictureRetries(int capacity = sharedCapacity, QObject* parent = nullptr);

  // Whether a fetch of `address` must not begin now: its pause is not over, or its trial is
  // under way.
  bool paused(const QString& address) const;
  // Whether a fetch of `address` may begin now (it is not paused). A fetch that begins after a
  // failure is the address's trial, which `trial` then holds.
  bool begin(const QString& address, Trial& trial);
  // A fetch of `address` that began at `begunAt` (on the process's clock) failed on the way: the
  // address pauses. Fetches that began before the last failure was told failed of the same
  // trouble: they count once.
  void failed(const QString& address, std::chrono::milliseconds begunAt);
  // A fetch of `address` gave its picture: its failures are forgotten.
  void succeeded(const QString& address);

  // The failures of `address` told in a row, and how long its pause still lasts.
  int failures(const QString& address) const;
  std::chrono::milliseconds pauseLeft(const QString& address) const;
  // The pause after `failures` failures in a row.
  static std::chrono::milliseconds pauseAfter(int failures);

  static constexpr std::chrono::milliseconds firstPause{2'000};
  static constexpr std::chrono::milliseconds longestPause{120'000};
  static constexpr int sharedCapacity = 1024;
  // The pauses of the network pictures (UI thread).
  static PictureRetries& shared();

 signals:
  // The turn of `address` changed otherwise than by its pause running out: a failure paused it
  // (anew), its trial went untold, or it succeeded. Emitted from the event loop, never within a
  // call.
  void changed(const QString& address);

 private:
  friend Trial;

  struct Entry {
    int failures = 0;
    std::chrono::milliseconds failedAt{0};  // of the last failure told
    std::chrono::milliseconds until{0};     // the end of its pause
    quint64 trial = 0;                      // the trial under way (0: none)
  };

  void end(quint64 id);
  void announce(const QString& address);
  // Forgets the address whose pause ended first, without a trial under way and other than
  // `kept`, while there are more than the capacity.
  void trim(const QString& kept);

  int _capacity;
  std::map<QString, Entry> _entries;
  std::map<quint64, QString> _trials;  // the address of each trial under way
  quint64 _lastTrial = 0;
};
