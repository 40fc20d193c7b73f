// The state-notifier foundation: listeners and their subscriptions, and the provider container.
#include <gtest/gtest.h>

#include <QStringList>

#include "provider/provider_container.h"
#include "provider/state_notifier.h"

namespace {

struct Counter {
  int value = 0;
};

class CounterNotifier : public StateNotifier<Counter> {
 public:
  CounterNotifier() : StateNotifier(Counter{}) {}
  void set(int value) { setState(Counter{value}); }
};

TEST(StateNotifier, ListenersHearEveryNewStateUntilTheirSubscriptionEnds) {
  CounterNotifier notifier;
  std::vector<int> heard;
  {
    Subscription subscription =
        notifier.listen([&](const Counter& c) { heard.push_back(c.value); });
    notifier.set(1);
    notifier.set(2);
    EXPECT_EQ(notifier.state().value, 2);
  }
  notifier.set(3);  // the subscription is gone
  EXPECT_EQ(heard, std::vector<int>({1, 2}));
  EXPECT_EQ(notifier.listenerCount(), 0u);

  Subscription now = notifier.listen([&](const Counter& c) { heard.push_back(c.value); }, true);
  EXPECT_EQ(heard.back(), 3);  // fired at once with the present state
  now.cancel();
  notifier.set(4);
  EXPECT_EQ(heard.back(), 3);
}

TEST(StateNotifier, SubscriptionsOutliveTheirNotifierSafely) {
  Subscription subscription;
  {
    CounterNotifier notifier;
    subscription = notifier.listen([](const Counter&) {});
    EXPECT_TRUE(subscription.active());
  }
  subscription.cancel();  // the notifier is gone: nothing to do, nothing to crash
  EXPECT_FALSE(subscription.active());
}

TEST(StateNotifier, ChangesToTheListenersDuringARound) {
  CounterNotifier notifier;
  QStringList heard;
  Subscription second;
  Subscription added;
  Subscription first = notifier.listen([&](const Counter& c) {
    heard << QString("first %1").arg(c.value);
    second.cancel();  // a listener removed during the round is not called in it
    if (!added.active()) {
      added = notifier.listen([&](const Counter& n) { heard << QString("added %1").arg(n.value); });
    }
  });
  second = notifier.listen([&](const Counter&) { heard << "second"; });
  notifier.set(1);
  notifier.set(2);  // the listener added during round 1 hears round 2
  EXPECT_EQ(heard, QStringList({"first 1", "first 2", "added 2"}));
}

TEST(StateNotifier, AFailingListenerDoesNotSilenceTheOthers) {
  CounterNotifier notifier;
  int others = 0;
  Subscription a = notifier.listen([](const Counter&) { throw std::runtime_error("broken"); });
  Subscription b = notifier.listen([&](const Counter&) { ++others; });
  EXPECT_THROW(notifier.set(1), std::runtime_error);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(notifier.state().value, 1);
}

// Records its life in a shared log.
struct Tracked {
  Tracked(QStringList& log, QString name) : log(log), name(std::move(name)) {
    log << "make " + this->name;
  }
  ~Tracked() { log << "drop " + name; }
  QStringList& log;
  QString name;
};
QStringList* trackLog = nullptr;

struct First : Tracked {
  First() : Tracked(*trackLog, "first") {}
};
struct Second : Tracked {
  explicit Second(ProviderContainer& container)
      : Tracked(*trackLog, "second"), first(container.read<First>()) {}
  First& first;
};
struct Service {
  virtual ~Service() = default;
  virtual QString name() const = 0;
};
struct Double : Service {
  QString name() const override { return "double"; }
};
struct Loop {
  explicit Loop(ProviderContainer& container) { container.read<Loop>(); }
};

TEST(ProviderContainer, OneLazyInstancePerTypeDroppedInReverseOrder) {
  QStringList log;
  trackLog = &log;
  {
    ProviderContainer container;
    EXPECT_FALSE(container.contains<Second>());
    Second& second = container.read<Second>();  // makes First first, through the container
    EXPECT_EQ(&container.read<Second>(), &second);
    EXPECT_EQ(&second.first, &container.read<First>());
    EXPECT_TRUE(container.contains<First>());
    // Second starts first but finishes after First, which it reads while it is being made.
    EXPECT_EQ(log, QStringList({"make second", "make first"}));
  }
  // The one made last goes first, while what it uses still exists.
  EXPECT_EQ(log, QStringList({"make second", "make first", "drop second", "drop first"}));
  trackLog = nullptr;
}

TEST(ProviderContainer, ServicesComeFromTheirFactory) {
  ProviderContainer container;
  EXPECT_THROW(container.read<Service>(), std::logic_error);  // abstract, no factory
  container.overrideWith<Service>([](ProviderContainer&) { return std::make_unique<Double>(); });
  EXPECT_EQ(container.read<Service>().name(), "double");
  EXPECT_THROW(container.overrideWith<Service>(
                   [](ProviderContainer&) { return std::make_unique<Double>(); }),
               std::logic_error);  // too late: already read
  container.overrideWith<Counter>([](ProviderContainer&) { return nullptr; });
  EXPECT_THROW(container.read<Counter>(), std::logic_error);
}

TEST(ProviderContainer, SelfDependencyIsAnError) {
  ProviderContainer container;
  EXPECT_THROW(container.read<Loop>(), std::logic_error);
  EXPECT_FALSE(container.contains<Loop>());
}

}  // namespace
