#pragma once

// The menu bar with hover submenus: the bar, its items and the views of one item.
#include "commons/utils/varno_orrin_menu_bar/lib/src/menu_widget.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_bar.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_item.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/widgets/button_item_widget.h"
