/*
 * Hands each task of the dialog service to startDetached(), so the caller goes on at once and gets
 * no result back. reportingFailures() is itself a task to await, and turns what its step throws
 * into toasts through the same path.
 */
#include "commons/utils/overlay_actions.h"

#include <exception>

#include "commons/detached_task.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/call_session.h"

namespace overlay_actions {

namespace {
// Awaits the dialog and drops its result, which turns the QVariant task into a void one.
QCoro::Task<void> discard(QCoro::Task<QVariant> dialog) { co_await std::move(dialog); }
}  // namespace

void showLoading(const QString& text) { startDetached(VarnoDialog::showLoading(text)); }

void closeLoading() { startDetached(VarnoDialog::closeLoading()); }

void toast(const QString& message, std::optional<bool> success) {
  startDetached(VarnoDialog::showToast(message, success));
}

void dismiss(const QString& tag, const QVariant& result) {
  startDetached(VarnoDialog::dismiss(tag, result));
}

void show(VarnoDialog::Builder builder, const QString& tag, bool clickMaskDismiss) {
  startDetached(discard(VarnoDialog::show(std::move(builder), tag, clickMaskDismiss)));
}

QString failureText(const QString& base, const std::optional<QString>& message,
                    const QString& separator, bool trimmed) {
  if (!message) return base;
  const QString text = trimmed ? message->trimmed() : *message;
  // With base "A", separator ": " and message " x ", trimming gives "A: x"; without trimming, a
  // message of blanks alone still counts as text.
  return text.isEmpty() ? base : base + separator + text;
}

QCoro::Task<void> reportingFailures(QCoro::Task<void> step) {
  // Handlers are tried in order, so an ended session is caught before a wider handler could toast
  // it.
  try {
    co_await std::move(step);
  } catch (const CallOfEndedSession&) {
    // The session ended under the step: the notice of its end says all there is to say.
  } catch (const AppException& failure) {
    toast(failure.msg().value_or(QString()), false);
  } catch (const std::exception& error) {
    toast(QStringLiteral("内部错误: ") + QString::fromUtf8(error.what()), false);
  } catch (...) {
    toast(QStringLiteral("内部错误: unknown error"), false);
  }
}

}  // namespace overlay_actions
