#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"

class FlowLayout;
class QLabel;

// The colours of the goods selection lists beside the kit's own (VarnoColors).
namespace goods_look {
inline constexpr QRgb selectedFill = 0xFFF3EFFF;
inline constexpr QRgb chipFill = 0xFFF7F7FA;
inline constexpr QRgb textGrey = 0xFF999999;
}  // namespace goods_look

// A titled list of the purchase and renewal pages: the bold title, then the items flowing left
// to right in as many rows as needed. Without items the section takes no space at all.
class GoodsSection : public QWidget {
  Q_OBJECT

 public:
  explicit GoodsSection(const QString& title, QWidget* parent = nullptr);

  QString title() const;
  // Replaces the items (owned); an empty list hides the section.
  void setItems(const std::vector<QWidget*>& items);
  // The items shown now, in order.
  QList<QWidget*> items() const;

 private:
  QLabel* _title;
  QWidget* _body;
  FlowLayout* _flow;
  QList<QWidget*> _items;
};

class ProviderContainer;
class Subscription;

// A section that redraws its items from the purchase and renewal states whenever either
// changes. The active tab of the purchase state decides which state a list reads.
class GoodsList : public GoodsSection {
  Q_OBJECT

 public:
  GoodsList(ProviderContainer& container, const QString& title, QWidget* parent = nullptr);
  ~GoodsList() override;

 protected:
  // Builds the items from the states as they are now; called at creation and on every change.
  virtual std::vector<QWidget*> buildItems() = 0;
  // Call at the end of the subclass's constructor.
  void start();
  // Whether the section is wanted at all now; it shows only when wanted and not empty.
  virtual bool wanted() const { return true; }

  ProviderContainer& container() const { return _container; }
  // The key of the purchase screen's active tab.
  QString activeTab() const;

 private:
  void rebuild();

  ProviderContainer& _container;
  std::vector<std::unique_ptr<Subscription>> _subscriptions;
};

// A rounded chip of a list: a grey border, or when selected a violet border on light violet.
// Its content is laid out by the subclass; a tap runs its action.
class ChoiceChip : public TappableWidget {
  Q_OBJECT

 public:
  ChoiceChip(bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _selected;
};

// The width of a one-line text in a chip: its natural width plus `padding`, within
// min .. max.
int chipWidth(const QString& text, const QFont& font, int padding, int min, int max);
