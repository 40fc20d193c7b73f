#pragma once

// The kind of device tree asking whether a phone may be ticked: each operation dialog that
// picks phones (authorisation, transfer, scheduled restarts, renewal, exchange codes, cloud-disk
// pushes) has its own; the device page itself asks with `unset`.
enum class DeviceTreeType { unset, authorize, transfer, schedule, renewal, exchange, netdisk };
