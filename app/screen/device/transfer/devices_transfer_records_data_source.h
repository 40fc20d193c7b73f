#pragma once

#include <QString>

#include "screen/device/records/record_page_source.h"

// The user's past transfers ("/api/userProduct/shift/page"), one server page at a time. Owned
// by the transfer window, made when its records page is first shown.
class DevicesTransferRecordsDataSource : public RecordPageSource {
  Q_OBJECT

 public:
  explicit DevicesTransferRecordsDataSource(QObject* parent = nullptr);
};

// The phones of one transfer ("/api/userProduct/shift/detail/page"), owned by its dialog.
class DevicesTransferDetailDataSource : public RecordPageSource {
  Q_OBJECT

 public:
  explicit DevicesTransferDetailDataSource(QString id, QObject* parent = nullptr);
  const QString& id() const { return _id; }

 private:
  QString _id;
};
