#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "commons/utils/clock_timer.h"
#include "commons/utils/completion.h"

class OverlayLayer;
class QWidget;

// The overlays of the window, all child widgets of one host (the window's content, installed
// once by the application shell): the stack of modal dialogs, each known by its tag; the one
// loading overlay; the one notice at the top; and the queue of toasts. Each overlay fades in and
// out over 200 ms; a toast stays 2 s, a notice 2.5 s after it was last shown. The state changes
// only on the UI thread.
class OverlayHost : public QObject {
  Q_OBJECT

 public:
  static OverlayHost& instance();

  // Makes `host` the area every overlay covers. Overlays open on an earlier host close at once,
  // as they do when the host goes away.
  void install(QWidget* host);
  QWidget* host() const { return _host; }

  // Opens a modal dialog with `content` (owned) centred over the mask. The completion gets the
  // result it is closed with (none for a tap on the mask, allowed by `clickMaskDismiss`).
  Completion<QVariant> showDialog(QWidget* content, const QString& tag, bool clickMaskDismiss);
  // Shows the loading overlay, or puts `content` into the one already shown without a new
  // opening. The completion comes when the loading overlay has closed.
  Completion<> showLoading(QWidget* content);
  // Closes the loading overlay; the completion comes when it has faded out.
  Completion<> closeLoading();
  // Shows the notice, or puts `content` into the one already shown and restarts its time.
  Completion<> showNotice(QWidget* content);
  // Queues a toast, built when its turn comes; the completion comes when it has gone.
  Completion<> showToast(std::function<QWidget*()> build);
  // Closes one overlay: the loading overlay (without a tag, or with one while no dialog and no
  // notice is open), else the notice (without a tag), else the dialog with the tag (without a
  // tag the most recent), whose completion gets `result`. The returned completion comes when the
  // closed overlay has faded out, at once when nothing closed.
  Completion<> dismiss(const QString& tag, const QVariant& result);

  // The session of the account logged in. Each dialog belongs to the session running when it
  // opened; one opened while none runs (between an end and the next login: the notice of a
  // forced logout, a late step of the ended session's flow) belongs to the next session that
  // begins. When a session ends, before anything of the next account is drawn, every dialog of
  // it closes at once, whatever its tag, empty-handed as on a tap on the mask (so no "确认" of
  // it runs later); the notice and the toasts, shown or queued, go with it, and so do the popup
  // menus and the modal windows (a file picker) over the host's window. Overlays fading out are
  // cut short. The loading overlay stays: the end's own clean-up shows it.
  void beginSession();
  void endSession();
  // Takes the dialog holding `inside` out of every session. A dialog that ends the session
  // itself, to log another account in (the login form, the switch-user dialog), belongs to that
  // login: it stays through the end, is taken by no later session, and closes as the login
  // decides.
  void takeOutOfSession(const QWidget* inside);
  // Marks `content`, before its dialog opens, as holding nothing of any account (the client's
  // own upgrade): its dialog belongs to no session, stays through every end with the work it
  // runs, and closes only as its own code decides.
  static void keepThroughSessions(QWidget* content);
  // The running session's number, 0 while none runs: work that outlives its dialog (a download)
  // compares it with the one it began in, and tells nothing of itself once that one has ended.
  std::uint64_t session() const { return _session; }

  // What is open now; overlays that are fading out no longer count.
  QStringList dialogTags() const;  // in the order shown, "" for an untagged dialog
  QList<QWidget*> dialogContents() const;
  QWidget* loadingContent() const;
  QWidget* noticeContent() const;
  QWidget* toastContent() const;
  int queuedToasts() const { return int(_toasts.size()); }

  static constexpr std::chrono::milliseconds toastDuration{2000};
  static constexpr std::chrono::milliseconds toastGap{100};
  static constexpr std::chrono::milliseconds noticeDuration{2500};

 private:
  struct Dialog {
    std::uint64_t id;
    QPointer<OverlayLayer> layer;
    QString tag;
    Completion<QVariant> result;
    std::uint64_t session;  // 0: none yet, the next session that begins takes it
    bool sessionless;       // out of every session: no end closes it
  };
  struct QueuedToast {
    std::function<QWidget*()> build;
    Completion<> closed;
  };

  OverlayLayer* openLayer(QWidget* content, bool mask, bool topCenter);
  Completion<> closeDialogAt(std::size_t index, const QVariant& result);
  Completion<> closeNotice();
  void showNextToast();
  void restack();
  void reset();

  QPointer<QWidget> _host;
  QMetaObject::Connection _hostGone;
  std::uint64_t _nextDialogId = 1;
  std::vector<Dialog> _dialogs;
  std::uint64_t _session = 0;  // 0 while no session runs
  std::uint64_t _lastSession = 0;

  QPointer<OverlayLayer> _loading;
  Completion<> _loadingClosed;

  QPointer<OverlayLayer> _notice;
  Completion<> _noticeClosed;
  ClockTimer _noticeTimer;

  std::deque<QueuedToast> _toasts;
  QPointer<OverlayLayer> _toast;
  Completion<> _toastClosed;
  bool _toastTurn = false;  // a toast is on screen or the gap after it runs
  ClockTimer _toastTimer;
};
