/*
 * Shows past transfers in a paged table and opens the phone list of a transfer from its count.
 * DevicesTransferRecords hands the table the source, the columns and transferRecordCellOf, which
 * picks a cell's format by its column key. The count cell is a CountLink that carries the
 * transfer's id and shows DevicesTransferDetailDialog on a click. The source belongs to the caller
 * and must outlive this widget.
 */
#include "screen/device/transfer/devices_transfer_records.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "screen/device/records/record_page_table.h"
#include "screen/device/transfer/devices_transfer_detail_dialog.h"
#include "screen/device/transfer/devices_transfer_records_data_source.h"

namespace {

PagedTableColumn column(const char* key, const char* header) {
  PagedTableColumn made;
  made.key = QString::fromLatin1(key);
  // Headers hold Chinese text in UTF-8, which fromLatin1 would garble; the keys are plain ASCII.
  made.header = QString::fromUtf8(header);
  made.sortable = true;
  return made;
}

// The violet phone count of a transfer; a click lists the transfer's phones.
class CountLink : public QLabel {
 public:
  CountLink(const QString& text, QString id) : _id(std::move(id)) {
    // Keeps Qt from reading markup in a text that comes from a record.
    setTextFormat(Qt::PlainText);
    setText(text);
    setObjectName(QStringLiteral("cloudCount"));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("color:#5F2FF9;"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left release inside the label counts, so dragging off before letting go cancels the
    // click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
      return;
    }
    // The id goes in as a parameter because a coroutine keeps its parameters in its own frame,
    // while captures would die with this temporary lambda. The copy also lets the dialog outlast
    // the link.
    startDetached([](QString id) -> QCoro::Task<void> {
      auto shown = VarnoDialog::show([id] { return new DevicesTransferDetailDialog(id); },
                                     QString::fromLatin1(DevicesTransferDetailDialog::tag), true);
      co_await std::move(shown);
    }(_id));
  }

 private:
  QString _id;
};

PagedTableCell transferRecordCellOf(const QString& key, const RecordRow& row, int) {
  PagedTableCell made;
  const RecordValue value = record_rows::valueOf(row, key);
  if (key == QLatin1String("cloudCount")) {
    // A count of 3 becomes "3台".
    const QString text = record_rows::displayText(value) + QStringLiteral("台");
    const QString id = record_rows::textOf(row, QStringLiteral("id")).value_or(QString());
    made.text = text;
    made.color = QColor::fromRgb(0x5F2FF9);
    made.widget = [text, id] { return new CountLink(text, id); };
  } else if (key == QLatin1String("createTime")) {
    const auto time = record_rows::textOf(row, key);
    // A time that is absent or cannot be formatted gives an empty cell.
    made.text = time ? methods::formatDateTime(*time).value_or(QString()) : QString();
  } else if (key.endsWith(QLatin1String("Mobile"))) {
    made.text = methods::maskString(record_rows::textOf(row, QStringLiteral("shiftMobile")));
  } else {
    made.text = record_rows::displayText(value);
  }
  return made;
}

}  // namespace

QList<PagedTableColumn> DevicesTransferRecords::devicesTransferRecordsColumns() {
  return {column("shiftNo", "转移单号"), column("cloudCount", "转移数量"),
          column("shiftMobile", "接收者账号"), column("shiftUserId", "接收者ID"),
          column("createTime", "转移时间")};
}

DevicesTransferRecords::DevicesTransferRecords(DevicesTransferRecordsDataSource& source,
                                               QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  // The retry callback set below captures source by reference, which means the caller's object and
  // not the parameter, so it stays valid after the constructor returns.
  _frame = new RecordPageTable(source, devicesTransferRecordsColumns(), &transferRecordCellOf,
                               QStringLiteral("提示：转移记录仅保存一年时间，到期自动清除"), this);
  // A retry fetches the page anew, so the sort of the rows that were in hand goes with them.
  _frame->table()->setRetry([&source] { source.refresh(std::nullopt, true); });
  layout->addWidget(_frame);
}
