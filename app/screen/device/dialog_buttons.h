#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace dialog_buttons {

struct Look {
  int height = 32;
  bool outlinedCancel = false;
  std::optional<qreal> radius = std::nullopt;  // none: the buttons' own
};

// The centred row at the foot of a confirmation dialog: "取消" (88 wide, named "cancel"),
// which closes the dialog under `tag` without a result, and the confirming button (named
// "confirm"), which runs `confirm`. The confirming button is also given back through
// `confirmButton`.
QWidget* row(const QString& tag, const QString& confirmText,
             std::function<QCoro::Task<void>()> confirm, Look look,
             QWidget** confirmButton = nullptr);

}  // namespace dialog_buttons
