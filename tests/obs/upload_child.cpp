// Runs one upload the way the runner does (checkpoint on at its default place, 5 MiB parts,
// 9 part tasks) and prints its status; the resume test kills it partway.
//   obs_upload_child <obs.ini> <local file> <object key>

#include <cstdio>

#include "obs_sdk.h"
#include "obs_settings.h"

namespace {

void onResult(obs_status status, const char*, int, const obs_file_part_info*, void*) {
  std::printf("status %s\n", obs_get_status_name(status));
}

obs_status onReply(const obs_response_properties*, void*) { return OBS_STATUS_OK; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const obs::SettingsResult read = obs::readClientSettings(argv[1]);
  if (!read.settings) {
    std::fprintf(stderr, "%s\n", read.error.c_str());
    return 2;
  }
  set_file_path_code(OBS_PATH_CODE_UNICODE);
  obs_initialize(OBS_INIT_ALL);
  initialize_break_point_lock();

  obs_options options;
  init_obs_options(&options);
  read.settings->fill(options.bucket_options);
  obs_put_properties put;
  init_put_properties(&put);
  int pause = 0;
  obs_upload_file_configuration config{argv[2], 5242880, nullptr, 1, 9, &pause, &put};
  obs_server_callback serverCallback;
  init_server_callback(&serverCallback);
  obs_upload_file_response_handler handler{{onReply, nullptr}, onResult, nullptr};
  upload_file(&options, argv[3], nullptr, &config, &serverCallback, &handler, nullptr);

  deinitialize_break_point_lock();
  obs_deinitialize();
  return 0;
}
