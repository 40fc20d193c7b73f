#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

// A call made once from the event loop, however many times it was asked for before it ran: the
// wake-up of a line that several changes of one turn may call for. Lives in its context object
// (a member of it): the call is dropped with the context.
class CoalescedCall {
 public:
  CoalescedCall(QObject* context, std::function<void()> call)
      : _context(context), _call(std::move(call)) {}
  CoalescedCall(const CoalescedCall&) = delete;
  CoalescedCall& operator=(const CoalescedCall&) = delete;

  // Posts the call unless it is posted already.
  void post() {
    if (_posted) return;
    _posted = true;
    QMetaObject::invokeMethod(
        _context,
        [this] {
          _posted = false;
          _call();
        },
        Qt::QueuedConnection);
  }

 private:
  QObject* _context;
  std::function<void()> _call;
  bool _posted = false;
};
