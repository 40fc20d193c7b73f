#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "commons/network/http/body_reader.h"
#include "commons/network/model/json_reader.h"
#include "database/device.h"

// The device list answer read straight from its bytes into device rows, for the sync of
// thousands of phones: one SIMD parse and one pass over each record's keys, without a JSON tree
// or a server record in between.
//
// It takes the common answer only: a JSON map with the code 200 and a "data" list whose every
// record the ordinary decoding (DevicesListResponse, then Device::fromJson) accepts, each key at
// most once. Anything else (a value of another type, a key given twice, a number beyond 64
// bits, a body that is not JSON) it leaves to the ordinary path, which then gives the same rows
// or the same error as without the reader. The row keys are checked later, by the insert, on
// either path.
struct DeviceListAnswer {
  Json envelope;             // the answer's other keys, in their order
  std::vector<Device> rows;  // the "data" list, in its order
};

// None when the ordinary path must read the body.
std::optional<DeviceListAnswer> readDeviceList(const QByteArray& bytes);

// The reader handed to the device list request: read() gives the envelope without its list and
// keeps the rows for takeRows(), or gives the whole body parsed as JSON and keeps none.
class DeviceListReader final : public BodyReader {
 public:
  Json read(const QByteArray& bytes) override;
  // The rows the reader took from the answer, once; none when it left the list in the JSON.
  std::optional<std::vector<Device>> takeRows();

 private:
  std::optional<std::vector<Device>> _rows;
};
