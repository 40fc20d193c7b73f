#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkReply;

// A picture from a web address, scaled to fit the widget; the placeholder asset is shown while
// it loads and when it cannot be loaded. Only http and https addresses are fetched, and only
// pictures up to maxBytes. The picture is decoded on a worker at the size it is shown (a
// picture too large to be a real one is refused, see picture_decoding), and kept in the
// bounded picture cache (PictureCache::shared()). A valid `size` fixes the widget's size; an
// invalid one (QSize()) leaves it to the parent's layout or geometry.
class NetworkImage : public QWidget {
  Q_OBJECT

 public:
  NetworkImage(const QString& placeholderAsset, QSize size, QWidget* parent = nullptr);
  ~NetworkImage() override;

  // Shows the picture at `url` ("" shows the placeholder).
  void setUrl(const QString& url);
  QString url() const { return _url; }
  // Whether the loaded picture (not the placeholder) is shown.
  bool showsPicture() const { return !_picture.isNull(); }
  // The size of the picture as decoded (device pixels); empty without one.
  QSize pictureSize() const { return _picture.size(); }
  // The key under which the picture of `url` is cached for this widget's size.
  QString cacheKey(const QString& url) const;
  // Rounds the corners of the loaded picture (0, the default, leaves them square).
  void setCornerRadius(qreal radius);

  static constexpr qint64 maxBytes = 2 * 1024 * 1024;

 signals:
  // The load of the current address ended, with the picture or without.
  void loadFinished(bool loaded);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void finished(QNetworkReply* reply);
  void decoded(const QString& url, const QImage& picture);
  // The size the picture is decoded at: the widget's, in device pixels.
  QSize shownPixels() const;

  QString _placeholder;
  QString _url;
  QImage _picture;
  qreal _radius = 0;
  QPointer<QNetworkReply> _reply;
  int _decoding = 0;  // counts the loads: a decoding that finishes late is dropped
};
