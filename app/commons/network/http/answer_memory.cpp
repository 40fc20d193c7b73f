#include "commons/network/http/answer_memory.h"

#include <QPromise>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

struct AnswerMemory::Ticket {
  enum class Asking { nothing, receive, decode };
  qint64 receiving = 0;  // room given for received bytes
  qint64 decoding = 0;   // room given for the decode
  qint64 most = 0;       // the most room for received bytes it may still ask for
  Asking asking = Asking::nothing;
  qint64 wanted = 0;         // the room asked for, in all, of the kind asked
  quint64 askedAt = 0;       // the turn of the ask
  quint64 holdingSince = 0;  // the turn its first room was given
  std::shared_ptr<QPromise<bool>> answer;

  qint64 holds() const { return receiving + decoding; }
  bool waits() const { return asking != Asking::nothing; }
  qint64& room() { return asking == Asking::decode ? decoding : receiving; }
};

namespace {

// Futures to answer once the lock is let go: finishing one may run its watchers' code.
using Answers = std::vector<std::pair<std::shared_ptr<QPromise<bool>>, bool>>;

void deliver(Answers& answers) {
  for (auto& [promise, given] : answers) {
    promise->addResult(given);
    promise->finish();
  }
}

// Room for received bytes below which a memory keeps no share for short answers.
constexpr qint64 kShareFrom = 8 * AnswerMemory::kShortAnswer;

}  // namespace

struct AnswerMemory::State {
  using Asking = Ticket::Asking;

  explicit State(qint64 limit)
      : limit(limit),
        receiveLimit(limit / 2),
        decodeLimit(limit - limit / 2),
        shortShare(receiveLimit >= kShareFrom ? receiveLimit / 8 : 0),
        longLimit(receiveLimit - shortShare) {}

  const qint64 limit;
  const qint64 receiveLimit;  // for received bytes, of all answers together
  const qint64 decodeLimit;   // for one decode
  const qint64 shortShare;    // of receiveLimit, for short answers only
  const qint64 longLimit;     // for received bytes, of the long answers together
  std::mutex mutex;           // guards what follows and every ticket
  std::vector<Ticket*> tickets;
  qint64 receiving = 0;
  qint64 decoding = 0;
  qint64 mostHeld = 0;
  quint64 turn = 0;
  quint64 moves = 0;

  qint64& total(Asking asking) { return asking == Asking::decode ? decoding : receiving; }

  bool isLong(qint64 room) const { return shortShare > 0 && room > kShortAnswer; }

  // The most room for received bytes one answer may hold.
  qint64 capped(qint64 room) const {
    return std::min(room, isLong(room) ? longLimit : receiveLimit);
  }

  qint64 heldLong() const {
    qint64 held = 0;
    for (const Ticket* ticket : tickets) {
      if (isLong(ticket->receiving)) held += ticket->receiving;
    }
    return held;
  }

  void answer(Ticket& ticket, bool given, Answers& answers) {
    if (!ticket.waits()) return;
    ticket.asking = Asking::nothing;
    answers.emplace_back(std::move(ticket.answer), given);
  }

  // Whether, with the room held now, every answer holding room for received bytes could grow to
  // its most and end, one after the other, each giving its room back to the next.
  bool everyAnswerCanEnd() const {
    std::vector<const Ticket*> left;
    std::copy_if(tickets.begin(), tickets.end(), std::back_inserter(left),
                 [](const Ticket* ticket) { return ticket->receiving > 0; });
    qint64 heldLeft = receiving;
    qint64 longLeft = heldLong();
    while (!left.empty()) {
      const auto next = std::find_if(left.begin(), left.end(), [&](const Ticket* ticket) {
        const qint64 end = std::max(ticket->most, ticket->receiving);
        const qint64 longNow = isLong(ticket->receiving) ? ticket->receiving : 0;
        if (heldLeft - ticket->receiving + end > receiveLimit) return false;
        return !isLong(end) || longLeft - longNow + end <= longLimit;
      });
      if (next == left.end()) return false;
      heldLeft -= (*next)->receiving;
      if (isLong((*next)->receiving)) longLeft -= (*next)->receiving;
      left.erase(next);
    }
    return true;
  }

  // With `grown`'s room as it is now: long answers within their room, and `grown` a short answer
  // within the short share or every answer able to end.
  bool bearable(const Ticket& grown) const {
    const qint64 longHeld = heldLong();
    if (longHeld > longLimit) return false;
    if (!isLong(grown.receiving) && receiving - longHeld <= shortShare) return true;
    return everyAnswerCanEnd();
  }

  bool fits(Ticket& ticket) {
    const qint64 more = ticket.wanted - ticket.room();
    if (receiving + decoding + more > limit) return false;
    if (ticket.asking == Asking::decode) return true;
    if (receiving + more > receiveLimit) return false;
    ticket.receiving += more;
    receiving += more;
    const bool bears = bearable(ticket);
    ticket.receiving -= more;
    receiving -= more;
    return bears;
  }

  void give(Ticket& ticket, Answers& answers) {
    if (ticket.holds() == 0) ticket.holdingSince = ++turn;
    total(ticket.asking) += ticket.wanted - ticket.room();
    ticket.room() = ticket.wanted;
    mostHeld = std::max(mostHeld, receiving + decoding);
    ++moves;
    answer(ticket, true, answers);
  }

  // Gives every waiting ask that may be given, in turn. Then, when every answer holding room
  // waits for more, none will give any back: the youngest of them is refused, and gives its room
  // back as it fails.
  void settle(Answers& answers) {
    std::vector<Ticket*> waiting;
    std::copy_if(tickets.begin(), tickets.end(), std::back_inserter(waiting),
                 [](const Ticket* ticket) { return ticket->waits(); });
    if (waiting.empty()) return;
    const auto rank = [](const Ticket* ticket) {
      if (ticket->asking == Asking::decode) return 0;
      return ticket->holds() > 0 ? 1 : 2;
    };
    std::sort(waiting.begin(), waiting.end(), [&rank](const Ticket* a, const Ticket* b) {
      return std::pair(rank(a), a->askedAt) < std::pair(rank(b), b->askedAt);
    });
    for (Ticket* ticket : waiting) {
      if (fits(*ticket)) give(*ticket, answers);
    }

    Ticket* youngest = nullptr;
    for (Ticket* ticket : tickets) {
      if (ticket->holds() == 0) continue;
      if (!ticket->waits()) return;  // it goes on, and gives its room back in the end
      if (youngest == nullptr || ticket->holdingSince > youngest->holdingSince) youngest = ticket;
    }
    if (youngest != nullptr) answer(*youngest, false, answers);
  }
};

const std::shared_ptr<AnswerMemory>& AnswerMemory::process() {
  // Lives with the process: shares may still be given back during its end.
  static const auto* memory = new std::shared_ptr<AnswerMemory>(create(kLimit));
  return *memory;
}

std::shared_ptr<AnswerMemory> AnswerMemory::create(qint64 limit) {
  return std::shared_ptr<AnswerMemory>(new AnswerMemory(limit));
}

AnswerMemory::AnswerMemory(qint64 limit) : _limit(limit), _state(std::make_unique<State>(limit)) {}

AnswerMemory::~AnswerMemory() = default;

std::unique_ptr<AnswerMemory::Share> AnswerMemory::share() {
  return std::unique_ptr<Share>(new Share(shared_from_this()));
}

qint64 AnswerMemory::shortShare() const { return _state->shortShare; }

qint64 AnswerMemory::held() const {
  std::lock_guard lock(_state->mutex);
  return _state->receiving + _state->decoding;
}

qint64 AnswerMemory::heldLong() const {
  std::lock_guard lock(_state->mutex);
  return _state->heldLong();
}

int AnswerMemory::waiting() const {
  std::lock_guard lock(_state->mutex);
  return static_cast<int>(std::count_if(_state->tickets.begin(), _state->tickets.end(),
                                        [](const Ticket* ticket) { return ticket->waits(); }));
}

qint64 AnswerMemory::mostHeld() const {
  std::lock_guard lock(_state->mutex);
  return _state->mostHeld;
}

void AnswerMemory::resetMostHeld() {
  std::lock_guard lock(_state->mutex);
  _state->mostHeld = _state->receiving + _state->decoding;
}

quint64 AnswerMemory::moves() const {
  std::lock_guard lock(_state->mutex);
  return _state->moves;
}

bool AnswerMemory::decoding() const {
  std::lock_guard lock(_state->mutex);
  return _state->decoding > 0;
}

AnswerMemory::Share::Share(std::shared_ptr<AnswerMemory> memory)
    : _memory(std::move(memory)), _ticket(std::make_unique<Ticket>()) {
  State& state = *_memory->_state;
  std::lock_guard lock(state.mutex);
  state.tickets.push_back(_ticket.get());
}

AnswerMemory::Share::~Share() {
  State& state = *_memory->_state;
  Answers answers;
  {
    std::lock_guard lock(state.mutex);
    state.answer(*_ticket, false, answers);
    std::erase(state.tickets, _ticket.get());
    state.receiving -= _ticket->receiving;
    state.decoding -= _ticket->decoding;
    if (_ticket->holds() > 0) ++state.moves;
    state.settle(answers);
  }
  deliver(answers);
}

QFuture<bool> AnswerMemory::Share::receive(qint64 bytes, qint64 most) {
  return ask(false, bytes, most);
}

QFuture<bool> AnswerMemory::Share::decode(qint64 cost) { return ask(true, cost, 0); }

QFuture<bool> AnswerMemory::Share::ask(bool decoding, qint64 room, qint64 most) {
  State& state = *_memory->_state;
  Ticket& ticket = *_ticket;
  Answers answers;
  QFuture<bool> future;
  {
    std::lock_guard lock(state.mutex);
    state.answer(ticket, false, answers);
    // A decode comes once every byte is there: the answer asks for no more of those.
    ticket.most = decoding ? ticket.receiving : state.capped(std::max(room, most));
    const qint64 wanted = decoding ? std::min(room, state.decodeLimit) : state.capped(room);
    if (wanted <= (decoding ? ticket.decoding : ticket.receiving)) {
      future = QtFuture::makeReadyFuture(true);
    } else {
      ticket.asking = decoding ? Ticket::Asking::decode : Ticket::Asking::receive;
      ticket.wanted = wanted;
      ticket.askedAt = ++state.turn;
      ticket.answer = std::make_shared<QPromise<bool>>();
      ticket.answer->start();
      future = ticket.answer->future();
    }
    // A most lowered may let others go on.
    state.settle(answers);
  }
  deliver(answers);
  return future;
}

void AnswerMemory::Share::giveUp() {
  State& state = *_memory->_state;
  Answers answers;
  {
    std::lock_guard lock(state.mutex);
    state.answer(*_ticket, false, answers);
    state.settle(answers);
  }
  deliver(answers);
}

qint64 AnswerMemory::Share::receivable() const {
  std::lock_guard lock(_memory->_state->mutex);
  return _ticket->receiving;
}
