#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QPainter;

#include "commons/widgets/tappable_widget.h"
#include "provider/device_cloud.h"

// Small pieces shared by the cloud page and the cloud-file select dialog.

// Closes the dialog shown under `tag` with `result`, if one is: without a dialog of the tag a
// dismissal would close the loading overlay instead.
void dismissIfOpen(const QString& tag, const QVariant& result = {});

// The "全选" box over the full file list: ticked when every listed file is selected (and there
// is one), empty when none is, mixed otherwise. Selection is by id.
Qt::CheckState selectAllState(const DeviceCloudState& state);
// A tap on the box: from empty it selects every listed file; from ticked or mixed it deselects
// every listed file.
void tapSelectAll(DeviceCloudNotifier& cloud);

// A check box that shows the caller's state (ticked, empty or mixed) with an optional label and
// reports taps; the caller changes the state.
class CloudCheckBox : public TappableWidget {
  Q_OBJECT

 public:
  explicit CloudCheckBox(const QString& label = {}, QWidget* parent = nullptr);

  Qt::CheckState checkState() const { return _state; }
  void setCheckState(Qt::CheckState state);
  QString label() const { return _label; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  Qt::CheckState _state = Qt::Unchecked;
};

// A file's icon of `size` square: the picture at `imageUrl`, or the generic app icon while
// there is none or it cannot be loaded.
QWidget* cloudFileIcon(const std::optional<QString>& imageUrl, int size, QWidget* parent);

// Paints a file's texts one under the other from `top`, each 18 high and cut with an ellipsis
// to `width`: the name first (in `nameSize`, dark), the rest one point smaller and grey.
void paintCloudFileLines(QPainter& painter, const QStringList& lines, int left, int top, int width,
                         int nameSize, Qt::Alignment alignment);

// The used share of the disk as a thin bar; empty when the total is 0.
class CloudDiskBar : public QWidget {
  Q_OBJECT

 public:
  explicit CloudDiskBar(QWidget* parent = nullptr);

  void setFigures(double used, double total);
  double fraction() const { return _fraction; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _fraction = 0;
};

// An icon beside (or over) a label that runs its action on a tap.
class CloudIconButton : public HoverTappableWidget {
  Q_OBJECT

 public:
  CloudIconButton(const QString& icon, const QString& label, bool iconOverLabel,
                  std::function<void()> onTap, QWidget* parent = nullptr);

  QString label() const { return _label; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  QString _icon;
  QString _label;
  bool _iconOverLabel;
  std::function<void()> _onTap;
};
