#pragma once

#include <QString>

class QScrollArea;

// Thin grey scroll bars (6 wide or high) without arrows, for the kit's lists and tables.
QString thinScrollBarsStyleSheet();

// A scroll area inside a panel: no frame, no background of its own, and thin scroll bars that
// show only when the content does not fit.
void styleThinScrollArea(QScrollArea* area);
