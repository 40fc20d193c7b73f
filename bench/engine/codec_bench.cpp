// The standard message codec against nlohmann's CBOR for the same data, in the same run:
// a "StartPreview" call's list of 200 pod records, and a 1 MiB byte list.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/codec/standard_message_codec.h"

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using Json = nlohmann::json;

// Both record builders loop to this count, so the two codecs get lists of equal length.
constexpr int kPods = 200;
constexpr std::size_t kBytes = 1 << 20;

// The index is appended as decimal text, so "1780" with i = 7 gives "17807"; texts vary in length
// by up to two characters over the list.
std::string PodText(const char* prefix, int i) { return prefix + std::to_string(i); }

// One pod record as "StartPreview" carries it, as an EncodableMap or as a JSON object.
template <typename Record>
Record Pod(int i) {
  // One braced list serves both types: nlohmann turns a list made up only of pairs that start with
  // a string into an object, not an array. A key that isn't a string would change the JSON shape.
  return Record{
      {"id", PodText("1780", i)},
      {"podId", PodText("pod-2c9a6f1e-", i)},
      {"subSupplierCode", "lumoyun"},
      {"code", PodText("VM010024", i)},
      {"name", PodText("云手机-", i)},
      {"controllable", true},
      {"connectUrl", PodText("10.12.0.", i % 250)},
      {"connectPort", "9100"},
      {"connectToken", PodText("c2Vzc2lvbi10b2tlbi1mb3ItcG9k", i)},
      {"state", std::int32_t{1}},
  };
}

EncodableValue PodRecords() {
  EncodableList pods;
  for (int i = 0; i < kPods; ++i) pods.emplace_back(Pod<EncodableMap>(i));
  return EncodableValue(std::move(pods));
}

Json PodRecordsJson() {
  // Starting from an explicit array keeps the result a list even if kPods were zero; a default
  // Json would stay null.
  Json pods = Json::array();
  for (int i = 0; i < kPods; ++i) pods.push_back(Pod<Json>(i));
  return pods;
}

std::vector<std::uint8_t> Payload() {
  std::vector<std::uint8_t> bytes(kBytes);
  // The cast keeps the low byte: i = 2 gives 262, stored as 6. As 131 is odd, the bytes run
  // through all 256 values before repeating.
  for (std::size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131);
  return bytes;
}

const auto& Codec() { return engine::StandardMessageCodec::GetInstance(); }

void BM_Codec_EncodePods(benchmark::State& state) {
  const EncodableValue value = PodRecords();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    Codec().EncodeMessage(value, out);
    benchmark::DoNotOptimize(out.data());
  }
  // This counts encoded bytes, taken from the last message. The two formats may differ in size for
  // the same records, so compare time per iteration as well as throughput.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

void BM_Cbor_EncodePods(benchmark::State& state) {
  const Json value = PodRecordsJson();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    // to_cbor appends to the vector, so without this the output would grow with each iteration.
    // Clearing keeps the capacity, which leaves later iterations little to allocate.
    out.clear();
    Json::to_cbor(value, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

void BM_Codec_DecodePods(benchmark::State& state) {
  const auto bytes = Codec().EncodeMessage(PodRecords());
  for (auto _ : state) benchmark::DoNotOptimize(Codec().DecodeMessage(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_Cbor_DecodePods(benchmark::State& state) {
  const auto bytes = Json::to_cbor(PodRecordsJson());
  // The parsed Json is a temporary, so the time includes destroying it as well as building it.
  for (auto _ : state) benchmark::DoNotOptimize(Json::from_cbor(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_Codec_EncodeBytes(benchmark::State& state) {
  const EncodableValue value(Payload());
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    Codec().EncodeMessage(value, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the payload, not the encoded size, so both codecs' byte rates share one basis.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

void BM_Cbor_EncodeBytes(benchmark::State& state) {
  // The binary wrapper yields a CBOR byte string; a bare vector would become an array of numbers,
  // encoded one by one.
  const Json value = Json::binary(Payload());
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    Json::to_cbor(value, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

void BM_Codec_DecodeBytes(benchmark::State& state) {
  const auto bytes = Codec().EncodeMessage(EncodableValue(Payload()));
  for (auto _ : state) benchmark::DoNotOptimize(Codec().DecodeMessage(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

void BM_Cbor_DecodeBytes(benchmark::State& state) {
  const auto bytes = Json::to_cbor(Json::binary(Payload()));
  for (auto _ : state) benchmark::DoNotOptimize(Json::from_cbor(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

BENCHMARK(BM_Codec_EncodePods);
BENCHMARK(BM_Cbor_EncodePods);
BENCHMARK(BM_Codec_DecodePods);
BENCHMARK(BM_Cbor_DecodePods);
BENCHMARK(BM_Codec_EncodeBytes);
BENCHMARK(BM_Cbor_EncodeBytes);
BENCHMARK(BM_Codec_DecodeBytes);
BENCHMARK(BM_Cbor_DecodeBytes);

}  // namespace

// This defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
