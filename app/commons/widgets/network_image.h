#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkReply;

// A picture loaded over HTTP(S) and drawn scaled into the widget, keeping its proportions.
// Until it arrives, and when it cannot be loaded or decoded, the widget is an empty space.
// Pictures are kept in memory by address, so a list that is built again does not load them
// again.
class NetworkImage : public QWidget {
  Q_OBJECT

 public:
  NetworkImage(const QString& url, QSize size, qreal radius = 0, QWidget* parent = nullptr);
  ~NetworkImage() override;

  QString url() const { return _url; }
  bool isLoaded() const { return !_image.isNull(); }
  const QImage& image() const { return _image; }

  QSize sizeHint() const override { return _size; }

  // The largest picture accepted, in bytes.
  static constexpr qint64 maxBytes = 8 * 1024 * 1024;

 signals:
  void loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void start();
  void finish();

  QString _url;
  QSize _size;
  qreal _radius;
  QImage _image;
  QPointer<QNetworkReply> _reply;
};
