#pragma once

// The device page's widgets over the real device states: the fixture of the device states, a
// settings box, the overlays on a hand-driven clock, recorded dialog builders and a user who
// may be logged in.
#include <QApplication>
#include <QStringList>
#include <any>

#include "device_state_fixture.h"
#include "fake_clock.h"
#include "provider/device_dialog_builders.h"
#include "provider/user_data.h"

namespace device_screen_test {

using namespace device_state_test;

class DeviceScreens : public DeviceStates {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a builder for each tag that records the tag and its argument's description.
  void recordDialogs(const QStringList& tags);
  void logIn();
  // Lets the clock run `ms` in steps while the event loop turns.
  void run(int ms);
  // The toasts and notices shown so far.
  QStringList shown();
  // The tags of the dialogs open now.
  QStringList openDialogs() const;
  // Answers the dialog under `tag`.
  void answer(const QString& tag, const QVariant& result);

  // Its clock is the one the overlays, fades and timers of the page run on.
  bridge_test::ShownMessages messages;
  test_support::FakeClock& clock = messages.clock();
  QStringList opened;  // "tag argument" of every recorded dialog built
  QStringList logins;
  QStringList sessionCalls;  // the session services asked by a login
};

// A short text of a recorded dialog's argument.
QString describe(const std::any& args);

}  // namespace device_screen_test
