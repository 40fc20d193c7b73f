// The memory that answers share: room given in turn within the limit, decodes first, all of it
// given back when a share goes, and the youngest of the answers that all wait for more refused;
// in a memory of the process's size, room kept for short answers, and long answers that grow
// side by side only while each could still end.
#include <gtest/gtest.h>

#include <QFuture>
#include <memory>
#include <optional>
#include <vector>

#include "commons/network/http/answer_memory.h"

namespace {

// Limit 1000: received bytes hold at most 500 of it, one decode at most 500.
constexpr qint64 kLimit = 1000;

bool given(const QFuture<bool>& room) { return room.isFinished() && room.result(); }
bool refused(const QFuture<bool>& room) { return room.isFinished() && !room.result(); }
bool waiting(const QFuture<bool>& room) { return !room.isFinished(); }

TEST(AnswerMemory, GivesRoomWithinItsHalvesAndTakesItAllBackWhenAShareGoes) {
  const auto memory = AnswerMemory::create(kLimit);
  auto first = memory->share();
  auto second = memory->share();
  EXPECT_TRUE(given(first->receive(300)));
  // Received bytes may hold no more than half.
  const QFuture<bool> more = second->receive(300);
  EXPECT_TRUE(waiting(more));
  EXPECT_TRUE(given(first->decode(400)));
  EXPECT_EQ(memory->held(), 700);
  // Asking for less than is held changes nothing.
  EXPECT_TRUE(given(first->receive(100)));
  EXPECT_EQ(first->receivable(), 300);

  first.reset();
  EXPECT_TRUE(given(more));
  EXPECT_EQ(memory->held(), 300);
  second.reset();
  EXPECT_EQ(memory->held(), 0);
  EXPECT_EQ(memory->mostHeld(), 700);
}

TEST(AnswerMemory, AnAnswerAloneAlwaysFits) {
  const auto memory = AnswerMemory::create(kLimit);
  auto share = memory->share();
  EXPECT_TRUE(given(share->receive(10'000)));
  EXPECT_EQ(share->receivable(), 500);
  EXPECT_TRUE(given(share->decode(10'000)));
  EXPECT_EQ(memory->held(), kLimit);
}

TEST(AnswerMemory, DecodesGoFirstThenAnswersHoldingRoomThenNewOnes) {
  const auto memory = AnswerMemory::create(kLimit);
  auto full = memory->share();
  auto decoding = memory->share();
  ASSERT_TRUE(given(full->receive(500)));
  ASSERT_TRUE(given(decoding->decode(400)));

  auto fresh = memory->share();
  auto growing = memory->share();
  auto decoder = memory->share();
  const QFuture<bool> freshRoom = fresh->receive(150);
  const QFuture<bool> decodeRoom = decoder->decode(500);
  EXPECT_TRUE(waiting(freshRoom));
  EXPECT_TRUE(waiting(decodeRoom));
  // 600 free: the decode asked last goes first, and leaves too little for the other.
  full.reset();
  EXPECT_TRUE(given(decodeRoom));
  EXPECT_TRUE(waiting(freshRoom));

  decoding.reset();
  ASSERT_TRUE(given(freshRoom));
  ASSERT_TRUE(given(growing->receive(300)));  // 450 of 500 for received bytes
  auto late = memory->share();
  const QFuture<bool> lateRoom = late->receive(150);
  const QFuture<bool> grown = growing->receive(400);
  EXPECT_TRUE(waiting(lateRoom));
  EXPECT_TRUE(waiting(grown));
  // 200 free for received bytes: an answer that holds room goes before one that holds none,
  // though it asked later.
  fresh.reset();
  EXPECT_TRUE(given(grown));
  EXPECT_TRUE(waiting(lateRoom));
  growing.reset();
  EXPECT_TRUE(given(lateRoom));
  EXPECT_LE(memory->mostHeld(), kLimit);
}

TEST(AnswerMemory, AnAskGivenUpOrWhoseShareGoesIsAnsweredFalse) {
  const auto memory = AnswerMemory::create(kLimit);
  auto holder = memory->share();
  ASSERT_TRUE(given(holder->receive(500)));
  auto patient = memory->share();
  const QFuture<bool> givenUp = patient->receive(100);
  ASSERT_TRUE(waiting(givenUp));
  patient->giveUp();
  EXPECT_TRUE(refused(givenUp));
  auto gone = memory->share();
  const QFuture<bool> dropped = gone->receive(100);
  ASSERT_TRUE(waiting(dropped));
  gone.reset();
  EXPECT_TRUE(refused(dropped));
  // A new ask answers the one waiting.
  const QFuture<bool> replaced = patient->receive(100);
  const QFuture<bool> replacing = patient->receive(200);
  EXPECT_TRUE(refused(replaced));
  EXPECT_TRUE(waiting(replacing));
  holder.reset();
  EXPECT_TRUE(given(replacing));
  EXPECT_EQ(memory->held(), 200);
}

TEST(AnswerMemory, WhenEveryAnswerHoldingRoomWaitsForMoreTheYoungestIsRefused) {
  const auto memory = AnswerMemory::create(kLimit);
  auto older = memory->share();
  auto younger = memory->share();
  auto newcomer = memory->share();
  ASSERT_TRUE(given(older->receive(200)));
  ASSERT_TRUE(given(younger->receive(250)));
  const QFuture<bool> newcomerRoom = newcomer->receive(100);
  const QFuture<bool> olderRoom = older->receive(300);
  // The younger one still goes on: it may give its room back.
  EXPECT_TRUE(waiting(olderRoom));
  EXPECT_TRUE(waiting(newcomerRoom));
  const QFuture<bool> youngerRoom = younger->receive(350);
  EXPECT_TRUE(refused(youngerRoom));
  EXPECT_TRUE(waiting(olderRoom));
  // It fails, and gives its room back.
  younger.reset();
  EXPECT_TRUE(given(olderRoom));
  EXPECT_TRUE(given(newcomerRoom));
  EXPECT_EQ(memory->held(), 400);
}

// A memory of the process's size: 128 MiB for received bytes, whose last 16 MiB only short
// answers (1 MiB at most) may take.
constexpr qint64 kMiB = 1024 * 1024;

TEST(AnswerMemory, LongAnswersLeaveTheShortShareToShortOnes) {
  const auto memory = AnswerMemory::create(AnswerMemory::kLimit);
  ASSERT_EQ(memory->shortShare(), 16 * kMiB);
  auto first = memory->share();
  auto second = memory->share();
  ASSERT_TRUE(given(first->receive(100 * kMiB)));
  // 28 MiB are free, but only 12 MiB of them for long answers.
  const QFuture<bool> longer = second->receive(20 * kMiB);
  EXPECT_TRUE(waiting(longer));
  EXPECT_EQ(memory->heldLong(), 100 * kMiB);
  // Short answers are given all that is free, at once, the short share and the long answers'
  // room left free alike.
  std::vector<std::unique_ptr<AnswerMemory::Share>> shortOnes;
  for (int i = 0; i < 28; ++i) {
    shortOnes.push_back(memory->share());
    EXPECT_TRUE(given(shortOnes.back()->receive(kMiB))) << "short answer " << i;
  }
  EXPECT_EQ(memory->held(), 128 * kMiB);
  // One growing past short counts as long, and there is no long room for it now.
  const QFuture<bool> grown = shortOnes.back()->receive(2 * kMiB);
  EXPECT_TRUE(waiting(grown));

  first.reset();
  EXPECT_TRUE(given(longer));
  EXPECT_TRUE(given(grown));
  EXPECT_EQ(memory->heldLong(), 22 * kMiB);
  // The long answer alone, the short ones gone: all but the short share, and no more.
  shortOnes.clear();
  EXPECT_TRUE(given(second->receive(200 * kMiB)));
  EXPECT_EQ(second->receivable(), 112 * kMiB);
}

TEST(AnswerMemory, ShortAnswersWithinTheirShareAreNeverHeldBackByLongOnes) {
  const auto memory = AnswerMemory::create(AnswerMemory::kLimit);
  auto first = memory->share();
  auto second = memory->share();
  ASSERT_TRUE(given(first->receive(50 * kMiB, 64 * kMiB)));
  ASSERT_TRUE(given(second->receive(40 * kMiB, 64 * kMiB)));
  // The first one's peer now says it may grow to 112 MiB: neither could grow to its most while
  // the other holds its room, and the second one waits for the first to end.
  ASSERT_TRUE(given(first->receive(50 * kMiB, 112 * kMiB)));
  const QFuture<bool> secondRoom = second->receive(48 * kMiB, 64 * kMiB);
  EXPECT_TRUE(waiting(secondRoom));
  // Short answers are given their share at once all the same.
  std::vector<std::unique_ptr<AnswerMemory::Share>> shortOnes;
  for (int i = 0; i < 16; ++i) {
    shortOnes.push_back(memory->share());
    EXPECT_TRUE(given(shortOnes.back()->receive(kMiB))) << "short answer " << i;
  }
  // Beyond it, a short answer borrows only room that leaves the long ones able to end.
  auto beyond = memory->share();
  const QFuture<bool> beyondRoom = beyond->receive(kMiB);
  EXPECT_TRUE(waiting(beyondRoom));
  first.reset();
  EXPECT_TRUE(given(secondRoom));
  EXPECT_TRUE(given(beyondRoom));
}

TEST(AnswerMemory, LongAnswersGrowSideBySideOnlyWhileEachCouldStillEnd) {
  const auto memory = AnswerMemory::create(AnswerMemory::kLimit);
  auto first = memory->share();
  auto second = memory->share();
  auto third = memory->share();
  // Each may grow to 64 MiB: with 80 MiB held, either of the first two can still end.
  ASSERT_TRUE(given(first->receive(40 * kMiB, 64 * kMiB)));
  ASSERT_TRUE(given(second->receive(40 * kMiB, 64 * kMiB)));
  // 32 MiB are free for long answers, but with 10 of them given none of the three could grow to
  // its most while the others hold theirs.
  const QFuture<bool> thirdRoom = third->receive(10 * kMiB, 64 * kMiB);
  EXPECT_TRUE(waiting(thirdRoom));
  // The first one can end: it grows.
  EXPECT_TRUE(given(first->receive(64 * kMiB, 64 * kMiB)));
  EXPECT_TRUE(waiting(thirdRoom));
  // Beside its 64 MiB, the second one has no room to grow to 60.
  const QFuture<bool> secondRoom = second->receive(60 * kMiB, 64 * kMiB);
  EXPECT_TRUE(waiting(secondRoom));
  // It ends: the second one grows, and the third's ask now leaves each able to end.
  first.reset();
  EXPECT_TRUE(given(secondRoom));
  EXPECT_TRUE(given(thirdRoom));
  EXPECT_EQ(memory->heldLong(), 70 * kMiB);
}

// Eight answers of 63 MiB, each asking for 4 MiB more whenever its last ask was given, and
// ending (giving all back) once whole: every one of them ends, none is refused.
TEST(AnswerMemory, ManyLongAnswersGrowingTogetherAllEnd) {
  const auto memory = AnswerMemory::create(AnswerMemory::kLimit);
  constexpr qint64 kLong = 63 * kMiB;
  struct Answer {
    std::unique_ptr<AnswerMemory::Share> share;
    std::optional<QFuture<bool>> asked;
    bool ended = false;
  };
  std::vector<Answer> answers(8);
  for (Answer& answer : answers) answer.share = memory->share();
  int whole = 0;
  int failed = 0;
  int mostAtOnce = 0;
  for (int round = 0; round < 10'000 && whole + failed < 8; ++round) {
    int growing = 0;
    for (Answer& answer : answers) {
      if (answer.ended) continue;
      if (answer.asked && waiting(*answer.asked)) continue;
      if (answer.asked && refused(*answer.asked)) {
        ++failed;
        answer.share.reset();
        answer.ended = true;
        continue;
      }
      answer.asked.reset();
      const qint64 held = answer.share->receivable();
      if (held >= kLong) {
        ++whole;
        answer.share.reset();
        answer.ended = true;
        continue;
      }
      ++growing;
      answer.asked = answer.share->receive(std::min(held + 4 * kMiB, kLong), kLong);
    }
    mostAtOnce = std::max(mostAtOnce, growing);
  }
  EXPECT_EQ(whole, 8);
  EXPECT_EQ(failed, 0);
  EXPECT_GE(mostAtOnce, 2) << "the answers were never taken side by side";
  EXPECT_LE(memory->mostHeld(), AnswerMemory::kLimit / 2);
  EXPECT_EQ(memory->held(), 0);
}

TEST(AnswerMemory, MovesWhenRoomIsGivenOrGivenBackAndTellsOfDecodesUnderWay) {
  const auto memory = AnswerMemory::create(kLimit);
  auto holder = memory->share();
  auto other = memory->share();
  quint64 moves = memory->moves();
  ASSERT_TRUE(given(holder->receive(500)));
  EXPECT_GT(memory->moves(), moves);
  moves = memory->moves();
  // An ask that waits, and one given up, move nothing.
  const QFuture<bool> room = other->receive(100);
  ASSERT_TRUE(waiting(room));
  other->giveUp();
  EXPECT_EQ(memory->moves(), moves);
  EXPECT_FALSE(memory->decoding());
  ASSERT_TRUE(given(holder->decode(300)));
  EXPECT_TRUE(memory->decoding());
  moves = memory->moves();
  holder.reset();
  EXPECT_GT(memory->moves(), moves);
  EXPECT_FALSE(memory->decoding());
}

}  // namespace
