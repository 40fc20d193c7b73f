// The envelope record, the typed JSON readers and the printed form of results.
#include <gtest/gtest.h>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/json_reader.h"

namespace {

// Parses small JSON literals and checks what BaseResponse, the json_reader functions and
// ApiResponse make of them: which values are accepted, which raise JsonDecodeError, and the exact
// text that is printed. Each test builds its own input, so they share no state and can run in any
// order. The printing test passes a decoded envelope back through toJson, so a change to its key
// order or its nulls breaks the first test and the last one together.
TEST(BaseResponse, DecodesTheEnvelopeAndWritesTotalAsNullWhenAbsent) {
  const auto plain =
      BaseResponse::fromJson(Json::parse(R"({"code":200,"msg":"ok","data":{"a":1}})"));
  EXPECT_TRUE(plain.isSuccess());
  EXPECT_EQ(plain.msg, "ok");
  EXPECT_EQ(plain.data["a"], 1);
  EXPECT_FALSE(plain.total.has_value());
  // Compared as text, so key order counts: msg comes before code although the input had code
  // first.
  EXPECT_EQ(plain.toJson().dump(), R"({"msg":"ok","code":200,"data":{"a":1},"total":null})");

  // An explicit null total must read the same as a missing one.
  const auto paged =
      BaseResponse::fromJson(Json::parse(R"({"code":200,"msg":null,"data":null,"total":null})"));
  EXPECT_FALSE(paged.total.has_value());
  EXPECT_TRUE(paged.data.is_null());
  EXPECT_EQ(BaseResponse::fromJson(Json::parse(R"({"code":200,"total":37})")).total, 37);
}

TEST(BaseResponse, CodeOfAnyTypeIsKeptButOnlyTheNumber200Succeeds) {
  // The comparison is by numeric value, so 200.0 succeeds, while the text "200" does not.
  const std::pair<const char*, bool> cases[] = {
      {R"({"code":200})", true},  {R"({"code":200.0})", true}, {R"({"code":"200"})", false},
      {R"({"code":500})", false}, {R"({"code":null})", false}, {R"({})", false},
  };
  for (const auto& [text, success] : cases) {
    EXPECT_EQ(BaseResponse::fromJson(Json::parse(text)).isSuccess(), success) << text;
  }
  EXPECT_EQ(BaseResponse::fromJson(Json::parse(R"({"code":"401"})")).code, "401");
}

TEST(BaseResponse, WrongTypesFailTheDecoding) {
  for (const char* text : {R"({"code":200,"msg":5})", R"({"code":200,"total":"3"})",
                           R"({"code":200,"total":1.5})", R"([])"}) {
    EXPECT_THROW(BaseResponse::fromJson(Json::parse(text)), JsonDecodeError) << text;
  }
}

TEST(JsonReader, ErrorsNameTheFieldsPath) {
  struct Item {
    QString name;
  };
  const std::function<Item(const Json&)> readItem = [](const Json& json) {
    return Item{json_reader::text(json, "name")};
  };
  // Holds readItem by reference, so readItem must outlive every call of readData.
  const std::function<std::vector<Item>(const Json&)> readData = [&](const Json& json) {
    return json_reader::optList<Item>(json, "list", readItem).value_or(std::vector<Item>{});
  };
  const Json reply = Json::parse(R"({"data":{"list":[{"name":"a"},{"name":7}]}})");
  try {
    json_reader::optRecord<std::vector<Item>>(reply, "data", readData);
    // Reached only when nothing was thrown; without it the test would pass with the path
    // unchecked.
    FAIL() << "a number was read as a text";
  } catch (const JsonDecodeError& error) {
    // The first item decodes and the second holds 7, hence the zero-based index 1.
    EXPECT_EQ(error.path(), "data.list[1].name");
    EXPECT_STREQ(error.what(), R"("data.list[1].name": expected a text, got an integer)");
  }
}

TEST(JsonReader, IntegersAndNumbers) {
  // The value of big is 2^64 - 1, above the signed 64-bit maximum, so optInt must refuse it rather
  // than wrap.
  const Json json = Json::parse(R"({"i":3,"r":3.5,"big":18446744073709551615,"t":"3"})");
  EXPECT_EQ(json_reader::optInt(json, "i"), 3);
  EXPECT_THROW(json_reader::optInt(json, "r"), JsonDecodeError);
  EXPECT_THROW(json_reader::optInt(json, "big"), JsonDecodeError);
  EXPECT_THROW(json_reader::optInt(json, "t"), JsonDecodeError);
  EXPECT_EQ(json_reader::optNumber(json, "i"), 3.0);
  EXPECT_EQ(json_reader::optNumber(json, "r"), 3.5);
  EXPECT_EQ(json_reader::optInt(json, "absent"), std::nullopt);
  EXPECT_THROW(json_reader::integer(json, "absent"), JsonDecodeError);
}

TEST(ApiResponse, PrintsStatusMessageAndData) {
  const auto failed = ApiResponse<BaseResponse>::error(
      std::make_shared<AppException>(6, QStringLiteral("连接异常")));
  const auto print = [](const BaseResponse& r) {
    return QString::fromStdString(r.toJson().dump());
  };
  EXPECT_EQ(failed.toString(print),
            "Status : Status.error \n Message : (6)连接异常 \n Data : null");
  EXPECT_TRUE(failed.isError());

  const auto done =
      ApiResponse<BaseResponse>::completed(BaseResponse::fromJson(Json::parse(R"({"code":200})")));
  // The raw string includes the blank that ends its first two lines; stripping trailing whitespace
  // here would fail the test.
  EXPECT_EQ(done.toString(print),
            R"(Status : Status.completed 
 Message : null 
 Data : {"msg":null,"code":200,"data":null,"total":null})");
}

}  // namespace
