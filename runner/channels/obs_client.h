#pragma once

#include "channels/obs_transfer_threads.h"
#include "obs_sdk.h"
#include "obs_settings.h"

// The runner's one object-storage client: the SDK's bucket context, filled from the settings
// whose texts it points at, and the threads of its transfers. The context is written once before
// the channel exists, only read afterwards.
struct ObsClient {
  obs::ClientSettings settings;
  obs_bucket_context context{};
  // Last, so that its destruction stops and joins the transfers before the texts go.
  ObsTransferThreads transfers;
};

// The process's client, created on the first call under a mutex of its own: the SDK set to
// Unicode paths and initialised with its checkpoint lock, and the context filled from "obs.ini"
// in the application folder. Settings that cannot be read leave the context empty, so every
// transfer fails and reports that in its result; the reason is logged (it never holds a key).
// At the process's ordinary exit the client is closed (CloseObsClient).
ObsClient* GetObsClient();

// Stops the client's transfers and waits for their threads, then deinitialises the SDK and
// frees the client; a later GetObsClient creates a new one. Close the channel first
// (CloseObsChannel): its handler uses the client it was registered with.
void CloseObsClient();
