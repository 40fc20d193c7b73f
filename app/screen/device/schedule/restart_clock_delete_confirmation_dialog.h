#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class RestartEventDataSource;

// Asks before deleting scheduled restart tasks: kind 1 the one task `taskId`, kind 2 every
// ticked task of the list. "确认" deletes, reloads the list and closes, whatever the answer.
class RestartClockDeleteConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  RestartClockDeleteConfirmationDialog(int kind, QString taskId,
                                       QPointer<RestartEventDataSource> source,
                                       QWidget* parent = nullptr);

  QCoro::Task<void> _clearDeviceRestartRecord(QStringList ids);
  QCoro::Task<void> confirm();

  static const QString tag;

 private:
  int _kind;
  QString _taskId;
  QPointer<RestartEventDataSource> _source;
};
