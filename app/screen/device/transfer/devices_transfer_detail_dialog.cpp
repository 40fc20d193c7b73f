/*
 * Lists the phones of one transfer in a paged table inside a dialog. The dialog creates a data
 * source for the given transfer id and a RecordPageTable that reads it. The table gets its columns
 * from devicesTransferDetailColumns() and uses transferDetailCellOf to turn a row and a column key
 * into a cell. That function matches "sequence" and "upName" by key, so renaming either column
 * means changing it there too.
 */
#include "screen/device/transfer/devices_transfer_detail_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/network_image.h"
#include "commons/widgets/plain_text.h"
#include "screen/device/records/record_page_table.h"
#include "screen/device/transfer/devices_transfer_records_data_source.h"
#include "screen/user/account/account_flow.h"

namespace {

VarnoDialogBoxOptions devicesTransferDetailDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("转移云手机列表");
  options.onClose = [] {
    account_flow::dismiss(QString::fromLatin1(DevicesTransferDetailDialog::tag), false);
  };
  return options;
}

PagedTableCell transferDetailCellOf(const QString& key, const RecordRow& row, int index) {
  PagedTableCell made;
  if (key == QLatin1String("sequence")) {
    // The index starts at 0, so row 0 shows 1 and row 9 shows 10. The number is a position and not
    // a value of the record, and its column is not sortable.
    made.text = QString::number(index + 1);
  } else if (key == QLatin1String("upName")) {
    const QString name = record_rows::displayText(record_rows::valueOf(row, key));
    made.text = name;
    made.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QString icon =
        record_rows::textOf(row, QStringLiteral("upIcon")).value_or(QString()).trimmed();
    // A blank icon leaves the cell as plain text. The factory holds copies of both strings, so it
    // does not need the row when it runs.
    if (!icon.isEmpty()) {
      made.widget = [name, icon] {
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(6);
        auto* picture = new NetworkImage(QString(), QSize(20, 20));
        picture->setObjectName(QStringLiteral("upIcon"));
        picture->setUrl(icon);
        line->addWidget(picture);
        line->addWidget(plain_text::label(name));
        line->addStretch();
        return box;
      };
    }
  } else {
    made.text = record_rows::displayText(record_rows::valueOf(row, key));
  }
  return made;
}

}  // namespace

QList<PagedTableColumn> DevicesTransferDetailDialog::devicesTransferDetailColumns() {
  PagedTableColumn sequence{QStringLiteral("sequence"), QStringLiteral("序号")};
  sequence.fixedWidth = 100;
  PagedTableColumn name{QStringLiteral("upName"), QStringLiteral("云手机名称")};
  name.headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  name.sortable = true;
  PagedTableColumn code{QStringLiteral("upCode"), QStringLiteral("云手机ID")};
  code.sortable = true;
  return {sequence, name, code};
}

DevicesTransferDetailDialog::DevicesTransferDetailDialog(QString id)
    : VarnoDialogBox(800, 640, new QWidget, devicesTransferDetailDialogBoxOptions()),
      _dataSource(new DevicesTransferDetailDataSource(std::move(id), this)) {
  auto* layout = new QVBoxLayout(child());
  layout->setContentsMargins(20, 8, 20, 12);
  _frame = new RecordPageTable(*_dataSource, devicesTransferDetailColumns(), &transferDetailCellOf,
                               std::nullopt, child());
  layout->addWidget(_frame);
}

// Source and table both sit under the dialog, whose base would otherwise delete them as children
// in an order not set here. Deleting the table also takes it out of its parent, so it is not
// deleted twice.
DevicesTransferDetailDialog::~DevicesTransferDetailDialog() {
  // The table goes before the source it reads.
  delete _frame;
}
