// The memory that answers share: room given in turn within the limit, decodes first, all of it
// given back when a share goes, and the youngest of the answers that all wait for more refused.
#include <gtest/gtest.h>

#include <QFuture>
#include <memory>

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

}  // namespace
