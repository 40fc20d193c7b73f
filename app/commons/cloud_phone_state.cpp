/*
 * Defines the fixed set of phone connection states and finds one by its numeric code. The table
 * copies the constants on its first use, and lookups return references into that table, so states
 * are to be compared by value, not by address.
 */
#include "commons/cloud_phone_state.h"

namespace {
// The material palette's primary swatches.
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kGreen = 0xFF4CAF50;
}  // namespace

const CloudPhoneState CloudPhoneState::expired{-5, QStringLiteral("过期"), kRed};
const CloudPhoneState CloudPhoneState::failed{-4, QStringLiteral("失败"), kRed};
const CloudPhoneState CloudPhoneState::busying{-3, QStringLiteral("被占用"), kOrange};
const CloudPhoneState CloudPhoneState::closed{-2, QStringLiteral("已断开"), kRed};
const CloudPhoneState CloudPhoneState::paused{-1, QStringLiteral("已暂停"), kOrange};
const CloudPhoneState CloudPhoneState::idle{0, QStringLiteral("未连接"), kGrey};
const CloudPhoneState CloudPhoneState::starting{1, QStringLiteral("加载中"), kBlue};
const CloudPhoneState CloudPhoneState::success{2, QStringLiteral("正常"), kGreen};
const CloudPhoneState CloudPhoneState::streaming{3, QStringLiteral("推流中"), kOrange};

const std::array<CloudPhoneState, 9>& CloudPhoneState::values() {
  static const std::array<CloudPhoneState, 9> all{expired, failed,   busying, closed,   paused,
                                                  idle,    starting, success, streaming};
  return all;
}

const CloudPhoneState& CloudPhoneState::fromCode(std::optional<std::int64_t> code) {
  if (code) {
    // Compared as 64-bit numbers, so a code too large for int is not cut down: 4294967297 matches
    // nothing instead of starting (1).
    for (const CloudPhoneState& value : values()) {
      if (value._code == *code) return value;
    }
  }
  // The index follows the order in values(), where expired is 0 and idle is 5; a state inserted
  // before idle shifts it.
  return values()[5];  // idle
}

QString CloudPhoneState::toString() const {
  return QStringLiteral("CloudPhoneState(%1, \"%2\")").arg(_code).arg(_text);
}
