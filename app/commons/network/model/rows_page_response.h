#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

// An answer of the shape {"total", "data", "rows", "code", "msg"} whose data is a list of
// `Row` records (absent when the answer has none; any malformed row fails the whole answer).
template <typename Row>
struct RowsPageResponse {
  std::optional<std::int64_t> total;
  std::optional<std::vector<Row>> data;
  Json rows;  // carried along unread
  std::optional<std::int64_t> code;
  std::optional<QString> msg;

  static RowsPageResponse fromJson(const Json& json) {
    return record_fields::readRecord<RowsPageResponse>(json, [](auto& r, auto&& field) {
      field("total", r.total);
      field("data", r.data);
      field("rows", r.rows);
      field("code", r.code);
      field("msg", r.msg);
    });
  }
};
