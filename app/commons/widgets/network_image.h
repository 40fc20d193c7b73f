#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

#include "commons/network/transfer_rate_guard.h"
#include "commons/utils/clock_timer.h"
#include "commons/utils/shared_clock_wait.h"
#include "commons/widgets/picture_decode_queue.h"
#include "commons/widgets/picture_fetch.h"
#include "commons/widgets/picture_retries.h"

// A picture from a web address, scaled to fit the widget; the placeholder asset is shown while
// it loads and when it cannot be loaded. Only http and https addresses are fetched, and only
// pictures up to maxBytes. The picture is decoded at the size it is shown, on the pictures' own
// workers (PictureDecodeQueue::shared(); a picture too large to be a real one, or one that is not
// a raster picture, is refused, see picture_decoding), and kept in the bounded picture cache
// (PictureCache::shared()). A valid `size` fixes the widget's size; an invalid one (QSize())
// leaves it to the parent's layout or geometry. Such a widget decodes nothing before it is given
// a size, and decodes again when it grows beyond the size its picture was decoded for (once a
// burst of resizes has settled), from the fetched bytes kept in the cache or, when they have
// gone, fetched again.
//
// The bytes waiting to be decoded in the whole process are bounded, those on their way
// included: a fetch (PictureFetch) keeps room for the bytes it has received and its read-ahead,
// within the length announced, and reads no further while there is none; bytes at hand that find
// no room (kept for a first size, or for a larger one) are let go and taken again in the widget's
// turn. A picture on screen goes before the others (row icons of rows not shown) wherever it waits.
// A fetch ends below a minimum rate, at a deadline, and when its answer's head has not ended a
// few seconds after its request. A decoding it no longer needs (another address, the widget
// gone) is dropped. A fetch that failed on the way (the link, a time-out, the server's own
// trouble) pauses its address for all the widgets that show it (PictureRetries::shared(): a few
// seconds, longer after each failure, until one succeeds); meanwhile they show what a failed
// picture shows and ask nothing. Once the pause is over, a widget that is shown tries again by
// itself, so that a picture in sight comes back when its host does, and one that is not tries
// when it is next shown, laid out or given the same address; one widget tries for all, the others
// waiting for its outcome, which only the widgets of that address hear of. A picture refused, or
// an address that is not found, is not tried again.
class NetworkImage : public QWidget {
  Q_OBJECT

 public:
  NetworkImage(const QString& placeholderAsset, QSize size, QWidget* parent = nullptr);
  ~NetworkImage() override;

  // Shows the picture at `url` ("" shows the placeholder); the same address again tries again a
  // fetch that failed on the way, once its address's pause is over.
  void setUrl(const QString& url);
  QString url() const { return _url; }
  // Whether the loaded picture (not the placeholder) is shown.
  bool showsPicture() const { return !_picture.isNull(); }
  // The size of the picture as decoded (device pixels); empty without one.
  QSize pictureSize() const { return _picture.size(); }
  // Whether the picture is on its way: being fetched (or waiting for its turn to be), waiting for
  // a burst of resizes to settle, waiting for room to decode, or being decoded. Fetched bytes that
  // wait for the widget's first size do not count.
  bool loading() const;
  // The key under which the picture of `url` is cached for this widget's size.
  QString cacheKey(const QString& url) const;
  // Rounds the corners of the loaded picture (0, the default, leaves them square).
  void setCornerRadius(qreal radius);

  static constexpr qint64 maxBytes = PictureFetch::maxBytes;
  // A fetch that falls below this rate ends as a failed one; tests shorten the window.
  static TransferRateGuard::Limits& fetchMinimumRate();
  // The longest a fetch may take, whatever its rate; tests shorten it.
  static std::chrono::milliseconds& fetchDeadline();
  // How long the widget's size must stay still before the picture is decoded for it.
  static constexpr std::chrono::milliseconds resizeSettling{100};

 signals:
  // The load of the current address ended, with the picture or without.
  void loadFinished(bool loaded);
  // A decoding on the worker gave the picture shown now, at `pixels` (device pixels): the first
  // one of an address, and each one after the widget grew.
  void pictureDecoded(QSize pixels);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Takes the next step towards a picture that fits the shown size: the cached picture for that
  // size, a decoding of the bytes at hand or kept in the cache, or a fetch. Does nothing while
  // a step is under way (its end calls again) or when the picture shown already fits.
  void load();
  void fetch();
  void fetched(std::optional<PictureFetch::Fetched> fetched);
  // The picture cannot be shown: the widget shows what a failed picture shows, until it may try
  // again when `mayTryAgain` (the fetch failed on the way, or its address is paused).
  void fail(bool mayTryAgain);
  // Ends the fetch under way, if any.
  void dropFetch();
  // Queues the bytes' decoding, or waits for room for them (its turn calls roomMade).
  void decode(const QByteArray& bytes, QSize shown);
  void decoded(const QByteArray& bytes, QSize shown, const QImage& picture);
  // Its turn came: with the room kept for it, the next step is taken.
  void roomMade(PictureDecodeQueue::Claim room);
  // On screen, the widget's fetches, waits and decodings go before those of the others.
  PictureDecodeQueue::Priority priority() const;
  // Shown, and not scrolled out of sight.
  bool inSight() const;
  void reportLoad(bool loaded);
  // Loads again after a fetch that failed on the way, unless its address is paused.
  void tryAgain();
  // Whether the widget was given a size: before it is laid out it only has Qt's default one.
  bool hasSize() const;
  // Whether a picture decoded for the widget's size now would be larger than the one shown.
  bool outgrown() const;
  // The size the picture is decoded at: the widget's, in device pixels.
  QSize shownPixels() const;

  QString _placeholder;
  QString _url;
  QImage _picture;
  QSize _decodedFor;          // the shown size the picture was decoded to fit
  QByteArray _fetched;        // bytes fetched and not yet handed to a decoding
  QSize _decodingFor;         // the shown size a decoding under way is for (invalid: none)
  bool _failed = false;       // the address gave no picture: it is not tried again unless
  bool _mayTryAgain = false;  // its fetch failed on the way
  bool _reported = false;     // loadFinished was emitted for the address
  qreal _radius = 0;
  PictureFetch* _fetch = nullptr;       // the fetch under way, a child
  PictureDecodeQueue::Claim _decoding;  // the decoding under way (see _decodingFor)
  PictureDecodeQueue::Claim _waiting;   // the wait for room to decode
  PictureDecodeQueue::Claim _room;      // room kept for bytes at hand or for the next step
  ClockTimer _resized;
  // When the fetch under way began (on the process's clock), and its address's trial when it
  // tries the address after a pause.
  std::chrono::milliseconds _fetchBegunAt{0};
  PictureRetries::Trial _trial;
  SharedClockWait _retry;  // tries again once the address's pause is over
  // The news of the address's turn from its other pictures, held while the widget shows it.
  PictureRetries::Watch _watch;
};
