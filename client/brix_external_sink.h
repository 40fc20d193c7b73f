#pragma once

#include "brix_client_sink.h"

// What a client's owner receives, in slot order: frames (0), clipboard text (1), events {kind,
// code} (2), rotation (3) and a spare slot (4) that this library never calls.
//
// It is the vendor library's own sink interface rather than a look-alike: on the vendor stack
// brix_client_dll calls the very object given to setSink, so both stacks must see one type
// (two unrelated classes with equal slots would only agree by accident of layout).
using BrixExternalSink = IBrixClientSink;
