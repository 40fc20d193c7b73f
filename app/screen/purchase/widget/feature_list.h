#pragma once

#include <vector>

#include "screen/purchase/widget/goods_section.h"

class ElidedLabel;
class NetworkImage;
struct Games;
struct Param;

// One feature: its picture, 30 wide, and its description in a chip 32 high, 80 to 120 wide.
class FeatureItem : public QWidget {
  Q_OBJECT

 public:
  explicit FeatureItem(const Param& feature, QWidget* parent = nullptr);

  NetworkImage* picture() const { return _picture; }
  ElidedLabel* label() const { return _label; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NetworkImage* _picture;
  ElidedLabel* _label;
};

// One game: its cover, 48 × 48 with rounded corners, above its name; 48 wide.
class GameItem : public QWidget {
  Q_OBJECT

 public:
  explicit GameItem(const Games& game, QWidget* parent = nullptr);

  NetworkImage* cover() const { return _cover; }
  ElidedLabel* label() const { return _label; }

 private:
  NetworkImage* _cover;
  ElidedLabel* _label;
};

// "支持功能": the features of the chosen category of the active tab (purchase or renewal).
class FeatureList : public GoodsList {
  Q_OBJECT

 public:
  explicit FeatureList(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  std::vector<QWidget*> buildItems() override;
};

// "适配游戏": the games of the chosen category of the active tab.
class GameList : public GoodsList {
  Q_OBJECT

 public:
  explicit GameList(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  std::vector<QWidget*> buildItems() override;
};
