/*
 * Gives a label and a combo box the same hint look from one set of constants, so both change
 * together.
 */
#include "commons/widgets/varno_dropdown_hint.h"

#include <QComboBox>

#include "commons/widgets/varno_style.h"

const QString VarnoDropdownHint::hintText = QStringLiteral("多选");

VarnoDropdownHint::VarnoDropdownHint(Qt::Alignment alignment, QWidget* parent)
    : QLabel(hintText, parent) {
  setFont(varnoFont(fontSize));
  setAlignment(alignment);
  setWordWrap(false);
  setMinimumHeight(minimumSlotHeight);
  // The widget's palette is read-only here, so a copy is changed and set back; the other colour
  // roles stay as they were.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, QColor::fromRgba(color));
  setPalette(colours);
}

// `dropdown` must not be null.
void applyDropdownHint(QComboBox* dropdown) {
  dropdown->setPlaceholderText(VarnoDropdownHint::hintText);
  QPalette colours = dropdown->palette();
  colours.setColor(QPalette::PlaceholderText, QColor::fromRgba(VarnoDropdownHint::color));
  dropdown->setPalette(colours);
  dropdown->setFont(varnoFont(VarnoDropdownHint::fontSize));
  dropdown->setMinimumHeight(VarnoDropdownHint::minimumSlotHeight);
}
