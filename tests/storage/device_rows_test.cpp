// The row records: JSON map, column values, reading of result rows, equality, hash and text.
#include <gtest/gtest.h>

#include <QStringList>

#include "database/device.h"
#include "database/device_group.h"
#include "database/device_group_info.h"
#include "database/devices_table.h"
#include "database_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
using storage_test::fixture;

// The device record's fields in their order (which is not the table's column order).
const QStringList kDeviceFields = {"id",
                                   "userId",
                                   "authorizedId",
                                   "name",
                                   "code",
                                   "groupId",
                                   "type",
                                   "skuId",
                                   "spuId",
                                   "cloudId",
                                   "uphoneId",
                                   "accessType",
                                   "isAuthorizedOperate",
                                   "seconds",
                                   "endTime",
                                   "mark",
                                   "sort",
                                   "categoryCode",
                                   "supplierCode",
                                   "aliasSupplierCode",
                                   "orderId",
                                   "orderDetailId",
                                   "authType",
                                   "freezeStatus",
                                   "cloudStatus",
                                   "uuid",
                                   "nickName",
                                   "cityId",
                                   "hasRoot",
                                   "now",
                                   "categoryId",
                                   "endDateSort",
                                   "connect",
                                   "icon",
                                   "channel",
                                   "serial",
                                   "screen",
                                   "serveIp",
                                   "serverUrl",
                                   "brixCloudPhoneDisplay",
                                   "price",
                                   "isMacro",
                                   "isBindIp",
                                   "shiftTime"};

// The round-trip test compares this list element by element with the keys that DeviceGroup::toJson
// writes, so the names and their order both count. A field added to the record has to be added
// here at the same position.
const QStringList kGroupFields = {
    "id",           "name",       "sort",      "userId",       "parentId",
    "supplierCode", "categoryId", "isDefault", "userProducts", "userProductCount",
    "createTime",   "updateTime", "status"};

// The result shows the writing order only because Json is ordered_json, which keeps insertion
// order. Plain nlohmann::json would hand the keys back sorted, and the order checks would compare
// the wrong thing.
QStringList keysOf(const Json& map) {
  QStringList keys;
  for (const auto& [key, value] : map.items()) keys.append(QString::fromStdString(key));
  return keys;
}

// The map is taken by value, so the caller's record keeps its keys. Erasing a key that is absent
// does nothing.
Json without(Json map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) map.erase(key);
  return map;
}

TEST(DeviceRecord, ServerRecordRoundTripsInFieldOrder) {
  const Json server = fixture("device_data.json");
  // 47 is the 44 record fields plus the three keys that toJson drops. The assert stops the test
  // early if the fixture changes, since the comparisons below rest on that split.
  ASSERT_EQ(server.size(), 47u);
  const Device device = Device::fromJson(server);
  EXPECT_EQ(device.id, "1853326449517264897");
  // This value lies far above 2^53, where a double no longer holds every integer; a detour through
  // double would round it to a multiple of 256 and lose the final 2.
  EXPECT_EQ(device.orderDetailId, 1853326449500000002LL);
  EXPECT_EQ(device.price, Number(39.9));
  EXPECT_FALSE(device.authorizedId.has_value());

  const Json written = device.toJson();
  EXPECT_EQ(keysOf(written), kDeviceFields);
  // The 44 keys with their values unchanged; createTime, updateTime and status are dropped.
  EXPECT_EQ(written, without(server, {"createTime", "updateTime", "status"})) << written.dump(1);
  // A second reading shows that the three dropped keys carry nothing the record compares.
  EXPECT_EQ(Device::fromJson(written), device);
}

TEST(DeviceRecord, EmptyMapGivesAllNullsAndRoundTrips) {
  const Device empty = Device::fromJson(Json::object());
  const Json written = empty.toJson();
  EXPECT_EQ(keysOf(written), kDeviceFields);
  // Unset fields are written as explicit nulls, not left out, which is why the key list above is
  // complete even for an empty record.
  for (const auto& [key, value] : written.items()) EXPECT_TRUE(value.is_null()) << key;
  EXPECT_EQ(Device::fromJson(written), Device{});
  EXPECT_EQ(Device::fromJson(written).hashCode(), Device{}.hashCode());
}

TEST(DeviceRecord, ValuesOfAnotherJsonTypeAreRefused) {
  struct Case {
    const char* json;
  };
  // Each text is valid JSON, so the refusal has to come from the record's own conversion.
  // 9223372036854775808 is 2^63, one more than the largest qint64; the parser still accepts it as
  // an unsigned number, and only the field's range rules it out.
  const Case cases[] = {
      {R"({"id": 123})"},                       // a number where a text is expected
      {R"({"groupId": 42})"},                   //
      {R"({"uphoneId": "17"})"},                // a text where an integer is expected
      {R"({"sort": 1.5})"},                     // a double is no integer
      {R"({"seconds": 9223372036854775808})"},  // beyond 64 bits
      {R"({"price": "5"})"},                    // a text where a number is expected
      {R"({"name": true})"},                    //
      {R"({"mark": {"a": 1}})"},                //
      {R"([1, 2])"},                            // not a map at all
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Device::fromJson(Json::parse(c.json)), RecordTypeError) << c.json;
  }
  // Keys that are no field are ignored whatever their type.
  EXPECT_NO_THROW(Device::fromJson(Json::parse(R"({"status": "x", "extra": [1]})")));
}

// A price remembers whether it was written as an integer or as a double, which decides how it is
// written back, but equality and hash look at the numeric value alone. So 5 and 5.0 differ in JSON
// and are still the same record.
TEST(DeviceRecord, IntegerPriceStaysIntegerAndEqualsItsDouble) {
  const Device integral = Device::fromJson(Json::parse(R"({"id": "1", "price": 5})"));
  EXPECT_TRUE(integral.toJson()["price"].is_number_integer());
  const Device real = Device::fromJson(Json::parse(R"({"id": "1", "price": 5.0})"));
  EXPECT_TRUE(real.toJson()["price"].is_number_float());
  EXPECT_EQ(integral, real);
  // Equal records must hash alike, or a hashed container would keep 5 and 5.0 as two entries.
  EXPECT_EQ(integral.hashCode(), real.hashCode());
  EXPECT_EQ(std::hash<Device>{}(integral), std::hash<Device>{}(real));
  EXPECT_NE(integral, Device::fromJson(Json::parse(R"({"id": "1", "price": 5.5})")));
}

TEST(DeviceRecord, EveryFieldTakesPartInEquality) {
  const Device device = Device::fromJson(fixture("device_data.json"));
  // Each field in turn: a set field is cleared, a null one (of the fixture's two) is set.
  const Json fills = {{"authorizedId", 1}, {"nickName", "x"}};
  // Walking the whole field list means a field forgotten in the comparison fails under its own
  // name, which is streamed as the key.
  for (const QString& field : kDeviceFields) {
    Json changed = device.toJson();
    const std::string key = field.toStdString();
    // Clearing alone would leave a null field unchanged and the records equal, so null fields get
    // a value instead. fills.at throws for a null field it has no entry for, so a further null in
    // the fixture needs a fill of that field's type.
    changed[key] = changed[key].is_null() ? fills.at(key) : Json(nullptr);
    EXPECT_NE(Device::fromJson(changed), device) << key;
  }
  // The loop only sets a value against null; this case sets two present values against each other,
  // one second apart, so a comparison of mere presence would not pass.
  Json shifted = device.toJson();
  shifted["shiftTime"] = "2025-12-01 08:30:01";
  EXPECT_NE(Device::fromJson(shifted), device);
}

TEST(DeviceRecord, TextFormListsEveryFieldInOrder) {
  QStringList pairs;
  for (const QString& field : kDeviceFields) pairs.append(field + ": null");
  const QString empty = Device{}.toString();
  EXPECT_TRUE(empty.startsWith("Device(id: null, userId: null")) << empty.toStdString();
  EXPECT_EQ(empty, "Device(" + pairs.join(", ") + ")");

  const QString full = Device::fromJson(fixture("device_data.json")).toString();
  EXPECT_TRUE(
      full.startsWith("Device(id: 1853326449517264897, userId: 1790123456789012481, "
                      "authorizedId: null, name: 云机-07 直播,"))
      << full.toStdString();
  // The neighbouring field is part of the searched text, so 39.9 must end there and cannot be the
  // start of a longer run of digits.
  EXPECT_TRUE(full.contains(", price: 39.9, isMacro: 0,")) << full.toStdString();
  EXPECT_TRUE(full.endsWith(", shiftTime: 2025-12-01 08:30:00)"));

  // The comma in the searched text separates the two forms: "price: 5," does not occur in "price:
  // 5.0,", so each check accepts only its own kind of number.
  Device priced;
  priced.price = Number(5.0);
  EXPECT_TRUE(priced.toString().contains("price: 5.0,"));
  priced.price = Number(qint64(5));
  EXPECT_TRUE(priced.toString().contains("price: 5,"));
}

TEST(DeviceRecord, ColumnsHoldIdAndTheFieldsThatAreSet) {
  Device device;
  device.name = "a";
  device.price = Number(2.5);
  device.sort = 4;
  // Four columns result from three assignments, because id is added without being set. Sort comes
  // before price although it was assigned later, so the order is fixed by the record and not by
  // the caller.
  const ColumnValues columns = device.toColumns();
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_STREQ(columns[0].name, "id");
  EXPECT_TRUE(isNull(columns[0].value));  // id is always there, even when null
  EXPECT_STREQ(columns[1].name, "name");
  EXPECT_STREQ(columns[2].name, "sort");
  EXPECT_EQ(std::get<qint64>(columns[2].value), 4);
  EXPECT_STREQ(columns[3].name, "price");
  EXPECT_EQ(std::get<double>(columns[3].value), 2.5);

  // The fixture leaves two of the 44 fields null, and 44 - 2 gives 42.
  EXPECT_EQ(Device::fromJson(fixture("device_data.json")).toColumns().size(), 42u);  // 2 nulls
}

TEST(DeviceGroupRecord, ServerRecordRoundTripsAndIdIsRequired) {
  const Json server = fixture("group_data.json");
  const DeviceGroup group = DeviceGroup::fromJson(server);
  const Json written = group.toJson();
  EXPECT_EQ(keysOf(written), kGroupFields);
  // The same 13 keys and values, in the record's own order.
  EXPECT_EQ(nlohmann::json::parse(written.dump()), nlohmann::json::parse(server.dump()));
  EXPECT_EQ(DeviceGroup::fromJson(written), group);
  EXPECT_TRUE(
      group.toString().startsWith("DeviceGroup(id: 1853326449517260001, name: 直播组, "
                                  "sort: 2, userId: 1790123456789012481,"));

  // Unlike a Device, a group cannot exist without an id: a missing key and an explicit null are
  // refused alike. The last case has a good id, so there it is the text in parentId that is
  // refused.
  EXPECT_THROW(DeviceGroup::fromJson(Json::parse(R"({"name": "g"})")), RecordTypeError);
  EXPECT_THROW(DeviceGroup::fromJson(Json::parse(R"({"id": null})")), RecordTypeError);
  EXPECT_THROW(DeviceGroup::fromJson(Json::parse(R"({"id": 7})")), RecordTypeError);
  EXPECT_THROW(DeviceGroup::fromJson(Json::parse(R"({"id": "7", "parentId": "0"})")),
               RecordTypeError);
}

TEST(DeviceGroupRecord, NullSortAndStatusAreLeftOutOfTheColumns) {
  // Only id and name are given, so every other field of the group is null and must not appear
  // among the columns.
  const DeviceGroup group = DeviceGroup::fromJson(Json::parse(R"({"id": "g1", "name": "n"})"));
  QStringList names;
  for (const auto& column : group.toColumns()) names.append(column.name);
  EXPECT_EQ(names, QStringList({"id", "name"}));
}

// Names and values are matched by position, so both lists need the same length and order.
SqlRow rowOf(const QStringList& names, std::vector<SqlValue> values) {
  return SqlRow(std::make_shared<const SqlColumns>(names), std::move(values));
}

// Reading a row is more lenient than reading JSON: the integer 123 becomes the text "123", the
// text "17" the integer 17, and 12.5 the text "12.5". A column that is no field is skipped, and a
// field without a column stays null.
TEST(DeviceRowReading, CellsAreConvertedToTheFieldTypes) {
  const SqlRow row = rowOf(
      {"id", "groupId", "price", "uphoneId", "name", "unknown", "userId"},
      {qint64(123), qint64(42), qint64(5), QString("17"), QString("n"), QString("ignored"), 12.5});
  const Device device = Devices::map(row);
  EXPECT_EQ(device.id, "123");
  EXPECT_EQ(device.groupId, "42");
  ASSERT_TRUE(device.price.has_value());
  // The cell holds the integer 5, yet the price arrives as a double; only the JSON path keeps an
  // integer price an integer.
  EXPECT_FALSE(device.price->isInteger());
  EXPECT_EQ(device.price->toDouble(), 5.0);
  EXPECT_EQ(device.uphoneId, 17);
  EXPECT_EQ(device.name, "n");
  EXPECT_EQ(device.userId, "12.5");
  EXPECT_FALSE(device.code.has_value());
}

TEST(DeviceRowReading, PrefixedColumnsAndFailures) {
  const SqlRow prefixed =
      rowOf({"d.id", "d.name", "name"}, {qint64(9), QString("mine"), QString("other")});
  // With the prefix "d" the name is read from "d.name", so the bare "name" of another table in the
  // same row does not leak in.
  EXPECT_EQ(Devices::map(prefixed, "d").name, "mine");
  EXPECT_THROW(Devices::map(prefixed), RecordTypeError);  // no plain "id" column

  // A row must carry an id that is not null, although Device::fromJson accepts a record without
  // one.
  EXPECT_THROW(Devices::map(rowOf({"id"}, {SqlValue()})), RecordTypeError);
  // Text is converted to an integer only when it is one, and 1.5 below is refused instead of being
  // cut to 1.
  EXPECT_THROW(Devices::map(rowOf({"id", "uphoneId"}, {qint64(1), QString("abc")})),
               RecordTypeError);
  EXPECT_THROW(Devices::map(rowOf({"id", "sort"}, {qint64(1), 1.5})), RecordTypeError);
}

TEST(DeviceGroupInfoRows, SummaryRowKeepsIdNameDefaultAndCount) {
  const SqlRow row = rowOf({"grpId", "grpName", "sort", "isDefault", "dvsCount"},
                           {QString("g1"), QString("组"), qint64(5), qint64(1), qint64(0)});
  // The summary uses its own column names, grpId and grpName, which fill the id and name of the
  // nested group; a count of 0 is kept as a value.
  const auto infos = DeviceGroupInfo::fromRows({row});
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].group.id, "g1");
  EXPECT_EQ(infos[0].group.name, "组");
  EXPECT_EQ(infos[0].group.isDefault, 1);
  EXPECT_FALSE(infos[0].group.sort.has_value());  // the summary's sort is not carried over
  EXPECT_EQ(infos[0].dvsCount, 0);
}

TEST(NumberText, DoublesPrintAsTheRecordsShowThem) {
  // Whole numbers get a ".0", so they can be told from integers. The switch to exponents is
  // checked on both sides: 1e20 is written out in full while 1e21 is not, and 1e-6 is written out
  // while 1.5e-7 is not.
  const std::pair<double, const char*> cases[] = {
      {5.0, "5.0"},       {39.9, "39.9"},     {0.1, "0.1"},
      {-2.0, "-2.0"},     {1e21, "1e+21"},    {1e20, "100000000000000000000.0"},
      {1.5e-7, "1.5e-7"}, {1e-6, "0.000001"}, {123456.75, "123456.75"},
      {0.0, "0.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(doubleText(value), text) << text;
}

}  // namespace
