#pragma once

#include "brix_client_sink.h"
#include "recording_sink.h"

namespace vendor_test {

// Records every call of brix_client_dll.
using RecordingBrixSink = RecordingSink<IBrixClientSink>;

}  // namespace vendor_test
