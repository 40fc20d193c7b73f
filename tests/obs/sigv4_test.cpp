// The signer against the published AWS Signature Version 4 examples: the test suite's requests
// (AKIDEXAMPLE, 20150830T123600Z, us-east-1, service "service") and the S3 documentation's
// signature calculations (AKIAIOSFODNN7EXAMPLE, 20130524T000000Z, examplebucket).

#include <gtest/gtest.h>

#include "hashing.h"
#include "sigv4.h"

namespace obs::sigv4 {
namespace {

const char* const kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const Credentials kSuite{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "us-east-1",
                         "service"};
const Credentials kS3{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                      "us-east-1", "s3"};
const char* const kSuiteDate = "20150830T123600Z";
const char* const kS3Date = "20130524T000000Z";

Pairs suiteHeaders() { return {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", kSuiteDate}}; }

Pairs s3Headers() {
  return {{"Host", "examplebucket.s3.amazonaws.com"},
          {"x-amz-content-sha256", kEmptyHash},
          {"x-amz-date", kS3Date}};
}

struct Golden {
  const char* name;
  Request request;
  const Credentials* credentials;
  const char* date;
  const char* canonicalHash;  // last line of the string to sign
  const char* signature;
};

std::vector<Golden> goldens() {
  const std::string putPayload = toHex(sha256("Welcome to Amazon S3."));
  Pairs putHeaders = {{"Host", "examplebucket.s3.amazonaws.com"},
                      {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                      {"x-amz-date", kS3Date},
                      {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                      {"x-amz-content-sha256", putPayload}};
  Pairs getObjectHeaders = s3Headers();
  getObjectHeaders.emplace_back("Range", "bytes=0-9");
  Pairs formHeaders = suiteHeaders();
  formHeaders.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  return {
      {"get-vanilla",
       {"GET", "/", {}, suiteHeaders(), kEmptyHash},
       &kSuite,
       kSuiteDate,
       "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-vanilla-query-order-key-case",
       {"GET", "/", {{"Param2", "value2"}, {"Param1", "value1"}}, suiteHeaders(), kEmptyHash},
       &kSuite,
       kSuiteDate,
       "816cd5b414d056048ba4f7c5386d6e0533120fb1fcfa93762cf0fc39e2cf19e0",
       "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
      {"get-vanilla-empty-query-key",
       {"GET", "/", {{"Param1", "value1"}}, suiteHeaders(), kEmptyHash},
       &kSuite,
       kSuiteDate,
       "1e24db194ed7d0eec2de28d7369675a243488e08526e8c1c73571282f7c517ab",
       "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
      {"get-utf8",
       {"GET", "/\xE1\x88\xB4", {}, suiteHeaders(), kEmptyHash},
       &kSuite,
       kSuiteDate,
       "2a0a97d02205e45ce2e994789806b19270cfbbb0921b278ccf58f5249ac42102",
       "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
      {"post-vanilla",
       {"POST", "/", {}, suiteHeaders(), kEmptyHash},
       &kSuite,
       kSuiteDate,
       "553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87",
       "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
      {"post-vanilla-query",
       {"POST", "/", {{"Param1", "value1"}}, suiteHeaders(), kEmptyHash},
       &kSuite,
       kSuiteDate,
       "9d659678c1756bb3113e2ce898845a0a79dbbc57b740555917687f1b3340fbbd",
       "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11"},
      {"post-x-www-form-urlencoded",
       {"POST", "/", {}, formHeaders, toHex(sha256("Param1=value1"))},
       &kSuite,
       kSuiteDate,
       "42a5e5bb34198acb3e84da4f085bb7927f2bc277ca766e6d19c73c2154021281",
       "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
      {"S3 GET object",
       {"GET", "/test.txt", {}, getObjectHeaders, kEmptyHash},
       &kS3,
       kS3Date,
       "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972",
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"S3 PUT object",
       {"PUT", "/test$file.text", {}, putHeaders, putPayload},
       &kS3,
       kS3Date,
       "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d",
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"S3 GET bucket lifecycle",
       {"GET", "/", {{"lifecycle", ""}}, s3Headers(), kEmptyHash},
       &kS3,
       kS3Date,
       "9766c798316ff2757b517bc739a67f6213b4ab36dd5da2f94eaebf79c77395ca",
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"S3 GET bucket list",
       {"GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, s3Headers(), kEmptyHash},
       &kS3,
       kS3Date,
       "df57d21db20da04d7fa30298dd4488ba3a2b47ca3a489c74750e0f1e7df1b9b7",
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
}

TEST(SigV4, ReproducesThePublishedSignatures) {
  for (const Golden& golden : goldens()) {
    SCOPED_TRACE(golden.name);
    const std::string toSign = stringToSign(golden.request, golden.date, *golden.credentials);
    EXPECT_EQ(toSign.substr(toSign.rfind('\n') + 1), golden.canonicalHash);
    EXPECT_EQ(signature(golden.request, golden.date, *golden.credentials), golden.signature);
  }
}

TEST(SigV4, BuildsTheCanonicalFormsAndHeaderOfGetVanilla) {
  const Request request{"GET", "/", {}, suiteHeaders(), kEmptyHash};
  EXPECT_EQ(canonicalRequest(request),
            "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
            "host;x-amz-date\n" +
                std::string(kEmptyHash));
  EXPECT_EQ(stringToSign(request, kSuiteDate, kSuite),
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
            "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63");
  EXPECT_EQ(authorization(request, kSuiteDate, kSuite),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
            "SignedHeaders=host;x-amz-date, "
            "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
}

TEST(SigV4, BuildsTheCanonicalRequestOfTheS3GetExample) {
  Pairs headers = s3Headers();
  headers.emplace_back("Range", "bytes=0-9");
  EXPECT_EQ(canonicalRequest({"GET", "/test.txt", {}, headers, kEmptyHash}),
            "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
            "x-amz-content-sha256:" +
                std::string(kEmptyHash) + "\nx-amz-date:20130524T000000Z\n\n" +
                "host;range;x-amz-content-sha256;x-amz-date\n" + kEmptyHash);
}

TEST(SigV4, DerivesTheDocumentedSigningKey) {
  EXPECT_EQ(
      toHex(signingKey("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20120215", "us-east-1", "iam")),
      "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}

TEST(SigV4, EncodesPathsQueriesAndHeaderValues) {
  struct Case {
    const char* text;
    bool keepSlash;
    const char* encoded;
  } cases[] = {
      {"AZaz09-_.~", false, "AZaz09-_.~"},   {"files/a b+c", true, "files/a%20b%2Bc"},
      {"files/a b", false, "files%2Fa%20b"}, {"test$file.text", true, "test%24file.text"},
      {"\xE5\x9B\xBE", true, "%E5%9B%BE"},   {"=&?%", false, "%3D%26%3F%25"},
  };
  for (const Case& c : cases) EXPECT_EQ(uriEncode(c.text, c.keepSlash), c.encoded) << c.text;

  EXPECT_EQ(canonicalQuery({{"uploadId", "a b"}, {"partNumber", "10"}, {"uploads", ""}}),
            "partNumber=10&uploadId=a%20b&uploads=");
  // Header names fold to lower case, values are trimmed with inner runs of spaces folded, and a
  // repeated header's values are joined.
  const Request request{
      "GET", "", {}, {{"My-Header", "  a   b  "}, {"my-header", "c"}, {"Host", "h"}}, kEmptyHash};
  EXPECT_EQ(canonicalRequest(request),
            "GET\n/\n\nhost:h\nmy-header:a b,c\n\nhost;my-header\n" + std::string(kEmptyHash));
}

TEST(SigV4, FormatsTheRequestDateInUtc) {
  EXPECT_EQ(amzDate(std::chrono::system_clock::from_time_t(1440938160)), "20150830T123600Z");
}

}  // namespace
}  // namespace obs::sigv4
