#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The frame of a home-frame page: its title at the top left and, below it, the page's body,
// which the page's own screen fills.
class PageFrame : public QWidget {
  Q_OBJECT

 public:
  explicit PageFrame(const QString& title, QWidget* parent = nullptr);

  QString title() const;
  // The layout under the title that holds the page's content.
  QVBoxLayout* body() const { return _body; }

 private:
  QLabel* _title;
  QVBoxLayout* _body;
};
