#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "screen/device/schedule/restart_settings.h"

class RestartEventDataSource;

// Gives one scheduled restart task a new interval and loop count. Its fields start empty; the
// values start at `initial` and follow the fields.
class RestartClockResetConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  RestartClockResetConfirmationDialog(RestartSettings initial, QString taskId,
                                      QPointer<RestartEventDataSource> source,
                                      QWidget* parent = nullptr);

  const RestartSettings& values() const { return _values; }
  void setValues(RestartSettings values) { _values = values; }
  QCoro::Task<void> _resetRestartConfigDevice();

  static const QString tag;

 private:
  RestartSettings _values;
  QString _id;
  QPointer<RestartEventDataSource> _source;
};
