#pragma once

#include <QObject>
#include <QString>

#include "commons/widgets/varno_text_field/text_editing_value.h"

// The holder of a field's text and selection. A field and its owner both read and change it;
// every change of the value is announced.
class TextEditingController : public QObject {
  Q_OBJECT

 public:
  explicit TextEditingController(const QString& text = {}, QObject* parent = nullptr);

  QString text() const { return _value.text; }
  // Replaces the text and puts the cursor at its end.
  void setText(const QString& text);
  TextEditingValue value() const { return _value; }
  void setValue(const TextEditingValue& value);
  void clear() { setText(QString()); }

 signals:
  void changed();

 private:
  TextEditingValue _value;
};
