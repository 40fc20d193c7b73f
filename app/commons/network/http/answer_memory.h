#pragma once

#include <QFuture>
#include <QtGlobal>
#include <memory>

// The memory that answers take at once in the whole process: the bytes of the answers being
// received and the trees being decoded from them. Each answer asks for its share before it takes
// more (HttpTransport): room for its bytes as they arrive (all of an announced length at once),
// then room for what its decoding builds (AnswerShape::decodeCost). An ask beyond what is free
// waits until other answers give theirs back, so that long answers arriving together are taken a
// few at a time instead of all at once.
//
// Received bytes hold at most half of the limit, and no decode asks for more than the other
// half: a decode waits for nothing but room, so decodes always end and give theirs back, and a
// received answer can always be decoded in its turn. One answer alone always fits. Asks are
// given in turn, decodes first, then answers that already hold room, then new ones; an ask that
// does not fit lets the next that does go before it. An answer of unannounced length grows as
// its bytes arrive; should every answer holding room wait for more, none could go on, and the
// youngest of them is refused so that the others can.
class AnswerMemory : public std::enable_shared_from_this<AnswerMemory> {
 public:
  // The longest real answer, about 11 MB, takes about 100 MB to decode: two of them fit at once.
  static constexpr qint64 kLimit = 256 * 1024 * 1024;

  // The process's own, which every transport uses unless it is given another.
  static const std::shared_ptr<AnswerMemory>& process();
  static std::shared_ptr<AnswerMemory> create(qint64 limit);

  class Share;
  // A share for one answer; it holds nothing yet.
  std::unique_ptr<Share> share();

  qint64 limit() const { return _limit; }
  qint64 held() const;
  // The asks waiting now.
  int waiting() const;
  // The most held at once since the last reset.
  qint64 mostHeld() const;
  void resetMostHeld();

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

  // Room for `bytes` received in all. The future holds true once the room is given (at once when
  // it is free), false when the ask is refused or given up. A new ask answers a waiting one with
  // false.
  QFuture<bool> receive(qint64 bytes);
  // Room to decode the answer: `cost` besides its bytes.
  QFuture<bool> decode(qint64 cost);
  // Answers a waiting ask with false (its caller stopped waiting).
  void giveUp();

  // The room held for received bytes.
  qint64 receivable() const;

 private:
  friend class AnswerMemory;
  Share(std::shared_ptr<AnswerMemory> memory);
  QFuture<bool> ask(bool decoding, qint64 room);

  std::shared_ptr<AnswerMemory> _memory;
  std::unique_ptr<Ticket> _ticket;
};
