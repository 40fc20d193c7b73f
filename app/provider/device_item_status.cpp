#include "provider/device_item_status.h"

#include <chrono>

#include "commons/methods.h"

namespace device_item_status {

namespace {

DeviceItemCheckableAttribute badge(const char* label, QRgb color, std::optional<QString> icon) {
  return {false, QString::fromUtf8(label), QColor::fromRgba(color), std::move(icon)};
}

const DeviceItemCheckableAttribute kPlain{};
const DeviceItemCheckableAttribute kFrozen =
    badge("已冻结", 0xFF00AFFF, QStringLiteral("assets/svg/icon_device_frozen.svg"));
const DeviceItemCheckableAttribute kLentOut =
    badge("已授权", 0xFFFE9325, QStringLiteral("assets/svg/icon_yj_Authorization.svg"));
const DeviceItemCheckableAttribute kLentView =
    badge("可查看", 0xFF00BE32, QStringLiteral("assets/svg/icon_yj_Watch.svg"));
const DeviceItemCheckableAttribute kLentControl =
    badge("可控制", 0xFFFF480A, QStringLiteral("assets/svg/icon_yj_Control.svg"));
const DeviceItemCheckableAttribute kTransferred = badge("已转移一次", 0xFFFF0000, std::nullopt);
const DeviceItemCheckableAttribute kScheduled = badge("定时任务", 0xFFFF0000, std::nullopt);
const DeviceItemCheckableAttribute kShort = badge("少于24小时", 0xFFFF0000, std::nullopt);

// Whole hours from the device's server time to `target`, truncated toward zero; none when
// either time is missing or unreadable.
std::optional<qint64> hoursFromNow(const Device& device, const std::optional<QString>& target) {
  if (!device.now || !target) return std::nullopt;
  try {
    const auto span = methods::getDuration(*device.now, *target);
    return std::chrono::duration_cast<std::chrono::hours>(span).count();
  } catch (const methods::MethodsError&) {
    return std::nullopt;
  }
}

}  // namespace

DeviceItemCheckableAttribute getDeviceItemCheckableAttribute(const Device& device,
                                                             DeviceTreeType treeType) {
  const bool authorizeOrTransfer =
      treeType == DeviceTreeType::authorize || treeType == DeviceTreeType::transfer;
  if (device.freezeStatus == 1) return kFrozen;
  if (device.authType == 1) return kLentOut.copyWith(!authorizeOrTransfer);
  if (device.authType == 2) {
    if (device.isAuthorizedOperate == 0) {
      return kLentView.copyWith(!authorizeOrTransfer && treeType != DeviceTreeType::schedule &&
                                treeType != DeviceTreeType::netdisk);
    }
    if (device.isAuthorizedOperate == 1) return kLentControl.copyWith(!authorizeOrTransfer);
    return kPlain;
  }
  if (treeType == DeviceTreeType::transfer && device.shiftTime) {
    // A shift time that cannot be measured against the server's time counts as recent: the
    // phone is not offered for another transfer rather than offered wrongly.
    const std::optional<qint64> hours = hoursFromNow(device, device.shiftTime);
    if (!hours || *hours >= -23) return kTransferred;
  }
  if (!authorizeOrTransfer) return kPlain;
  if (device.isMacro == 1) return kScheduled;
  // Likewise an unknown rental time left counts as short.
  const std::optional<qint64> left = hoursFromNow(device, device.endTime);
  if (!left || *left < 24) return kShort;
  return kPlain;
}

}  // namespace device_item_status
