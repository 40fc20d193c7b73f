#pragma once

#include <QFuture>
#include <QtGlobal>
#include <memory>

// The memory that answers take at once in the whole process: the bytes of the answers being
// received and the trees being decoded from them. Each answer asks for its share before it takes
// more (HttpTransport): room for the bytes that have arrived and what its reply may read ahead of
// them, growing as they arrive, then room for what its decoding builds (AnswerShape::decodeCost).
// An ask beyond what may be given waits until other answers give theirs back, so that long
// answers arriving together are taken a few at a time instead of all at once, and a peer that
// trickles a long answer holds no more than it has sent.
//
// Received bytes hold at most half of the limit, and no decode asks for more than the other
// half: a decode waits for nothing but room, so decodes always end and give theirs back, and a
// received answer can always be decoded in its turn. An answer is short while its room for
// received bytes stays within kShortAnswer (a login's or a button's answer is a few kilobytes,
// whatever length a peer announces). The last eighth of the room for received bytes is kept for
// short answers: long answers together never hold more than the rest, so that a short answer is
// never queued behind long ones, however slowly they arrive. (A memory with less than 8 MiB for
// received bytes keeps no such share: every answer in it counts as short.)
//
// Each answer says, with its asks, the most it may grow to (its announced length, or the longest
// an answer may be). Room for received bytes is given only while every answer holding some could
// still grow to its most and end, one after the other: answers grow side by side while there is
// room, and when it runs short the ones that can end go on while the others wait, instead of all
// waiting on one another. A short answer within the short share asks nothing of the long ones and
// is given room at once. One answer alone always fits: it is given up to all the room its kind may
// hold (all the room for received bytes while short, all but the short share once long). Asks
// are given in turn, decodes first, then answers that already hold room, then new ones; an ask
// that cannot be given lets the next that can go before it. Should every answer holding room wait
// for more all the same, none could go on, and the youngest of them is refused so that the
// others can.
//
// A waiter tells a memory that moves, however slowly, from one that is stuck by moves() and
// decoding() (HttpTransport gives up a wait for room when the memory has not moved for as long as
// the call may go without a byte).
class AnswerMemory : public std::enable_shared_from_this<AnswerMemory> {
 public:
  // The longest real answer, about 11 MB, takes about 100 MB to decode: two of them fit at once.
  static constexpr qint64 kLimit = 256 * 1024 * 1024;
  // The most room for received bytes a short answer holds.
  static constexpr qint64 kShortAnswer = 1024 * 1024;

  // The process's own, which every transport uses unless it is given another.
  static const std::shared_ptr<AnswerMemory>& process();
  static std::shared_ptr<AnswerMemory> create(qint64 limit);

  class Share;
  // A share for one answer; it holds nothing yet.
  std::unique_ptr<Share> share();

  qint64 limit() const { return _limit; }
  // The room for received bytes that only short answers may take (0 when there is none).
  qint64 shortShare() const;
  qint64 held() const;
  // The room held for received bytes by the answers that are long now.
  qint64 heldLong() const;
  // The asks waiting now.
  int waiting() const;
  // The most held at once since the last reset.
  qint64 mostHeld() const;
  void resetMostHeld();
  // A count of the room given and given back so far: it changes whenever the memory moves.
  quint64 moves() const;
  // Whether a decode holds room now: decodes end, and give theirs back, whatever peers do.
  bool decoding() const;

  ~AnswerMemory();
  AnswerMemory(const AnswerMemory&) = delete;
  AnswerMemory& operator=(const AnswerMemory&) = delete;

 private:
  struct Ticket;
  struct State;
  explicit AnswerMemory(qint64 limit);

  const qint64 _limit;
  std::unique_ptr<State> _state;
};

// One answer's share. Its asks may come from any thread; their futures are answered on the thread
// that gives the room (another answer's), so a waiter hands itself back by awaiting the future.
class AnswerMemory::Share {
 public:
  ~Share();  // gives back all it holds; an ask still waiting is answered with false
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  // Room for `bytes` received in all, of an answer that may grow to `most` bytes (no more than
  // `bytes` when 0 or less). The future holds true once the room is given (at once when it may
  // be), false when the ask is refused or given up. A new ask answers a waiting one with false.
  QFuture<bool> receive(qint64 bytes, qint64 most = 0);
  // Room to decode the answer: `cost` besides its bytes, which are all there now.
  QFuture<bool> decode(qint64 cost);
  // Answers a waiting ask with false (its caller stopped waiting).
  void giveUp();

  // The room held for received bytes.
  qint64 receivable() const;
  const AnswerMemory& memory() const { return *_memory; }

 private:
  friend class AnswerMemory;
  Share(std::shared_ptr<AnswerMemory> memory);
  QFuture<bool> ask(bool decoding, qint64 room, qint64 most);

  std::shared_ptr<AnswerMemory> _memory;
  std::unique_ptr<Ticket> _ticket;
};
