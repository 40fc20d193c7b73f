#pragma once

#include <QString>
#include <vector>

#include "database/device.h"

class ProviderContainer;

// Which selected phones a batch operation acts on. A phone lent to the user with view rights
// only (authType 2, isAuthorizedOperate 0) is never operated.
namespace operable_devices {

bool isOperable(const Device& device);

// The rows of the control area whose tile is ticked, in the order they were placed.
std::vector<Device> tickedRows(ProviderContainer& container);
// Those of them that may be operated.
std::vector<Device> operableTickedRows(ProviderContainer& container);
std::vector<Device> operableOnly(const std::vector<Device>& devices);

// The device ids and the pod ids of the rows, in their order.
std::vector<QString> idsOf(const std::vector<Device>& devices);
std::vector<QString> cloudIdsOf(const std::vector<Device>& devices);

}  // namespace operable_devices
