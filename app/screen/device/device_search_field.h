#pragma once

#include <QString>
#include <functional>

class NormalVarnoTextField;
class QWidget;

// The search over the phones' names of the device page and the operation dialogs' tree: hint
// "搜索云手机名称", the grey search icon in front, a clear button, starting with `text`. Every
// change waits 500 ms under the one key "filterDevices" (a change in either field cancels a
// pending one of the other) before `filter` gets the text; `filter` may run after the field is
// gone, so it must not hold on to widgets.
NormalVarnoTextField* deviceSearchField(int height, const QString& text,
                                        std::function<void(const QString&)> filter,
                                        QWidget* parent);
