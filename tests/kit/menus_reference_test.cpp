// The second part of the kit as a whole: a menu bar with an open submenu, a combo box with its
// list open and a pager under 125 rows, rendered offscreen and compared with the committed
// reference picture. Run with VEYRA_UPDATE_REFERENCE=1 to write a new reference.
#include <QFontInfo>

#include "commons/utils/varno_orrin_menu_bar/lib/orrin_menu_bar.h"
#include "commons/widgets/number_paginator.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_combo_box.h"
#include "commons/widgets/varno_data_table_pager.h"
#include "kit_test_support.h"

namespace {

using kit_test::inWindow;
using kit_test::KitTest;

class MenusReferenceTest : public KitTest {};

TEST_F(MenusReferenceTest, MenuBarComboListAndPagerLookLikeTheReference) {
  ASSERT_TRUE(QFontInfo(varnoFont(14)).family().contains("Noto Sans CJK"))
      << "the Noto Sans CJK SC font (Debian fonts-noto-cjk) is needed";
  host->resize(680, 360);
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, Qt::white);
  host->setPalette(palette);

  const auto leaf = [](const QString& title) { return OrrinMenuItem::create(title); };
  auto top = OrrinMenuItem::create(
      "云手机管理", {.children = {OrrinMenuItem::create("授权", {.children = {leaf("授权云手机")}}),
                                  leaf("转移"), leaf("重启")}});
  auto* bar = new OrrinMenuBar({top, leaf("分组管理")}, 280, OrrinMenuBarMode::hover, host.get());
  bar->move(16, 12);

  auto* combo = new VarnoComboBox(
      {.items = {"13800001111", "13912345678", "15000001380"}, .text = "138"}, host.get());
  combo->setGeometry(330, 12, 280, 36);

  // The pager reads a table that is not on screen.
  auto* table = new VarnoPagedTable({.columns = {{.key = "name", .header = "名称"}},
                                     .loader = [](int, int count) -> QCoro::Task<PagedTablePage> {
                                       co_return PagedTablePage{125, QList<PagedTableRow>(count)};
                                     },
                                     .rowsPerPage = 20});
  table->reload();
  auto* pager = new VarnoDataTablePager(table->controller(), {10, 20, 50, 100, 200}, nullptr,
                                        std::nullopt, host.get());
  pager->setGeometry(0, 296, 680, 64);
  for (QWidget* widget :
       {static_cast<QWidget*>(bar), static_cast<QWidget*>(combo), static_cast<QWidget*>(pager)}) {
    widget->show();
  }
  settle();

  kit_test::movePointer(host.get(), inWindow(bar->menuWidgets().first()));
  advance(30ms);
  OrrinSubmenu* submenu = bar->menuWidgets().first()->submenuOf(top.get());
  ASSERT_NE(submenu, nullptr);
  kit_test::movePointer(host.get(), inWindow(submenu->entries().last()));
  combo->toggle();
  ASSERT_TRUE(combo->isOpen());
  advance(1s);
  settle();

  const QImage actual = host->grab().toImage();
  // Areas without text: the submenu's right part, the combo list's right end with its cancel
  // icons, and the pager's current page button.
  const QRect list = combo->listPanel()->geometry();
  const QWidget* current = pager->paginator()->buttons().at(1);
  const QList<QRect> exact{
      QRect(submenu->geometry().right() - 20, submenu->y() + 4, 16, submenu->height() - 8),
      QRect(list.right() - 30, list.top() + 2, 28, list.height() - 4),
      QRect(inWindow(current, QPoint(0, 0)), QSize(6, current->height())),
  };
  kit_test::expectMatchesReference(actual, QStringLiteral("kit_menus.png"), exact);
  delete table;
}

}  // namespace
