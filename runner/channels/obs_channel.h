#pragma once

#include <memory>
#include <string>

#include "engine/codec/encodable_value.h"

namespace engine {
class BinaryMessenger;
class MethodCall;
class MethodResult;
}  // namespace engine

struct ObsClient;

// The runner's end of the object-storage channel "com.channel.obs.varno/methods": upload (and
// download) requests of the UI application come in; upload progress and results go back as
// events, always sent from "Global Misc Thread".

// Creates the channel on the messenger with the standard method codec, replacing and freeing an
// earlier one; its requests go to HandleObsMethodCall with the client. Platform thread.
void RegisterObsChannel(ObsClient* client, engine::BinaryMessenger* messenger);

// Closes the channel before the engine or the client goes: stops the transfers of the client it
// serves and waits for their threads (the SDK's part threads end with them), then takes the
// channel off the messenger and frees it. Events still on their way are dropped. Platform
// thread; without a channel it does nothing.
void CloseObsChannel();

// Checks and dispatches one request and answers it exactly once:
//   "BRIX_Oss_Upload_File" {"filePath", "fileName", optional "taskId" (default: fileName),
//     "autoUpload" (32-bit integer, default 0), "cloudId", "fileMd5"}: records the auto-upload
//     fields under the task id, starts the upload and answers with the method's name;
//   "ObsDownloadFile" {"filePath", "fileName", optional "taskId"}: starts the download and
//     answers with the method's name;
//   a missing or mistyped key: the error "-1", "arguments invalid", with the key's problem as
//     details ("filePath is required"); nothing is recorded or started;
//   any other method: not implemented.
void HandleObsMethodCall(ObsClient* client, const engine::MethodCall& call,
                         std::unique_ptr<engine::MethodResult> result);

// Sends one event to the UI application on "Global Misc Thread", under the channel's mutex:
// posted there from any other thread (dropped when that thread does not run), invoked at once
// on it. No reply is awaited. An empty name does nothing; before the channel exists it throws
// std::logic_error("gOssMethodChannel is nullptr").
void PostObsEvent(const std::string& name, engine::EncodableMap map);
