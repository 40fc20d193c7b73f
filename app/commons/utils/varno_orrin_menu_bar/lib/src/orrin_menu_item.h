#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class OrrinMenuItem;
using OrrinMenuItemPtr = std::shared_ptr<OrrinMenuItem>;

struct OrrinMenuItemOptions {
  std::function<QWidget*()> icon{};  // built wherever the item is shown
  std::function<void()> onTap{};
  QList<OrrinMenuItemPtr> children{};
};

// One entry of a menu bar: a title, an optional icon, an optional action and optional children.
// It has a key of its own; the view that carries the key (the bar's item or a submenu's row) is
// the item's box on screen. Items make themselves the parent of their children when created.
class OrrinMenuItem {
 public:
  static OrrinMenuItemPtr create(const QString& title, OrrinMenuItemOptions options = {});

  const QString& title() const { return _title; }
  const std::function<QWidget*()>& icon() const { return _options.icon; }
  const std::function<void()>& onTap() const { return _options.onTap; }
  const QList<OrrinMenuItemPtr>& children() const { return _options.children; }
  bool hasChildren() const { return !_options.children.isEmpty(); }
  // None for a top-level item.
  OrrinMenuItem* parent() const { return _parent; }
  QString keyText() const { return _key; }

  // Whether a view with the item's key is on screen; that view's window position of its
  // top-left corner and its size, (0, 0) and zero when it is not.
  bool _hasContext() const;
  QPoint _position() const;
  QSize _size() const;

  // Makes `view` the one carrying the item's key.
  void attachView(QWidget* view) { _view = view; }
  QWidget* view() const { return _view; }

 private:
  OrrinMenuItem(QString title, OrrinMenuItemOptions options);
  void _setParent();

  QString _title;
  OrrinMenuItemOptions _options;
  OrrinMenuItem* _parent = nullptr;  // owns this item through its children
  QString _key;
  QPointer<QWidget> _view;
};
