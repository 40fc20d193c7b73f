#include "commons/network/answer_head_guard.h"

#include <QNetworkReply>
#include <QTimer>
#include <utility>

void guardAnswerHead(QNetworkReply& reply, std::chrono::milliseconds limit,
                     std::function<void()> tooLate) {
  auto* const timer = new QTimer(&reply);
  timer->setSingleShot(true);
  timer->setInterval(limit);
  // Slots of the timer's own: Qt Network may let go of the reply's connections on its own
  // thread, and these hold nothing that thread would touch.
  QObject::connect(&reply, &QNetworkReply::requestSent, timer, qOverload<>(&QTimer::start));
  QObject::connect(&reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
  QObject::connect(&reply, &QNetworkReply::finished, timer, &QTimer::stop);
  QObject::connect(timer, &QTimer::timeout, &reply, std::move(tooLate));
}
