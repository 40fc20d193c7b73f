/*
 * Shows the running uploads as painted rows in a dialog, with the parts of each task summed into
 * one percentage. Opening the dialog subscribes it to the transfer notifier. A change of the
 * transfers goes to rebuild, which discards the rows and makes new ones from the state's upload
 * list, so a row is never updated in place. A tap on a row's cancel icon only removes the task
 * from the notifier; the list follows through the subscription. The dialog is found, kept single
 * and closed by its tag.
 */
#include "screen/cloud/file_upload_process_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/provider_container.h"
#include "screen/cloud/cloud_widgets.h"

namespace {

constexpr int kRowHeight = 56;
constexpr int kCancelSize = 20;
constexpr int kBarHeight = 6;

// The overlay host's tags are the record of what is open, so no pointer to the dialog is kept
// here.
bool dialogOpen() {
  return OverlayHost::instance().dialogTags().contains(QLatin1String(FileUploadProcessDialog::tag));
}

// Works by tag alone, so the close button, the box's own close and the automatic closing can share
// it without holding the dialog.
void dismissDialog() { dismissIfOpen(QLatin1String(FileUploadProcessDialog::tag)); }

// The red round cancel icon of a row.
class CancelIcon : public TappableWidget {
 public:
  explicit CancelIcon(QWidget* parent) : TappableWidget(parent) {
    setFixedSize(kCancelSize, kCancelSize);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("cancel"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(VarnoColors::danger);
    painter.setPen(QPen(red, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 because the pen is centred on the outline: half of its 1.5 pixels falls outside
    // the ellipse and would be cut off at the widget's edge.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(red, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The cross runs from 7 to 13 around the centre 10 of the 20-pixel icon; these numbers have to
    // change together with kCancelSize.
    painter.drawLine(QPointF(7, 7), QPointF(13, 13));
    painter.drawLine(QPointF(13, 7), QPointF(7, 13));
  }
};

// Built as the argument of the dialog's base constructor, before the dialog's own members exist,
// so the list is handed over by the object name "rows" and not by a pointer.
QWidget* dialogBody() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(20, 10, 20, 20);
  layout->setSpacing(12);

  auto* area = new QScrollArea(body);
  styleThinScrollArea(area);
  area->setWidgetResizable(true);
  auto* rows = new QWidget(area);
  rows->setObjectName(QStringLiteral("rows"));
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(8);
  // The stretch stays the last item of the layout: it pushes the rows to the top, and rebuild
  // inserts in front of it.
  rowsLayout->addStretch(1);
  area->setWidget(rows);
  layout->addWidget(area, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(new VarnoTextButton(
      QStringLiteral("关闭"), {.onPressed = dismissDialog, .width = 100, .height = 36}, body));
  layout->addLayout(buttons);
  return body;
}

VarnoDialogBoxOptions dialogOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("上传进度");
  options.onClose = dismissDialog;
  return options;
}

}  // namespace

// Sums over all parts before dividing, so large parts weigh more than small ones: 50 of 100 and 25
// of 300 give 75 / 400, a fraction of 0.1875 and the text "18.75%".
UploadProgress uploadProgressOf(const std::vector<FileProgressChannel>& parts) {
  double transferred = 0;
  double total = 0;
  for (const FileProgressChannel& part : parts) {
    transferred += part.transferredSize.toDouble();
    total += part.totalSize.toDouble();
  }
  // Also keeps a total of zero away from the division below.
  if (parts.empty() || total <= 0 || transferred <= 0) {
    return {.fraction = 0, .text = QStringLiteral("0.00%"), .complete = false};
  }
  const double fraction = transferred / total;
  // Completion is decided on the sums, not on the rounded text: 99999 of 100000 already reads
  // "100.00%" but is not complete, so the dialog stays open.
  if (transferred == total) {
    return {.fraction = 1, .text = QStringLiteral("上传完成！"), .complete = true};
  }
  return {.fraction = fraction,
          .text = QString::number(fraction * 100, 'f', 2) + QLatin1Char('%'),
          .complete = false};
}

// Copies the task and computes the progress once; a later state is shown by a new row. onCancel
// must hold a callable, since the tap calls it without a check.
UploadProgressItem::UploadProgressItem(const FileChannel& task,
                                       const std::vector<FileProgressChannel>& parts,
                                       std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent),
      _task(task),
      _progress(uploadProgressOf(parts)),
      _cancel(new CancelIcon(this)) {
  setFixedHeight(kRowHeight);
  connect(_cancel, &TappableWidget::tapped, this, [onCancel = std::move(onCancel)] { onCancel(); });
}

void UploadProgressItem::resizeEvent(QResizeEvent*) {
  // The icon is in no layout, so it is placed by hand at the right edge, 18 pixels down in a
  // 56-pixel row.
  _cancel->move(width() - kCancelSize, (height() - kCancelSize) / 2);
}

void UploadProgressItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Text and bar end 16 pixels before the cancel icon: a row 500 wide leaves 464, of which the
  // percentage gets the 194 to the right of the name.
  const int right = width() - kCancelSize - 16;

  const QFont nameFont = varnoFont(14);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(VarnoColors::textDark));
  const QString name = QFontMetrics(nameFont).elidedText(_task.appName, Qt::ElideRight, nameWidth);
  painter.drawText(QRect(0, 8, nameWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, name);

  painter.setFont(varnoFont(13));
  painter.setPen(QColor::fromRgba(VarnoColors::textGrey));
  painter.drawText(QRect(nameWidth, 8, right - nameWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
                   _progress.text);

  const QRectF track(0, 38, right, kBarHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(VarnoColors::hoverBackground));
  painter.drawRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
  if (_progress.fraction > 0) {
    QRectF filled = track;
    // More bytes transferred than the total gives a fraction above 1; the cap keeps the bar inside
    // its track.
    filled.setWidth(track.width() * std::min(_progress.fraction, 1.0));
    painter.setBrush(QColor::fromRgba(VarnoColors::accent));
    painter.drawRoundedRect(filled, kBarHeight / 2.0, kBarHeight / 2.0);
  }
}

FileUploadProcessDialog::FileUploadProcessDialog(TransferDataNotifier& transfers)
    : VarnoDialogBox(600, 600, dialogBody(), dialogOptions()), _transfers(transfers) {
  setObjectName(QLatin1String(tag));
  // The cast relies on dialogBody giving "rows" a QVBoxLayout. rebuild works on _rows, so it has
  // to be set before the subscription is made.
  _rows = static_cast<QVBoxLayout*>(child()->findChild<QWidget*>(QStringLiteral("rows"))->layout());
  _subscription =
      _transfers.listen([this](const TransferDataState& state) { rebuild(state); }, true);
}

QList<UploadProgressItem*> FileUploadProcessDialog::rows() const {
  QList<UploadProgressItem*> items;
  for (int index = 0; index < _rows->count(); ++index) {
    // The trailing stretch has no widget, so the cast yields null and it is skipped.
    if (auto* item = qobject_cast<UploadProgressItem*>(_rows->itemAt(index)->widget())) {
      items << item;
    }
  }
  return items;
}

void FileUploadProcessDialog::rebuild(const TransferDataState& state) {
  // rows() returns a list of its own, so taking items out of the layout does not disturb this
  // loop.
  for (UploadProgressItem* row : rows()) {
    // Deletion waits for the event loop, so the old row leaves the layout and is hidden at once;
    // otherwise it would still count in the insert position and show beside its replacement.
    _rows->removeWidget(row);
    row->hide();
    row->deleteLater();  // a row's own cancel tap may be what led here
  }
  bool anyComplete = false;
  QWidget* list = _rows->parentWidget();
  for (const FileChannel& task : state.uploadFileList) {
    // The cancel callback holds its own copy of the task, as the state passed in need not outlast
    // this call. The notifier is held by pointer and must outlive the row.
    auto* row = new UploadProgressItem(
        task, state.partsOf(task.fileName),
        [transfers = &_transfers, task] { transfers->removeUploadTask(task); }, list);
    // The last index is the stretch's: with two rows present the count is 3 and the new row goes
    // in at 2, which keeps the order of the upload list.
    _rows->insertWidget(_rows->count() - 1, row);
    anyComplete = anyComplete || row->progress().complete;
  }
  // Queued, so that a dialog being opened is registered under its tag first.
  if (anyComplete) QTimer::singleShot(0, this, dismissDialog);
}

void showUploadProgressDialog(ProviderContainer& container, bool clickMaskDismiss) {
  // A second call while the dialog is open changes nothing, not even clickMaskDismiss; the open
  // dialog follows new tasks through its subscription.
  if (dialogOpen()) return;
  auto* transfers = &container.read<TransferDataNotifier>();
  DialogService::instance().show([transfers] { return new FileUploadProcessDialog(*transfers); },
                                 QLatin1String(FileUploadProcessDialog::tag), clickMaskDismiss);
}
