#pragma once

class QEvent;
class QObject;

// One event that the main thread takes, as the message hook offers it to the control windows:
// the object it is meant for and the event itself. Valid only during the offer.
struct WindowMessage {
  QObject* target = nullptr;
  QEvent* event = nullptr;
};

// What the main thread's message hook needs of the session registry: offering a message to the
// pre-translation of every live control window. Whatever a window does with it, the message
// goes on to its target as usual.
class ControllerRegistry {
 public:
  virtual ~ControllerRegistry() = default;
  virtual void DispatchToControllers(const WindowMessage& message) = 0;
};
