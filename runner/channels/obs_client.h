#pragma once

#include "obs_sdk.h"
#include "obs_settings.h"

// The runner's one object-storage client: the SDK's bucket context, filled from the settings
// whose texts it points at. Written once before the channel exists, only read afterwards.
struct ObsClient {
  obs::ClientSettings settings;
  obs_bucket_context context{};
};

// The process's client, created on the first call under a mutex of its own: the SDK set to
// Unicode paths and initialised with its checkpoint lock, and the context filled from "obs.ini"
// in the application folder. Settings that cannot be read leave the context empty, so every
// transfer fails and reports that in its result; the reason is logged (it never holds a key).
// At the process's ordinary exit the SDK is deinitialised and the client freed.
ObsClient* GetObsClient();
