#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"

class QScrollArea;
class ComboListView;

struct VarnoComboBoxOptions {
  QStringList items;  // the entries in display order, copied once
  std::optional<QString> text{};
  std::function<void(bool valid, const QString& text)> onChanged{};
  // Asked to delete an entry; false keeps it. Without it every removal is allowed.
  std::function<QCoro::Task<bool>(const QString& entry)> onRemove{};
  QList<ValidationRule> validationRules{};
  TextInputFormatters inputFormatters{};
  int itemHeight = 34;
  std::optional<int> width{};
};

// One run of an entry's text, drawn highlighted or plain.
struct HighlightRun {
  QString text;
  bool highlighted = false;

  bool operator==(const HighlightRun&) const = default;
};

// A text field with a drop-down list of remembered entries under it. The list is a panel laid
// over the window's content (not a pointer-grabbing popup); it opens and closes with the arrow,
// closes on a choice, and keeps every entry while the user types, highlighting the typed text.
// An entry's cancel icon asks onRemove before the entry goes.
class VarnoComboBox : public QWidget {
  Q_OBJECT

 public:
  explicit VarnoComboBox(VarnoComboBoxOptions options, QWidget* parent = nullptr);
  ~VarnoComboBox() override;

  NormalVarnoTextField* field() const { return _field; }
  QString text() const { return _field->text(); }
  const QStringList& entries() const { return _entries; }
  const QStringList& shownEntries() const { return _shownEntries; }
  bool isOpen() const { return _isOpen; }
  // The open list's panel (null while closed), its hovered row, and the arrow.
  OverlayPanel* listPanel() const { return _overlayEntry; }
  ComboListView* listView() const { return _listView; }
  QWidget* arrow() const { return _arrow; }
  std::optional<int> hoveredIndex() const { return _hoveredIndex; }

  // The arrow's asset for the open or closed list.
  static QString arrowAsset(bool open);
  // The runs of `entry` with every case-insensitive occurrence of `typed`, taken literally.
  static QList<HighlightRun> _buildHighlightedText(const QString& entry, const QString& typed);
  // The list's height limit for the free space under the field.
  static int listHeightLimit(int spaceBelow);

  void toggle();
  void _showOverlay(bool rebuild = false);
  void _removeOverlay();
  void _selectItem(const QString& entry);
  QCoro::Task<> _removeItem(QString entry);

  static constexpr int elevation = 8;
  static constexpr qreal sheetRadius = 8;
  static constexpr int rowPadding = 8;
  static constexpr int cancelIconSize = 16;
  static constexpr QRgb plainTextColor = 0xFF202020;
  static constexpr QRgb highlightColor = 0xFF448AFF;

 private:
  friend class ComboListView;

  void _onTextChanged();
  QWidget* _buildSuffixWidget();
  void _createOverlayEntry();
  void setHoveredIndex(std::optional<int> index);

  VarnoComboBoxOptions _options;
  TextEditingController* _controller;
  NormalVarnoTextField* _field;
  QWidget* _arrow = nullptr;
  QPointer<OverlayPanel> _overlayEntry;
  QPointer<QScrollArea> _scroll;
  QPointer<ComboListView> _listView;
  std::optional<int> _hoveredIndex;
  bool _isOpen = false;
  QStringList _entries;
  QStringList _shownEntries;
};

// The rows of the open list, drawn in one widget inside the panel's scroll area.
class ComboListView : public QWidget {
  Q_OBJECT

 public:
  ComboListView(VarnoComboBox* box, OverlayPanel* panel);

  // The row rectangle and its cancel icon, in view coordinates.
  QRect rowRect(int index) const;
  QRect cancelRect(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<int> rowAt(QPoint point) const;

  VarnoComboBox* _box;
  OverlayPanel* _panel;
  std::optional<int> _pressedRow;
  bool _pressedCancel = false;
};
