#pragma once

// Object-storage client: the C interface the runner calls to move files to and from the
// service's bucket. Transfers go over the S3 multipart-upload protocol (libcurl, AWS Signature
// Version 4). Every transfer blocks its caller, reports progress while it runs and its outcome
// exactly once, and can resume from a checkpoint file after an interruption.
//
// Local paths are UTF-8 byte strings. Texts handed to callbacks are valid only during the call.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OBS_API __attribute__((visibility("default")))
#else
#define OBS_API
#endif

typedef enum obs_status {
  OBS_STATUS_OK = 0,
  OBS_STATUS_INVALID_ARGUMENT,
  OBS_STATUS_NOT_INITIALIZED,
  OBS_STATUS_OPEN_FILE_FAILED,
  OBS_STATUS_READ_FILE_FAILED,
  OBS_STATUS_WRITE_FILE_FAILED,
  OBS_STATUS_LOCAL_FILE_CHANGED,
  OBS_STATUS_NAME_LOOKUP_FAILED,
  OBS_STATUS_CONNECTION_FAILED,
  OBS_STATUS_TLS_FAILED,
  OBS_STATUS_TIMEOUT,
  OBS_STATUS_TRANSFER_FAILED,
  OBS_STATUS_BAD_RESPONSE,
  OBS_STATUS_PAUSED,
  OBS_STATUS_ACCESS_DENIED,
  OBS_STATUS_INVALID_ACCESS_KEY_ID,
  OBS_STATUS_SIGNATURE_DOES_NOT_MATCH,
  OBS_STATUS_NO_SUCH_BUCKET,
  OBS_STATUS_NO_SUCH_KEY,
  OBS_STATUS_NO_SUCH_UPLOAD,
  OBS_STATUS_INVALID_PART,
  OBS_STATUS_ENTITY_TOO_SMALL,
  OBS_STATUS_INVALID_RANGE,
  OBS_STATUS_PRECONDITION_FAILED,
  OBS_STATUS_REQUEST_TIME_TOO_SKEWED,
  OBS_STATUS_SERVICE_UNAVAILABLE,
  OBS_STATUS_SERVER_ERROR,
  OBS_STATUS_HTTP_ERROR,
  OBS_STATUS_COUNT
} obs_status;

// How local paths are given. Both codes mean UTF-8 on this platform.
typedef enum obs_path_code { OBS_PATH_CODE_ANSI = 0, OBS_PATH_CODE_UNICODE = 1 } obs_path_code;

#define OBS_INIT_ALL 1

typedef enum obs_protocol { OBS_PROTOCOL_HTTPS = 0, OBS_PROTOCOL_HTTP = 1 } obs_protocol;

// Where and as whom requests go. Zero fields take the defaults: HTTPS, region "us-east-1",
// no security token. host_name may carry a ":port".
typedef struct obs_bucket_context {
  const char* host_name;
  const char* bucket_name;
  obs_protocol protocol;
  const char* access_key;
  const char* secret_access_key;
  const char* security_token;
  const char* region;
} obs_bucket_context;

// Network limits; zero takes the default (10 s to connect, abort after 60 s without progress).
typedef struct obs_request_options {
  int connect_timeout_seconds;
  int stall_timeout_seconds;
} obs_request_options;

typedef struct obs_options {
  obs_bucket_context bucket_options;
  obs_request_options request_options;
} obs_options;

typedef struct obs_put_properties {
  const char* content_type;  // NULL: the server's default
} obs_put_properties;

typedef struct obs_get_conditions {
  const char* if_match_etag;  // NULL: any version of the object
} obs_get_conditions;

// Asks the storage service to call a URL once an upload is stored. The S3 protocol has no such
// request; a transfer given a callback URL is refused with OBS_STATUS_INVALID_ARGUMENT.
typedef struct obs_server_callback {
  const char* callback_url;
  const char* callback_host;
  const char* callback_body;
  const char* callback_body_type;
} obs_server_callback;

typedef enum obs_encryption_type {
  OBS_ENCRYPTION_NONE = 0,
  OBS_ENCRYPTION_SERVER_MANAGED = 1,  // the service encrypts the object with its own keys
} obs_encryption_type;

typedef struct obs_encryption_params {
  obs_encryption_type type;
} obs_encryption_params;

typedef struct obs_upload_file_configuration {
  const char* upload_file;      // local path
  uint64_t part_size;           // 0: 5 MiB; kept between 5 MiB and 5 GiB
  const char* checkpoint_file;  // NULL: the default place in the user's cache folder
  int enable_checkpoint;        // non-zero: resumable
  int task_num;                 // parts in flight at once (at least 1)
  int* pause_flag;              // NULL or a flag that, once non-zero, stops the transfer
                                // (read atomically; requests in flight are cut off)
  obs_put_properties* put_properties;
} obs_upload_file_configuration;

typedef struct obs_download_file_configuration {
  const char* download_file;  // local path; written whole once every part has arrived
  uint64_t part_size;         // 0: 5 MiB
  const char* checkpoint_file;
  int enable_checkpoint;
  int task_num;
  int* pause_flag;
} obs_download_file_configuration;

typedef struct obs_response_properties {
  int http_status;
  const char* request_id;
  const char* etag;  // NULL when the response carries none
  uint64_t content_length;
} obs_response_properties;

typedef struct obs_error_details {
  const char* code;     // the service's error code, NULL when there was no reply
  const char* message;  // the service's or the transport's text
  const char* request_id;
} obs_error_details;

typedef enum obs_part_status {
  OBS_PART_NOT_STARTED = 0,
  OBS_PART_SUCCEEDED = 1,
  OBS_PART_FAILED = 2,
} obs_part_status;

typedef struct obs_file_part_info {
  int part_num;  // from 1
  uint64_t start_byte;
  uint64_t part_size;
  obs_part_status status;
} obs_file_part_info;

// Called for every reply of the service; anything but OBS_STATUS_OK stops the transfer with
// that status. A request cut off before its final reply (by a pause, or after only an interim
// "100 Continue") had no reply.
typedef obs_status(obs_response_properties_callback)(const obs_response_properties* properties,
                                                     void* callback_data);
// Called once when a transfer ends, before its result callback.
typedef void(obs_response_complete_callback)(obs_status status, const obs_error_details* error,
                                             void* callback_data);
// Called while a transfer runs; transferred never decreases and a successful transfer ends
// with transferred == total.
typedef void(obs_progress_callback)(double progress, uint64_t transferred, uint64_t total,
                                    void* callback_data);
// Called exactly once at the end of a transfer.
typedef void(obs_upload_file_callback)(obs_status status, const char* result_message,
                                       int part_count, const obs_file_part_info* parts,
                                       void* callback_data);
typedef void(obs_download_file_callback)(obs_status status, const char* result_message,
                                         int part_count, const obs_file_part_info* parts,
                                         void* callback_data);

typedef struct obs_response_handler {
  obs_response_properties_callback* properties_callback;
  obs_response_complete_callback* complete_callback;
} obs_response_handler;

typedef struct obs_upload_file_response_handler {
  obs_response_handler response_handler;
  obs_upload_file_callback* upload_file_callback;
  obs_progress_callback* progress_callback;
} obs_upload_file_response_handler;

typedef struct obs_download_file_response_handler {
  obs_response_handler response_handler;
  obs_download_file_callback* download_file_callback;
  obs_progress_callback* progress_callback;
} obs_download_file_response_handler;

OBS_API void set_file_path_code(obs_path_code code);
OBS_API obs_status obs_initialize(int init_flags);
OBS_API void obs_deinitialize(void);

// Checkpoint files are used only between these two calls; each file serves one transfer at a
// time (a second transfer on a busy file runs without a checkpoint).
OBS_API obs_status initialize_break_point_lock(void);
OBS_API void deinitialize_break_point_lock(void);

OBS_API void init_obs_options(obs_options* options);
OBS_API void init_put_properties(obs_put_properties* properties);
OBS_API void init_get_properties(obs_get_conditions* conditions);
OBS_API void init_server_callback(obs_server_callback* callback);

// Uploads a local file under the object key `key`, in parts. Blocks until the upload has ended.
// A checkpoint naming a multipart upload that the service no longer holds (aborted, expired or
// completed already) is dropped and the file sent anew, once.
OBS_API void upload_file(const obs_options* options, const char* key,
                         const obs_encryption_params* encryption,
                         const obs_upload_file_configuration* upload_config,
                         const obs_server_callback* server_callback,
                         const obs_upload_file_response_handler* handler, void* callback_data);

// Downloads the object `key` into a local file with ranged reads. Blocks until it has ended.
// When the service refuses the first read, the outcome carries the service's own error code and
// the HTTP status it came with.
OBS_API void download_file(const obs_options* options, const char* key, const char* version_id,
                           const obs_get_conditions* get_conditions,
                           const obs_encryption_params* encryption,
                           const obs_download_file_configuration* download_config,
                           const obs_download_file_response_handler* handler, void* callback_data);

// A printable name of a status ("OK", "NoSuchBucket", ...); "Unknown" for other values.
OBS_API const char* obs_get_status_name(obs_status status);

#ifdef __cplusplus
}
#endif
