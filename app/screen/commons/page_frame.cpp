/*
 * Lays out a page as a vertical stack: a title label of fixed height on top and, below it, an
 * empty content widget that takes the remaining height. A page adds its own widgets through the
 * layout that body() returns, as the frame does not touch the content after construction.
 */
#include "screen/commons/page_frame.h"

#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/varno_style.h"

PageFrame::PageFrame(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  _title = new QLabel(title, this);
  _title->setObjectName(QStringLiteral("pageTitle"));
  _title->setFont(varnoFont(18, QFont::Bold));
  QPalette palette = _title->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(VarnoColors::textDark));
  _title->setPalette(palette);
  _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(_title);
  // The body fills the rest of the page, also while the page puts nothing into it.
  auto* content = new QWidget(this);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  _body = new QVBoxLayout(content);
  _body->setContentsMargins(0, 0, 0, 0);
  // The title has no stretch, so all spare height goes here.
  layout->addWidget(content, 1);
}

QString PageFrame::title() const { return _title->text(); }
