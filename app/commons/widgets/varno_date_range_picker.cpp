/*
 * Lets the user click a start and an end day in a calendar dialog and returns the choice to an
 * awaiting caller. Clicks change only the two optional dates, and redraw derives the marked days
 * and the text line from them. The dialog is opened and closed by a shared tag: confirming passes
 * a list of days, while cancelling or closing passes none. An end is never kept without a start.
 */
#include "commons/widgets/varno_date_range_picker.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"

// An end given without a start is dropped. The first redraw comes last because it needs both the
// calendar and the text line.
VarnoDateRangePicker::VarnoDateRangePicker(std::optional<QDate> start, std::optional<QDate> end,
                                           QWidget* parent)
    : QWidget(parent), _start(start), _end(start ? end : std::nullopt) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 16);
  _calendar = new QCalendarWidget;
  _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  if (_start) _calendar->setSelectedDate(*_start);
  connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { pick(day); });
  column->addWidget(_calendar, 1);
  _range = new QLabel;
  _range->setObjectName(QStringLiteral("range"));
  _range->setFont(varnoFont(13));
  column->addWidget(_range);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new VarnoTextButton(
      QStringLiteral("取消"),
      {.onPressed = [] { startDetached(VarnoDialog::dismiss(QString::fromUtf8(tag))); },
       .type = ButtonType::normal,
       .width = 90,
       .height = 32});
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* ok = new VarnoTextButton(QStringLiteral("确定"),
                                 {.onPressed = [this] { confirm(); }, .width = 90, .height = 32});
  ok->setObjectName(QStringLiteral("confirm"));
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  column->addLayout(buttons);

  auto* box = new VarnoDialogBox(420, 400, body,
                                 {.title = QStringLiteral("选择日期"), .onClose = [] {
                                    startDetached(VarnoDialog::dismiss(QString::fromUtf8(tag)));
                                  }});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box);
  redraw();
}

// Gives no day, the start alone, or start and end in that order.
QList<QDate> VarnoDateRangePicker::picked() const {
  QList<QDate> days;
  if (_start) days << *_start;
  if (_start && _end) days << *_end;
  return days;
}

// A click begins a new range when there is no start, when the range is complete, or when the day
// lies before the start; otherwise it sets the end. Clicking the 10th and 15th gives 10 to 15, a
// third click on the 12th starts over, and the 8th then replaces it as start. The same day twice
// makes a one-day range.
void VarnoDateRangePicker::pick(const QDate& day) {
  if (!_start || _end || day < *_start) {
    _start = day;
    _end.reset();
  } else {
    _end = day;
  }
  redraw();
}

// Sends the days as a variant list, the type show tests for. Confirming with nothing picked sends
// an empty list, which differs from cancelling.
void VarnoDateRangePicker::confirm() {
  QVariantList days;
  for (const QDate& day : picked()) days << day;
  startDetached(VarnoDialog::dismiss(QString::fromUtf8(tag), days));
}

void VarnoDateRangePicker::redraw() {
  // A null date clears the formats of all days, so marks from the previous range do not remain.
  _calendar->setDateTextFormat(QDate(), QTextCharFormat());
  if (_start) {
    QTextCharFormat marked;
    marked.setBackground(QColor::fromRgba(VarnoColors::accent));
    marked.setForeground(Qt::white);
    // Without an end the range is the start day alone; both ends are marked.
    const QDate last = _end.value_or(*_start);
    for (QDate day = *_start; day <= last; day = day.addDays(1)) {
      _calendar->setDateTextFormat(day, marked);
    }
  }
  const auto write = [](const std::optional<QDate>& day) {
    return day ? day->toString(QStringLiteral("yyyy-MM-dd")) : QString();
  };
  _range->setText(write(_start) + QStringLiteral(" 至 ") + write(_end));
}

// The dates are captured by value, so the builder does not depend on this call's arguments. The
// caller gets nullopt after a cancel, and otherwise a list of zero to two days.
QCoro::Task<std::optional<QList<QDate>>> VarnoDateRangePicker::show(std::optional<QDate> start,
                                                                    std::optional<QDate> end) {
  auto shown = VarnoDialog::show([start, end] { return new VarnoDateRangePicker(start, end); },
                                 QString::fromUtf8(tag));
  const QVariant result = co_await std::move(shown);
  // A dismissal without a value does not carry a list.
  if (result.typeId() != QMetaType::QVariantList) co_return std::nullopt;
  QList<QDate> days;
  for (const QVariant& day : result.toList()) days << day.toDate();
  co_return days;
}
