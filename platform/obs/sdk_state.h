#pragma once

// Process-wide state of the client: global initialisation and the checkpoint lock.

#include <string>

namespace obs {

// A running transfer's hold on the global initialisation: libcurl stays set up until the last
// transfer has ended, even when the client is deinitialised meanwhile.
class SdkUse {
 public:
  // False when the client is not initialised.
  bool acquire();
  ~SdkUse();
  SdkUse() = default;
  SdkUse(const SdkUse&) = delete;
  SdkUse& operator=(const SdkUse&) = delete;

 private:
  bool _held = false;
};

// One transfer's hold on a checkpoint file. Empty when checkpoints cannot be used now: the
// checkpoint lock is not initialised or another transfer holds the same file.
class CheckpointClaim {
 public:
  CheckpointClaim() = default;
  static CheckpointClaim claim(const std::string& path);
  ~CheckpointClaim();
  CheckpointClaim(CheckpointClaim&& other) noexcept;
  CheckpointClaim& operator=(CheckpointClaim&& other) noexcept;
  CheckpointClaim(const CheckpointClaim&) = delete;
  CheckpointClaim& operator=(const CheckpointClaim&) = delete;

  bool held() const { return !_path.empty(); }
  const std::string& path() const { return _path; }

 private:
  explicit CheckpointClaim(std::string path) : _path(std::move(path)) {}
  void release();
  std::string _path;
};

}  // namespace obs
