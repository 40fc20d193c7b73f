#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QLabel;

// A dialog that picks a range of days on a calendar: the first tap sets the start, the second
// the end (a day before the start starts again from it). "确定" closes it with the picked days
// (none, the start, or the start and the end); "取消" closes it without a result.
class VarnoDateRangePicker : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "dateRangePickerDialog";

  VarnoDateRangePicker(std::optional<QDate> start, std::optional<QDate> end,
                       QWidget* parent = nullptr);

  QCalendarWidget* calendar() const { return _calendar; }
  QList<QDate> picked() const;
  void pick(const QDate& day);
  void confirm();

  // Shows the picker preselected with the range and completes with the picked days, or none
  // when it was cancelled.
  static QCoro::Task<std::optional<QList<QDate>>> show(std::optional<QDate> start,
                                                       std::optional<QDate> end);

 private:
  void redraw();

  QCalendarWidget* _calendar;
  QLabel* _range;
  std::optional<QDate> _start;
  std::optional<QDate> _end;
};
