// The network picture without a size of its own: built quietly, and sized by its parent, as the
// promotion strip builds it.
#include <QString>
#include <QStringList>
#include <QWidget>

#include "commons/widgets/network_image.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;

class NetworkImageTest : public KitTest {};

// Qt's warnings while it lives, also passed on to the handler before it.
class QtWarnings {
 public:
  QtWarnings() { _previous = qInstallMessageHandler(&QtWarnings::record); }
  ~QtWarnings() { qInstallMessageHandler(_previous); }
  static QStringList& seen() {
    static QStringList messages;
    return messages;
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) seen() << message;
    if (_previous != nullptr) _previous(type, context, message);
  }
  static inline QtMessageHandler _previous = nullptr;
};

TEST_F(NetworkImageTest, WithoutASizeItIsBuiltQuietlyAndTakesTheGeometryItIsGiven) {
  QtWarnings::seen().clear();
  QWidget strip(host.get());
  NetworkImage* picture = nullptr;
  {
    QtWarnings warnings;
    picture = new NetworkImage(QString(), QSize(), &strip);
  }
  EXPECT_TRUE(QtWarnings::seen().isEmpty()) << QtWarnings::seen().join('\n').toStdString();
  strip.resize(600, 60);
  strip.show();
  picture->setGeometry(strip.rect());
  EXPECT_EQ(picture->size(), QSize(600, 60));

  // A size of its own stays as it is.
  NetworkImage fixed(QString(), QSize(16, 16), &strip);
  fixed.setGeometry(strip.rect());
  EXPECT_EQ(fixed.size(), QSize(16, 16));
}

}  // namespace
