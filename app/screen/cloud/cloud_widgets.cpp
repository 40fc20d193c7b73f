/*
 * Draws the small widgets that the cloud screens share and holds the select-all logic. The widgets
 * keep the values given to them and paint everything themselves, so the sizes in sizeHint and the
 * offsets in paintEvent use the same fonts and gaps and have to change together. For select-all,
 * selectAllState derives the box's state from DeviceCloudState, and tapSelectAll uses that same
 * answer to choose between selecting and deselecting. Taps run through callbacks or the tappable
 * base classes; the check box does not change its own state.
 */
#include "screen/cloud/cloud_widgets.h"

#include <QPainter>
#include <algorithm>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_style.h"

namespace {

constexpr int kBox = VarnoCheckbox::boxSize;
constexpr int kIcon = 20;

}  // namespace

void dismissIfOpen(const QString& tag, const QVariant& result) {
  if (OverlayHost::instance().dialogTags().contains(tag)) {
    // The dismissal is a task; detaching it lets plain button handlers call this function without
    // waiting.
    startDetached(VarnoDialog::dismiss(tag, result));
  }
}

Qt::CheckState selectAllState(const DeviceCloudState& state) {
  const auto& files = state.userCloudFiles;
  const auto selected = std::count_if(
      files.begin(), files.end(), [&state](const auto& file) { return state.isSelected(file); });
  // Tested before the comparison with the size, so an empty list, where 0 equals 0, comes out
  // unticked. Of 5 files, 0 selected gives Unchecked, 3 give PartiallyChecked and 5 give Checked.
  // Selected files that are not in the list are not counted.
  if (selected == 0) return Qt::Unchecked;
  return std::size_t(selected) == files.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void tapSelectAll(DeviceCloudNotifier& cloud) {
  const DeviceCloudState& state = cloud.state();
  if (selectAllState(state) != Qt::Unchecked) {
    cloud.selectFiles(state.userCloudFiles, false);
    return;
  }
  // Reached only when no listed file is selected, so the loop gathers the whole list; an empty
  // list passes on an empty vector.
  std::vector<UserFileData> unselected;
  for (const UserFileData& file : state.userCloudFiles) {
    if (!state.isSelected(file)) unselected.push_back(file);
  }
  cloud.selectFiles(unselected, true);
}

CloudCheckBox::CloudCheckBox(const QString& label, QWidget* parent)
    : TappableWidget(parent), _label(label) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CloudCheckBox::setCheckState(Qt::CheckState state) {
  // An unchanged state costs no repaint, so callers may set it at every redraw.
  if (state == _state) return;
  _state = state;
  update();
}

QSize CloudCheckBox::sizeHint() const {
  if (_label.isEmpty()) return {kBox, kBox};
  // Measured with the font that paintEvent draws the label in; a different one would cut the label
  // or leave a gap.
  return {kBox + VarnoCheckbox::gap + QFontMetrics(varnoFont(14)).horizontalAdvance(_label), 22};
}

void CloudCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(0, (height() - kBox) / 2.0, kBox, kBox);
  VarnoCheckbox::paintBox(painter, box, _state == Qt::Checked);
  // The mixed state is the unticked box with a dash drawn over it. In a QRectF, right() is left
  // plus width, so the dash keeps 5 clear on both sides.
  if (_state == Qt::PartiallyChecked) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(VarnoColors::accent), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(box.left() + 5, box.center().y()),
                     QPointF(box.right() - 5, box.center().y()));
  }
  if (!_label.isEmpty()) {
    painter.setFont(varnoFont(14));
    painter.setPen(QColor::fromRgba(VarnoColors::textDark));
    painter.drawText(QRect(kBox + VarnoCheckbox::gap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, _label);
  }
}

QWidget* cloudFileIcon(const std::optional<QString>& imageUrl, int size, QWidget* parent) {
  auto* icon = new NetworkImage(QStringLiteral("assets/svg/cloud_file_default_icon.svg"),
                                QSize(size, size), parent);
  icon->setUrl(imageUrl.value_or(QString()));
  return icon;
}

CloudDiskBar::CloudDiskBar(QWidget* parent) : QWidget(parent) { setFixedHeight(6); }

void CloudDiskBar::setFigures(double used, double total) {
  // The test keeps a zero total out of the division, and the clamp holds the bar within its track:
  // 30 of 120 gives 0.25, 150 of 120 gives 1, and a total of 0 gives 0.
  _fraction = total > 0 ? std::clamp(used / total, 0.0, 1.0) : 0;
  update();
}

void CloudDiskBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Half the height makes the ends semicircles: 3 for the fixed height of 6.
  const qreal radius = height() / 2.0;
  painter.setBrush(QColor::fromRgba(0xFFE6E6EE));
  painter.drawRoundedRect(rect(), radius, radius);
  if (_fraction <= 0) return;
  painter.setBrush(QColor::fromRgba(VarnoColors::accent));
  // At a fraction of 0.25 a bar 200 wide is filled for 50. The fraction 0 has returned above,
  // leaving just the grey track.
  painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), radius, radius);
}

CloudIconButton::CloudIconButton(const QString& icon, const QString& label, bool iconOverLabel,
                                 std::function<void()> onTap, QWidget* parent)
    : HoverTappableWidget(parent),
      _icon(icon),
      _label(label),
      _iconOverLabel(iconOverLabel),
      _onTap(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The label is painted: assistive tools read it from here.
  setAccessibleName(label);
}

// The 16 is the padding of 8 on each side that paintEvent starts from. For a label 28 wide, icon
// over label gives 32 + 16 = 48 by 56, and icon beside label gives 20 + 6 + 28 + 16 = 70 by 32.
QSize CloudIconButton::sizeHint() const {
  const int text = QFontMetrics(varnoFont(14)).horizontalAdvance(_label);
  if (_iconOverLabel) return {std::max(text, 32) + 16, 56};
  return {kIcon + 6 + text + 16, 32};
}

void CloudIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isHovered()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(VarnoColors::hoverBackground));
    painter.drawRoundedRect(rect(), 6, 6);
  }
  const QSize iconSize(kIcon, kIcon);
  // Rendered for the screen's pixel ratio and drawn into a rectangle of logical size, which keeps
  // the icon sharp on scaled displays.
  const QImage image = assets::render(_icon, iconSize, devicePixelRatioF());
  painter.setFont(varnoFont(14));
  painter.setPen(QColor::fromRgba(VarnoColors::textDark));
  if (_iconOverLabel) {
    painter.drawImage(QRect(QPoint((width() - kIcon) / 2, 8), iconSize), image);
    // The label's row starts at 8 + 20 + 4 = 32 and ends at 52, inside the height of 56.
    painter.drawText(QRect(0, 8 + kIcon + 4, width(), 20), Qt::AlignCenter, _label);
  } else {
    painter.drawImage(QRect(QPoint(8, (height() - kIcon) / 2), iconSize), image);
    painter.drawText(QRect(8 + kIcon + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     _label);
  }
}

void CloudIconButton::onTap() {
  // Calling an empty std::function would throw, so a button without an action ignores the tap.
  if (_onTap) _onTap();
}

// Moves down by one line height per text. With a nameSize of 14 and top 10, the name is drawn at
// 10 in size 14 and the next lines at 28 and 46 in size 12. The painter's font and pen stay
// changed afterwards.
void paintCloudFileLines(QPainter& painter, const QStringList& lines, int left, int top, int width,
                         int nameSize, Qt::Alignment alignment) {
  constexpr int lineHeight = 18;
  for (int index = 0; index < lines.size(); ++index) {
    const bool name = index == 0;
    const QFont font =
        varnoFont(name ? nameSize : nameSize - 2, name ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(name ? VarnoColors::textDark : VarnoColors::textGrey));
    // Shortened with the metrics of the very font it is drawn in, as the name and the other lines
    // differ in size and weight.
    const QString text = QFontMetrics(font).elidedText(lines[index], Qt::ElideRight, width);
    painter.drawText(QRect(left, top, width, lineHeight), alignment | Qt::AlignVCenter, text);
    top += lineHeight;
  }
}
