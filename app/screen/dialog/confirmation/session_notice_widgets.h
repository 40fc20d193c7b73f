#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// Pieces shared by the notices that end a session: the confirm button that dismisses the
// notice's tag, and a word-wrapped text label.
QWidget* noticeConfirmButton(const QString& tag, QWidget* parent);
QLabel* noticeText(const QString& richText, QWidget* parent);
