/*
 * Builds menu entries into a tree held from the top down: a parent shares ownership of its
 * children, while each child only points back. Position and size are read from the view attached
 * last, so they stay empty until that view is visible.
 */
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_item.h"

#include <cstdint>

namespace {

QString nextKey() {
  static std::uint64_t next = 0;
  // Counts up before use and pads to eight decimal digits, so the first key reads
  // [GlobalKey#00000001].
  return QStringLiteral("[GlobalKey#%1]").arg(++next, 8, 10, QLatin1Char('0'));
}

}  // namespace

OrrinMenuItem::OrrinMenuItem(QString title, OrrinMenuItemOptions options)
    : _title(std::move(title)), _options(std::move(options)), _key(nextKey()) {}

OrrinMenuItemPtr OrrinMenuItem::create(const QString& title, OrrinMenuItemOptions options) {
  OrrinMenuItemPtr item(new OrrinMenuItem(title, std::move(options)));
  item->_setParent();
  return item;
}

void OrrinMenuItem::_setParent() {
  for (const OrrinMenuItemPtr& child : _options.children) {
    if (child != nullptr) child->_parent = this;
  }
  // Nulls are dropped so that hasChildren() answers for real entries only.
  _options.children.removeAll(nullptr);
}

bool OrrinMenuItem::_hasContext() const { return _view != nullptr && _view->isVisible(); }

QPoint OrrinMenuItem::_position() const {
  if (!_hasContext()) return {};
  return _view->mapTo(_view->window(), QPoint(0, 0));
}

QSize OrrinMenuItem::_size() const { return _hasContext() ? _view->size() : QSize(0, 0); }
