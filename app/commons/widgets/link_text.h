#pragma once

#include <QColor>
#include <QLabel>
#include <functional>

// A text that runs an action when clicked with the left button: the links of forms and rows.
class LinkText : public QLabel {
  Q_OBJECT

 public:
  LinkText(const QString& text, QColor color, int fontSize, std::function<void()> onTap,
           QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> _onTap;
};
