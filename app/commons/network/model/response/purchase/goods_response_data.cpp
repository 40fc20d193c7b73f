/*
 * Holds the two hand-written readers of the goods catalogue. One checks the types of a SKU's
 * promotion keys without storing them; the other turns a product's category array into a list that
 * is unique by id.
 */
#include "commons/network/model/response/purchase/goods_response_data.h"

#include <algorithm>
#include <string>

GoodsSkuActivity GoodsSkuActivity::fromJson(const Json& json) {
  enum class Kind { integer, text };
  // Pairs each key with the check it must pass; covering another key takes only another row.
  static constexpr std::pair<const char*, Kind> keys[] = {
      {"id", Kind::integer},
      {"skuId", Kind::integer},
      {"isBuyActivityStart", Kind::integer},
      {"isBuyApp", Kind::integer},
      {"buyAppStartDate", Kind::text},
      {"buyAppEndDate", Kind::text},
      {"buyAppBuyAmount", Kind::integer},
      {"buyAppMachineOrSeconds", Kind::integer},
      {"buyAppPresentedNumber", Kind::integer},
      {"buyAppSlogan", Kind::text},
      {"isBuyPc", Kind::integer},
      {"buyPcStartDate", Kind::text},
      {"buyPcEndDate", Kind::text},
      {"buyPcBuyAmount", Kind::integer},
      {"buyPcMachineOrSeconds", Kind::integer},
      {"buyPcPresentedNumber", Kind::integer},
      {"buyPcSlogan", Kind::text},
      {"isRenewalActivityStart", Kind::integer},
      {"isRenewalApp", Kind::integer},
      {"renewalAppStartDate", Kind::text},
      {"renewalAppEndDate", Kind::text},
      {"renewalAppPresentedSeconds", Kind::integer},
      {"renewalAppSlogan", Kind::text},
      {"isRenewalPc", Kind::integer},
      {"renewalPcStartDate", Kind::text},
      {"renewalPcEndDate", Kind::text},
      {"renewalPcPresentedSeconds", Kind::integer},
      {"renewalPcSlogan", Kind::text},
      {"isDelete", Kind::integer},
  };
  json_reader::requireObject(json, "GoodsSkuActivity");
  for (const auto& [key, kind] : keys) {
    if (kind == Kind::integer) {
      // The returned value is dropped; the call matters only for its type check.
      json_reader::optInt(json, key);
    } else {
      json_reader::optText(json, key);
    }
  }
  // The struct has no members, so a caller learns only that the terms exist and passed.
  return {};
}

std::optional<CategoriesById> readCategories(const Json& object, std::string_view key) {
  const Json* items = json_reader::member(object, key);
  // An empty array passes this test and yields a present but empty list, unlike the absent result
  // here.
  if (items == nullptr || !items->is_array()) return std::nullopt;
  CategoriesById categories;
  for (std::size_t i = 0; i < items->size(); ++i) {
    try {
      const Json& item = json_reader::requireObject((*items)[i]);
      const std::optional<QString> id = json_reader::optText(item, "id");
      // Skipping comes before the decode, so malformed fields in an item without an id do not fail
      // the list.
      if (!id) continue;
      Categories record = Categories::fromJson(item);
      // A linear search keeps first-appearance order without a second index: ids 7, 9, 7 give two
      // entries, 7 with the third item's record, then 9.
      const auto earlier = std::find_if(categories.begin(), categories.end(),
                                        [&](const auto& entry) { return entry.first == *id; });
      if (earlier != categories.end()) {
        earlier->second = std::move(record);
      } else {
        categories.emplace_back(*id, std::move(record));
      }
    } catch (const JsonDecodeError& error) {
      // Adds the item's place, such as "categories[2]" for the third item, and throws on, so one
      // malformed item fails the whole list.
      throw error.within(std::string(key) + "[" + std::to_string(i) + "]");
    }
  }
  return categories;
}
