// Multipart upload (the runner's configuration: 5 MiB parts, 9 part tasks, checkpoint on)
// beside a plain single PUT of the same file with libcurl, both to a loopback s3rver, in the
// same run. Each also reports the process's peak resident memory during the transfer, which
// for the multipart upload must not grow with the file's size.
// The completion of a multipart upload (CompleteMultipartUpload, where s3rver reads the parts
// back and writes the object whole) is also measured alone: its parts are sent untimed, then
// only the completion request, as the upload sends it, is timed.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_smoke.h"
#include "hashing.h"
#include "http_exchange.h"
#include "obs_sdk.h"
#include "s3_server.h"
#include "s3_target.h"
#include "s3_xml.h"

namespace {

constexpr const char* kBucket = "bench-bucket";

struct Environment {
  std::unique_ptr<test_support::S3Server> server;
  std::string folder;
  std::map<int, std::string> files;  // size in MiB -> path

  Environment() {
    char pattern[] = "/tmp/obs-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder");
    folder = pattern;
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    server = std::make_unique<test_support::S3Server>(std::vector<std::string>{kBucket});
    obs_initialize(OBS_INIT_ALL);
    initialize_break_point_lock();
  }
  ~Environment() {
    deinitialize_break_point_lock();
    obs_deinitialize();
    server.reset();
    std::filesystem::remove_all(folder);
  }

  // A file of random bytes, written in pieces so the process never holds it in memory.
  const std::string& file(int mebibytes) {
    auto found = files.find(mebibytes);
    if (found != files.end()) return found->second;
    const std::string path = folder + "/source-" + std::to_string(mebibytes) + ".bin";
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 generator(mebibytes);
    std::string chunk(1 << 20, '\0');
    for (int i = 0; i < mebibytes; ++i) {
      for (size_t j = 0; j < chunk.size(); j += 8) {
        const uint64_t value = generator();
        std::memcpy(&chunk[j], &value, 8);
      }
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    return files.emplace(mebibytes, path).first->second;
  }
};

Environment& environment() {
  static Environment instance;
  return instance;
}

long procStatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// Starts a fresh peak: the kernel resets VmHWM to the current resident size.
void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Runs one transfer per iteration and reports throughput, the highest resident size and the
// largest growth of it during a transfer.
void measureTransfers(benchmark::State& state, int mebibytes, const std::function<bool()>& once) {
  long peakGrowthKiB = 0;
  long peakKiB = 0;
  for (auto _ : state) {
    const long before = procStatusKiB("VmRSS:");
    resetPeakMemory();
    if (!once()) {
      state.SkipWithError("the transfer failed");
      break;
    }
    const long peak = procStatusKiB("VmHWM:");
    peakKiB = std::max(peakKiB, peak);
    peakGrowthKiB = std::max(peakGrowthKiB, peak - before);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t{mebibytes} << 20));
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024;
  state.counters["peak_growth_MiB"] = static_cast<double>(peakGrowthKiB) / 1024;
}

void onResult(obs_status status, const char*, int, const obs_file_part_info*, void* data) {
  *static_cast<obs_status*>(data) = status;
}

// The options of an upload to the bench bucket; `host` must outlive them.
obs_options uploadOptions(const std::string& host) {
  obs_options options;
  init_obs_options(&options);
  options.bucket_options.host_name = host.c_str();
  options.bucket_options.bucket_name = kBucket;
  options.bucket_options.protocol = OBS_PROTOCOL_HTTP;
  options.bucket_options.access_key = test_support::S3Server::kAccessKey;
  options.bucket_options.secret_access_key = test_support::S3Server::kSecretKey;
  return options;
}

void multipartUpload(benchmark::State& state) {
  Environment& env = environment();
  const int mebibytes = static_cast<int>(state.range(0));
  const std::string& path = env.file(mebibytes);
  const std::string host = env.server->host();
  const obs_options options = uploadOptions(host);
  obs_put_properties put;
  init_put_properties(&put);
  int pause = 0;
  obs_upload_file_configuration config{path.c_str(), 5242880, nullptr, 1, 9, &pause, &put};
  obs_server_callback callback;
  init_server_callback(&callback);
  const obs_upload_file_response_handler handler{{nullptr, nullptr}, onResult, nullptr};

  measureTransfers(state, mebibytes, [&] {
    obs_status status = OBS_STATUS_TRANSFER_FAILED;
    upload_file(&options, "bench/multipart.bin", nullptr, &config, &callback, &handler, &status);
    return status == OBS_STATUS_OK;
  });
}

constexpr uint64_t kPartBytes = 5242880;  // the runner's part size
const std::string kEmptyPayloadHash = obs::toHex(obs::sha256(""));

// A multipart upload of a file with every part sent, ready for its completion: the upload id
// and the parts' numbers with their ETags. Empty when the service refused a step.
struct SentParts {
  std::string uploadId;
  std::vector<std::pair<int, std::string>> etags;
};

std::optional<SentParts> sendParts(const obs::S3Target& target, const std::string& key,
                                   const std::string& path) {
  obs::HttpSession session;
  const obs::HttpReply created =
      session.perform(target, obs::HttpRequest("POST", key, {{"uploads", ""}}, kEmptyPayloadHash));
  std::optional<std::string> uploadId = obs::xmlElementText(created.body, "UploadId");
  if (!created.ok() || !uploadId) return std::nullopt;
  SentParts sent{*uploadId, {}};
  std::ifstream in(path, std::ios::binary);
  std::string part(kPartBytes, '\0');
  for (int number = 1;; ++number) {
    in.read(part.data(), static_cast<std::streamsize>(kPartBytes));
    if (in.gcount() <= 0) break;
    part.resize(static_cast<size_t>(in.gcount()));
    obs::HttpRequest request("PUT", key,
                             {{"partNumber", std::to_string(number)}, {"uploadId", sent.uploadId}},
                             obs::toHex(obs::sha256(part)));
    request.body = part;
    const obs::HttpReply reply = session.perform(target, request);
    if (!reply.ok() || reply.etag.empty()) return std::nullopt;
    sent.etags.emplace_back(number, reply.etag);
  }
  return sent;
}

// CompleteMultipartUpload alone, as the upload sends it once its parts are stored; the parts
// are sent before each timed request, untimed.
void multipartCompletion(benchmark::State& state) {
  Environment& env = environment();
  const int mebibytes = static_cast<int>(state.range(0));
  const std::string& path = env.file(mebibytes);
  const std::string host = env.server->host();
  std::string error;
  const std::optional<obs::S3Target> target = obs::makeTarget(uploadOptions(host), error);
  if (!target) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string key = "bench/completed.bin";
  obs::HttpSession session;
  size_t parts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::optional<SentParts> sent = sendParts(*target, key, path);
    if (!sent) {
      state.SkipWithError("the parts could not be sent");
      break;
    }
    parts = sent->etags.size();
    const std::string body = obs::completeMultipartBody(sent->etags);
    obs::HttpRequest request("POST", key, {{"uploadId", sent->uploadId}},
                             obs::toHex(obs::sha256(body)));
    request.headers.emplace_back("Content-Type", "application/xml");
    request.body = body;
    state.ResumeTiming();
    const obs::HttpReply reply = session.perform(*target, request);
    // The service may report a failed completion inside a 200 reply.
    if (!reply.ok() || obs::xmlElementText(reply.body, "Error")) {
      state.SkipWithError("the completion failed");
      break;
    }
  }
  // No throughput: the completion sends no file bytes, only the list of the parts.
  state.counters["parts"] = static_cast<double>(parts);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The baseline: one unsigned PUT of the whole file, streamed from disk by libcurl.
void singlePutWithCurl(benchmark::State& state) {
  Environment& env = environment();
  const int mebibytes = static_cast<int>(state.range(0));
  const std::string& path = env.file(mebibytes);
  const std::string url = "http://" + env.server->host() + "/" + kBucket + "/bench/single.bin";

  measureTransfers(state, mebibytes, [&] {
    FILE* in = std::fopen(path.c_str(), "rb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, in);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mebibytes) << 20);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    const CURLcode result = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    std::fclose(in);
    return result == CURLE_OK && code == 200;
  });
}

// The sizes of the uploaded files in MiB. A smoke run (bench_smoke.h) uploads a file of three
// parts instead: the sizes below take tens of seconds under the sanitisers.
template <int64_t... mebibytes>
void fileSizes(benchmark::internal::Benchmark* benchmark) {
  if (bench_support::smokeRun()) {
    benchmark->Arg(12);
  } else {
    (benchmark->Arg(mebibytes), ...);
  }
}

BENCHMARK(multipartUpload)
    ->Apply(fileSizes<64, 256>)
    ->Apply(bench_support::iterations<3>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A gibibyte once, for the peak memory: it must be that of the smaller files.
BENCHMARK(multipartUpload)
    ->Apply(fileSizes<1024>)
    ->Apply(bench_support::iterations<1>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(multipartCompletion)
    ->Apply(fileSizes<64, 256>)
    ->Apply(bench_support::iterations<3>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(singlePutWithCurl)
    ->Apply(fileSizes<256>)
    ->Apply(bench_support::iterations<3>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
