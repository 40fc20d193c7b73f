/*
 * Shows dialogs, a loading layer, a notice and queued toasts as OverlayLayer widgets over one
 * installed host, and returns Completions that callers can await. Opening goes through openLayer
 * and then restack; closing clears the host's own record first and then fades the layer out. Each
 * dialog carries the session it was opened in, which endSession uses to choose what to close.
 * Without a host, requests complete at once and show nothing.
 */
#include "commons/utils/overlay/overlay_host.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "commons/utils/overlay/overlay_layer.h"

namespace {

// Fades `layer` out; the completion comes when it has gone.
Completion<> fadeAway(OverlayLayer* layer, std::function<void()> then = {}) {
  Completion<> gone;
  // The layer may already have been destroyed; `then` still runs, so nobody is left waiting for
  // it.
  if (layer == nullptr) {
    if (then) then();
    gone.complete();
    return gone;
  }
  layer->fadeOut([gone, then = std::move(then)] {
    if (then) then();
    gone.complete();
  });
  return gone;
}

// The mark of a dialog's content that belongs to no session.
constexpr char kSessionless[] = "overlayHostSessionless";

// An already completed result: awaiting it does not suspend.
Completion<> done() {
  Completion<> completion;
  completion.complete();
  return completion;
}

// The windows over the application's that are not overlays: popup menus (a phone's context
// menu acts on the phone it was opened for) and the modal dialogs parented to its window (the
// file picker, whose files would go to the cloud disk of whoever is logged in next).
void closeWindowsOver(QWidget* host) {
  const QWidget* window = host != nullptr ? host->window() : nullptr;
  QList<QPointer<QWidget>> tops;
  // Held as QPointers because closing one window may destroy others later in the list.
  for (QWidget* top : QApplication::topLevelWidgets()) tops.append(top);
  for (QWidget* top : tops) {
    if (top == nullptr || !top->isVisible()) continue;  // closed with one before it
    if (top->windowType() == Qt::Popup) {
      top->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(top);
               dialog != nullptr && dialog->isModal() && window != nullptr &&
               dialog->parentWidget() != nullptr && dialog->parentWidget()->window() == window) {
      dialog->reject();
    }
  }
}

}  // namespace

OverlayHost& OverlayHost::instance() {
  // Never destroyed: overlays may still close while static destructors run.
  static OverlayHost* host = new OverlayHost();
  return *host;
}

void OverlayHost::install(QWidget* host) {
  // Installing the same host again must not tear down what it shows.
  if (host == _host) return;
  // Runs before the new host is set, so code resumed by the reset finds no host and cannot open
  // overlays on either one.
  reset();
  _host = host;
  if (host != nullptr) {
    _hostGone = connect(host, &QObject::destroyed, this, [this] { reset(); });
  }
}

// Dialogs and loading are centred with a mask, a notice sits at the top without one, and a toast
// is centred without one.
OverlayLayer* OverlayHost::openLayer(QWidget* content, bool mask, bool topCenter) {
  auto* layer = new OverlayLayer(
      _host, mask,
      topCenter ? OverlayLayer::Placement::topCenter : OverlayLayer::Placement::center);
  layer->setContent(content);
  layer->fadeIn();
  return layer;
}

Completion<QVariant> OverlayHost::showDialog(QWidget* content, const QString& tag,
                                             bool clickMaskDismiss) {
  Completion<QVariant> result;
  // The content belongs to this class from the call on, so it is deleted when it cannot be shown.
  if (_host == nullptr) {
    delete content;
    result.complete(QVariant());
    return result;
  }
  const std::uint64_t id = _nextDialogId++;
  const bool sessionless = content->property(kSessionless).toBool();
  OverlayLayer* layer = openLayer(content, true, false);
  if (clickMaskDismiss) {
    // Looks the dialog up by id because indexes shift: with ids 4, 5 and 6 open, closing 5 moves 6
    // from index 2 to 1. A tap on a dialog already closed finds nothing.
    layer->onMaskTap = [this, id] {
      for (std::size_t i = 0; i < _dialogs.size(); ++i) {
        if (_dialogs[i].id == id) {
          closeDialogAt(i, QVariant());
          return;
        }
      }
    };
  }
  _dialogs.push_back({id, layer, tag, result, _session, sessionless});
  restack();
  return result;
}

Completion<> OverlayHost::closeDialogAt(std::size_t index, const QVariant& value) {
  // Copied, since the erase below destroys the element. The result completes right after the fade
  // starts, while the returned completion waits for its end.
  Dialog dialog = _dialogs[index];
  _dialogs.erase(_dialogs.begin() + std::ptrdiff_t(index));
  Completion<> gone = fadeAway(dialog.layer);
  dialog.result.complete(value);  // last: the awaiting code may open or close overlays
  return gone;
}

Completion<> OverlayHost::showLoading(QWidget* content) {
  if (_host == nullptr) {
    delete content;
    return done();
  }
  // One loading layer serves all callers: a further call swaps the content and returns the same
  // completion, so everyone waits for the one closing.
  if (_loading != nullptr) {
    _loading->setContent(content);
    return _loadingClosed;
  }
  _loadingClosed = Completion<>();
  _loading = openLayer(content, true, false);
  restack();
  return _loadingClosed;
}

Completion<> OverlayHost::closeLoading() {
  if (_loading == nullptr) return done();
  OverlayLayer* layer = _loading;
  // Cleared before the fade, so a showLoading during it opens a new layer with its own completion;
  // the lambda keeps the old one.
  _loading = nullptr;
  return fadeAway(layer, [closed = _loadingClosed] { closed.complete(); });
}

Completion<> OverlayHost::showNotice(QWidget* content) {
  if (_host == nullptr) {
    delete content;
    return done();
  }
  if (_notice != nullptr) {
    _notice->setContent(content);
  } else {
    _noticeClosed = Completion<>();
    _notice = openLayer(content, false, true);
    restack();
  }
  _noticeTimer.start(noticeDuration, [this] { closeNotice(); });
  return _noticeClosed;
}

Completion<> OverlayHost::closeNotice() {
  if (_notice == nullptr) return done();
  _noticeTimer.stop();
  OverlayLayer* layer = _notice;
  _notice = nullptr;
  return fadeAway(layer, [closed = _noticeClosed] { closed.complete(); });
}

Completion<> OverlayHost::showToast(std::function<QWidget*()> build) {
  if (_host == nullptr) return done();
  QueuedToast toast{std::move(build), Completion<>()};
  const Completion<> closed = toast.closed;
  _toasts.push_back(std::move(toast));
  // `_toastTurn` stays true from the opening of a toast until the gap after it has passed, so a
  // toast asked for meanwhile just waits in the queue.
  if (!_toastTurn) showNextToast();
  return closed;
}

void OverlayHost::showNextToast() {
  if (_toasts.empty() || _host == nullptr) {
    _toastTurn = false;
    return;
  }
  // The widget is built only when its turn comes; a toast dropped from the queue never calls its
  // builder.
  QueuedToast next = std::move(_toasts.front());
  _toasts.pop_front();
  _toastTurn = true;
  _toastClosed = next.closed;
  _toast = openLayer(next.build(), false, false);
  restack();
  _toastTimer.start(toastDuration, [this] {
    OverlayLayer* layer = _toast;
    _toast = nullptr;
    fadeAway(layer, [this, closed = _toastClosed] {
      // The gap starts before the completion, and `_toastTurn` is still true, so a toast shown by
      // the resumed code queues behind those already waiting.
      _toastTimer.start(toastGap, [this] { showNextToast(); });
      closed.complete();
    });
  });
}

Completion<> OverlayHost::dismiss(const QString& tag, const QVariant& result) {
  // An empty tag closes the topmost kind first: loading, then the notice, then the newest dialog.
  // With a tag, loading closes only when no dialog or notice is open; otherwise the newest dialog
  // with that tag closes, even from under others.
  if (_loading != nullptr && (tag.isEmpty() || (_dialogs.empty() && _notice == nullptr))) {
    return closeLoading();
  }
  if (_notice != nullptr && tag.isEmpty()) return closeNotice();
  for (std::size_t i = _dialogs.size(); i-- > 0;) {
    if (tag.isEmpty() || _dialogs[i].tag == tag) return closeDialogAt(i, result);
  }
  return done();
}

void OverlayHost::restack() {
  // Raised in opening order, then loading, notice and toast, so the last one raised ends up on
  // top.
  for (const Dialog& dialog : _dialogs) {
    if (dialog.layer != nullptr) dialog.layer->raise();
  }
  for (OverlayLayer* layer : {_loading.data(), _notice.data(), _toast.data()}) {
    if (layer != nullptr) layer->raise();
  }
}

void OverlayHost::reset() {
  // Otherwise the old host's destruction would later reset the overlays of a new one.
  disconnect(_hostGone);
  _host = nullptr;
  _noticeTimer.stop();
  _toastTimer.stop();
  _toastTurn = false;

  // Take everything out first: completing resumes waiting code, which may open new overlays.
  std::vector<Dialog> dialogs = std::exchange(_dialogs, {});
  std::deque<QueuedToast> toasts = std::exchange(_toasts, {});
  const QList<QPointer<OverlayLayer>> layers{_loading, _notice, _toast};
  _loading = nullptr;
  _notice = nullptr;
  _toast = nullptr;
  for (const Dialog& dialog : dialogs) delete dialog.layer.data();
  for (const QPointer<OverlayLayer>& layer : layers) delete layer.data();

  for (const Dialog& dialog : dialogs) dialog.result.complete(QVariant());
  for (const QueuedToast& toast : toasts) toast.closed.complete();
  _loadingClosed.complete();
  _noticeClosed.complete();
  // The toast on screen has left the queue, so it is completed separately. Completing a result
  // that is already complete does nothing.
  _toastClosed.complete();
}

void OverlayHost::beginSession() {
  _session = ++_lastSession;
  // What opened while no session ran closes at the end of this one: nothing opened between two
  // sessions stays over a whole session of the next account.
  for (Dialog& dialog : _dialogs) {
    // A dialog opened with session 0 before session 7 begins is marked 7 here, and so closes when
    // 7 ends.
    if (dialog.session == 0 && !dialog.sessionless) dialog.session = _session;
  }
}

// For dialogs already open: any whose layer contains `inside` is no longer closed by endSession
// nor adopted by beginSession.
void OverlayHost::takeOutOfSession(const QWidget* inside) {
  for (Dialog& dialog : _dialogs) {
    if (dialog.layer != nullptr && dialog.layer->isAncestorOf(inside)) {
      dialog.session = 0;
      dialog.sessionless = true;
    }
  }
}

void OverlayHost::keepThroughSessions(QWidget* content) {
  // showDialog reads this property once, so it must be set before the content is shown.
  content->setProperty(kSessionless, true);
}

void OverlayHost::endSession() {
  // Zeroed first, so dialogs opened by code that resumes below do not count as part of the ended
  // session.
  const std::uint64_t ended = std::exchange(_session, 0);
  // Taken out first: completing resumes waiting code, which may open new overlays.
  std::vector<Dialog> closing;
  std::vector<Dialog> staying;
  for (Dialog& dialog : _dialogs) {
    // When no session was running, no dialog ends here, though notices and toasts are still
    // cleared.
    const bool ends = ended != 0 && !dialog.sessionless && dialog.session == ended;
    (ends ? closing : staying).push_back(std::move(dialog));
  }
  _dialogs = std::move(staying);
  std::deque<QueuedToast> toasts = std::exchange(_toasts, {});
  const QList<QPointer<OverlayLayer>> passing{std::exchange(_notice, nullptr),
                                              std::exchange(_toast, nullptr)};
  _noticeTimer.stop();
  _toastTimer.stop();
  _toastTurn = false;

  for (const Dialog& dialog : closing) {
    if (dialog.layer != nullptr) dialog.layer->vanish();
  }
  for (const QPointer<OverlayLayer>& layer : passing) {
    if (layer != nullptr) layer->vanish();
  }
  if (_host != nullptr) {
    // Layers already fading out are no longer held in any member, so they are found among the
    // host's children. A loading layer still in use is not closing and stays.
    for (auto* layer : _host->findChildren<OverlayLayer*>(Qt::FindDirectChildrenOnly)) {
      if (layer->isClosing()) layer->vanish();
    }
  }
  // Done before the results are completed, so windows opened by the code they resume are not
  // closed with the old ones.
  closeWindowsOver(_host);

  for (const Dialog& dialog : closing) dialog.result.complete(QVariant());
  for (const QueuedToast& toast : toasts) toast.closed.complete();
  _noticeClosed.complete();
  _toastClosed.complete();
}

QStringList OverlayHost::dialogTags() const {
  QStringList tags;
  for (const Dialog& dialog : _dialogs) tags.append(dialog.tag);
  return tags;
}

QList<QWidget*> OverlayHost::dialogContents() const {
  QList<QWidget*> contents;
  for (const Dialog& dialog : _dialogs) {
    // A destroyed layer gives a null entry, which keeps the positions in step with dialogTags.
    contents.append(dialog.layer != nullptr ? dialog.layer->content() : nullptr);
  }
  return contents;
}

QWidget* OverlayHost::loadingContent() const {
  return _loading != nullptr ? _loading->content() : nullptr;
}

QWidget* OverlayHost::noticeContent() const {
  return _notice != nullptr ? _notice->content() : nullptr;
}

QWidget* OverlayHost::toastContent() const {
  // Null from the start of the fade, since `_toast` is cleared before it.
  return _toast != nullptr ? _toast->content() : nullptr;
}
