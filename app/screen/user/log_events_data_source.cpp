/*
 * Fetches a page of events, keeps its total and its object entries, and signals that they changed;
 * the rows are converted to table cells only on request. A reply without a body throws before
 * either value is touched, so the previous page stays in place. Both values are replaced before
 * the signal, so a listener sees them together.
 */
#include "screen/user/log_events_data_source.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "commons/network/model/base_response.h"
#include "commons/network/model/loose_json.h"
#include "commons/network/request/utils/user_module.h"
#include "screen/user/account/account_flow.h"

namespace {

// Turns an empty filter text into an unset one, so the request does not get it as a value.
std::optional<QString> unlessEmpty(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? text : std::nullopt;
}

// An ISO time in the local zone as "yyyy-MM-dd HH:mm:ss"; a text that does not read stays.
QString localTime(const QString& iso) {
  // A UTC time such as "2024-03-05T02:00:00.000Z" becomes "2024-03-05 10:00:00" in a UTC+8 zone.
  QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!time.isValid()) return iso;
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

QCoro::Task<void> LogEventsDataSource::refresh(int pageSize, int pageNum, LogEventFilters filters) {
  const std::optional<QString> loginType =
      filters.loginType ? std::optional<QString>(QString::number(*filters.loginType))
                        : std::nullopt;
  auto request = user_module::getLogEventsData(
      pageNum, pageSize, unlessEmpty(filters.endTime), unlessEmpty(filters.ipAddr), loginType,
      unlessEmpty(filters.mac), unlessEmpty(filters.os), unlessEmpty(filters.startTime));
  QPointer<LogEventsDataSource> self(this);
  const ApiResponse<Json> response = co_await std::move(request);
  if (self == nullptr) co_return;  // the page went while the request ran
  if (!response.data) {
    throw std::runtime_error(response.message ? response.message->toString().toStdString()
                                              : std::string("no reply"));
  }
  const BaseResponse envelope = BaseResponse::fromJson(*response.data);
  if (!envelope.isSuccess()) account_flow::showToast(QStringLiteral("获取登录数据失败"), false);
  // Limits the 64-bit total to the int range: -1 becomes 0 and 3000000000 becomes 2147483647.
  _total = static_cast<int>(std::clamp<std::int64_t>(envelope.total.value_or(0), 0, INT32_MAX));
  _rows = Json::array();
  if (envelope.data.is_array()) {
    for (const Json& event : envelope.data) {
      if (event.is_object()) _rows.push_back(event);
    }
  }
  emit changed();
}

PagedTableRow LogEventsDataSource::toRow(const Json& event) {
  PagedTableRow row;
  // value() throws on anything but an object, which is why refresh() filters the entries.
  row.key = loose_json::text(event.value("id", Json()));
  for (const auto& [key, title] : logEventsFieldsMap) {
    const Json value = event.value(key.toStdString(), Json());
    QString text;
    if (key == QStringLiteral("loginType")) {
      // Any value other than 1, a missing one included, is labelled as a logout.
      text = value == 1 ? QStringLiteral("登录") : QStringLiteral("登出");
    } else if (key == QStringLiteral("createTime")) {
      text = localTime(loose_json::text(value));
    } else {
      text = loose_json::text(value);
    }
    row.cells.append(PagedTableCell{.text = text});
  }
  return row;
}

QList<PagedTableRow> LogEventsDataSource::tableRows() const {
  QList<PagedTableRow> rows;
  for (const Json& event : _rows) rows.append(toRow(event));
  return rows;
}
