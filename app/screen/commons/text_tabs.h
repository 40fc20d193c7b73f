#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/widgets/tappable_widget.h"

// One entry of a text tab strip: its label centred, filled with the accent colour and white
// bold when selected.
class TextTabEntry : public TappableWidget {
  Q_OBJECT

 public:
  struct Look {
    QColor selectedFill;
    QColor selectedText;
    QColor fill;  // transparent for none
    QColor text;
    qreal radius = 0;
  };

  TextTabEntry(const QString& label, bool selected, Look look, QWidget* parent = nullptr);

  QString label() const { return _label; }
  bool isSelected() const { return _selected; }
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  bool _selected;
  Look _look;
};

// The vertical tab list of the pages (`VerticalTextTab`): entries `itemHeight` high, 16 apart,
// that do not scroll. A tap on an entry that is not selected calls `onChange` with its index;
// a tap on the selected one does nothing.
class VerticalTextTab : public QWidget {
  Q_OBJECT

 public:
  VerticalTextTab(const QStringList& labels, int selectedIndex, std::function<void(int)> onChange,
                  int itemHeight = 36, qreal radius = 6, QWidget* parent = nullptr);

  int selectedIndex() const { return _selected; }
  void setSelectedIndex(int index);
  const QList<TextTabEntry*>& entries() const { return _entries; }

  static constexpr int spacing = 16;

 private:
  QList<TextTabEntry*> _entries;
  int _selected;
  std::function<void(int)> _onChange;
};

// Horizontal text tabs of equal width on a rounded background (`TextTab`): the selected one
// white and bold on a pill of the accent colour. A tap on any entry, the selected one
// included, calls `onTap` with its index.
class TextTab : public QWidget {
  Q_OBJECT

 public:
  TextTab(const QStringList& labels, int selectedIndex, std::function<void(int)> onTap,
          QColor background, qreal radius, std::optional<int> width, int height,
          QWidget* parent = nullptr);

  int selectedIndex() const { return _selected; }
  void setSelectedIndex(int index);
  const QList<TextTabEntry*>& entries() const { return _entries; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<TextTabEntry*> _entries;
  int _selected;
  QColor _background;
  qreal _radius;
};
