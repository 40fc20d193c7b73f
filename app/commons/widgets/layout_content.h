#pragma once

#include <initializer_list>

class QLayout;
class QWidget;

// Puts `content` (none: nothing) in the place of every widget the layout holds. The old widgets
// are hidden and deleted after the current event, since one of them may be the control whose
// tap led here.
void replaceLayoutContent(QLayout* layout, QWidget* content = nullptr);

// A widget holding `items` left to right (null items are skipped), then a stretch.
QWidget* rowOf(std::initializer_list<QWidget*> items, int spacing);
