/*
 * Decodes the goods catalogue into nested plain records, from the answer through suppliers,
 * products and categories down to SKUs, games and parameters. Most types name their JSON keys once
 * in a static `fields` template, and their fromJson hands the type to json_fields::decode, which
 * works from that list. Two places depart from this: GoodsSkuActivity checks its keys by hand, and
 * Spus reads its categories through readCategories. Members typed Json impose no type on the
 * value, while optional members must be tested before use. Nothing here writes JSON back.
 */
#pragma once

// The goods catalogue of the PC client: suppliers with their products (Spus), each product's
// phone categories with their SKUs, games and parameters.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "commons/network/model/json_fields.h"

// The promotion terms of a SKU. Its keys are type-checked where present; the client keeps none
// of their values, only whether a SKU has terms.
struct GoodsSkuActivity {
  // Works without a `fields` list, as there is no member to fill. A present key of the wrong type
  // shows up as an exception, never in the returned record.
  static GoodsSkuActivity fromJson(const Json& json);
};

// A game entry of a product or category.
struct Games {
  // Text, whereas the `id` that GoodsSkuActivity checks is an integer.
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> coverUrl;
  std::optional<JsonNumber> status;
  std::optional<QString> appType;
  // Raw JSON here, although Categories, Spus and GoodsResponseData read the same key as text; test
  // its type before using it as a string.
  Json supplierCode;
  std::optional<QString> goodsSpuId;
  Json sort;
  Json goodsSpuName;
  Json createTime;
  Json updateTime;

  // `Self` is deduced, so one list can serve both a const and a mutable record. The strings are
  // the JSON keys and must match them exactly. A member left out of this list still compiles but
  // keeps its default value after decoding.
  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("id", self.id);
    field("name", self.name);
    field("coverUrl", self.coverUrl);
    field("status", self.status);
    field("appType", self.appType);
    field("supplierCode", self.supplierCode);
    field("goodsSpuId", self.goodsSpuId);
    field("sort", self.sort);
    field("goodsSpuName", self.goodsSpuName);
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
  }

  static Games fromJson(const Json& json) { return json_fields::decode<Games>(json, "Games"); }
};

// A parameter entry of a product or category.
struct Param {
  std::optional<QString> id;
  std::optional<QString> name;
  // Raw JSON, unlike `url` below, which is read as text; the two cannot be handled alike without a
  // type test.
  Json imgUrl;
  std::optional<QString> url;
  std::optional<QString> type;
  std::optional<QString> description;
  Json qqGroupUrl;
  Json sort;
  std::optional<JsonNumber> status;
  // No type is imposed here, while `updateTime` is text, so code that compares the two times must
  // first check that this holds a string.
  Json createTime;
  std::optional<QString> updateTime;

  // Ties each member to its key; a new parameter field needs both a member above and a line here.
  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("id", self.id);
    field("name", self.name);
    field("imgUrl", self.imgUrl);
    field("url", self.url);
    field("type", self.type);
    field("description", self.description);
    field("qqGroupUrl", self.qqGroupUrl);
    field("sort", self.sort);
    field("status", self.status);
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
  }

  static Param fromJson(const Json& json) { return json_fields::decode<Param>(json, "Param"); }
};

// One SKU of a category.
struct SkuList {
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<QString> id;
  Json skuNo;
  Json skuName;
  // Raw JSON, while `basePrice` and `lowPrice` are numbers. Code that calculates with it must
  // first check that it holds a number.
  Json price;
  std::optional<JsonNumber> basePrice;
  std::optional<JsonNumber> stock;
  std::optional<QString> spuId;
  std::optional<JsonNumber> status;
  Json categoryId;
  Json supplierId;
  std::optional<QString> slogan;
  Json description;
  Json label;
  // Text, as is `isFirstCan`, whereas `isActivity`, `isGift` and `isProxy` are numbers; a numeric
  // comparison that fits those does not fit this one.
  std::optional<QString> isDefault;
  Json salesStatus;
  std::optional<QString> coverUrl;
  // Can hold any JSON value, nested arrays and objects included, so its shape must be checked
  // before it is walked.
  Json values;
  std::optional<JsonNumber> seconds;
  std::optional<QString> spuNo;
  std::optional<QString> nickName;
  std::optional<QString> goodsName;
  std::optional<QString> productType;
  std::optional<JsonNumber> lowPrice;
  std::optional<JsonNumber> saleNumber;
  Json sort;
  std::optional<QString> isFirstCan;
  std::optional<JsonNumber> isActivity;
  std::optional<JsonNumber> isGift;
  std::optional<JsonNumber> isProxyIncome;
  Json giftTotal;
  std::optional<JsonNumber> isProxy;
  Json title;
  std::optional<JsonNumber> guardWire;
  // Test the optional itself: the record inside is empty, so there is nothing further to inspect
  // when it is present.
  std::optional<GoodsSkuActivity> goodsSkuActivity;
  std::optional<QString> googleSkuId;
  std::optional<QString> currencyCode;
  std::optional<QString> currencySymbol;
  // This and the next two members are std::int64_t, where the other numeric members of the SKU,
  // `saleNumber` among them, are JsonNumber. Keep the difference in mind when comparing the
  // values.
  std::optional<std::int64_t> saleNumberSpecial;
  std::optional<std::int64_t> purchaseDisplay;
  std::optional<std::int64_t> renewalDisplay;

  // The member types select how each value is read, so changing a member from Json to an optional
  // type also makes its key type-checked.
  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("id", self.id);
    field("skuNo", self.skuNo);
    field("skuName", self.skuName);
    field("price", self.price);
    field("basePrice", self.basePrice);
    field("stock", self.stock);
    field("spuId", self.spuId);
    field("status", self.status);
    field("categoryId", self.categoryId);
    field("supplierId", self.supplierId);
    field("slogan", self.slogan);
    field("description", self.description);
    field("label", self.label);
    field("isDefault", self.isDefault);
    field("salesStatus", self.salesStatus);
    field("coverUrl", self.coverUrl);
    field("values", self.values);
    field("seconds", self.seconds);
    field("spuNo", self.spuNo);
    field("nickName", self.nickName);
    field("goodsName", self.goodsName);
    field("productType", self.productType);
    field("lowPrice", self.lowPrice);
    field("saleNumber", self.saleNumber);
    field("sort", self.sort);
    field("isFirstCan", self.isFirstCan);
    field("isActivity", self.isActivity);
    field("isGift", self.isGift);
    field("isProxyIncome", self.isProxyIncome);
    field("giftTotal", self.giftTotal);
    field("isProxy", self.isProxy);
    field("title", self.title);
    field("guardWire", self.guardWire);
    // Needs no reader argument, although GoodsSkuActivity has a fromJson and no `fields` list of
    // its own.
    field("goodsSkuActivity", self.goodsSkuActivity);
    field("googleSkuId", self.googleSkuId);
    field("currencyCode", self.currencyCode);
    field("currencySymbol", self.currencySymbol);
    field("saleNumberSpecial", self.saleNumberSpecial);
    field("purchaseDisplay", self.purchaseDisplay);
    field("renewalDisplay", self.renewalDisplay);
  }

  static SkuList fromJson(const Json& json) {
    return json_fields::decode<SkuList>(json, "SkuList");
  }
};

// One phone category of a product.
struct Categories {
  // Read twice for the entries of Spus::categories: readCategories takes it as the pair's first
  // element, and the decode stores it again here. The two therefore agree, and code that changes
  // one should change the other.
  std::optional<QString> id;
  std::optional<JsonNumber> mobileLevel;
  std::optional<JsonNumber> mobileType;
  std::optional<QString> supplierId;
  std::optional<QString> supplierName;
  std::optional<QString> supplierCode;
  std::optional<QString> systemVersion;
  Json supplierCodeAcronym;
  std::optional<QString> platform;
  // This and the following members up to `resolution` are text, so ordering by them compares
  // strings, where "16" sorts before "8". Parse them before comparing sizes.
  std::optional<QString> memory;
  std::optional<QString> cpu;
  std::optional<QString> cpuCore;
  std::optional<QString> disk;
  std::optional<QString> resolution;
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<JsonNumber> status;
  Json isRestrict;
  // For this list and the two after it, absent and empty are different states: no vector at all,
  // or a vector without elements. Test the optional before looping.
  std::optional<std::vector<SkuList>> skuList;
  std::optional<std::vector<Games>> games;
  std::optional<std::vector<Param>> param;
  std::optional<QString> slogan;
  std::optional<QString> sloganPc;

  // The three lists are passed just like single values; their element types SkuList, Games and
  // Param each bring their own fromJson.
  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("id", self.id);
    field("mobileLevel", self.mobileLevel);
    field("mobileType", self.mobileType);
    field("supplierId", self.supplierId);
    field("supplierName", self.supplierName);
    field("supplierCode", self.supplierCode);
    field("systemVersion", self.systemVersion);
    field("supplierCodeAcronym", self.supplierCodeAcronym);
    field("platform", self.platform);
    field("memory", self.memory);
    field("cpu", self.cpu);
    field("cpuCore", self.cpuCore);
    field("disk", self.disk);
    field("resolution", self.resolution);
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("status", self.status);
    field("isRestrict", self.isRestrict);
    field("skuList", self.skuList);
    field("games", self.games);
    field("param", self.param);
    field("slogan", self.slogan);
    field("sloganPc", self.sloganPc);
  }

  // readCategories calls this for each array item that has an id, and adds the item's index to a
  // JsonDecodeError thrown from here.
  static Categories fromJson(const Json& json) {
    return json_fields::decode<Categories>(json, "Categories");
  }
};

// A product's categories by id, in the order the ids first appear.
using CategoriesById = std::vector<std::pair<QString, Categories>>;

// The categories of a product, built only from an array (null, a map or anything else leaves
// them absent). Items whose id is null are left out; an item that repeats an earlier id
// replaces that record in its earlier position.
std::optional<CategoriesById> readCategories(const Json& object, std::string_view key);

// One product.
struct Spus {
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> code;
  std::optional<QString> parentId;
  std::optional<JsonNumber> level;
  // A number here, while Games, Param and SkuList keep the same key as raw JSON.
  std::optional<JsonNumber> sort;
  std::optional<JsonNumber> status;
  std::optional<QString> title;
  Json description;
  std::optional<QString> slogan;
  std::optional<QString> nickName;
  std::optional<QString> supplierCode;
  std::optional<JsonNumber> proxyOpen;
  Json functions;
  std::optional<JsonNumber> guardWire;
  std::optional<QString> backgroundColour;
  std::optional<QString> backgroundImgUrl;
  Json iconImgUrl;
  Json optImgUrl;
  std::optional<JsonNumber> stock;
  std::optional<JsonNumber> saleNumber;
  std::optional<QString> internetSpeed;
  std::optional<QString> spuType;
  std::optional<QString> abbr;
  // Finding a category by id means scanning these pairs, as no index is kept beside them.
  std::optional<CategoriesById> categories;
  // The product's own games; each category has a separate list, and nothing here merges the two.
  // The same holds for `param`.
  std::optional<std::vector<Games>> games;
  std::optional<std::vector<Param>> param;
  Json functionIds;

  // Every key but one is read by its member's type alone; the exception is `categories`, which
  // brings its own reader.
  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("id", self.id);
    field("name", self.name);
    field("code", self.code);
    field("parentId", self.parentId);
    field("level", self.level);
    field("sort", self.sort);
    field("status", self.status);
    field("title", self.title);
    field("description", self.description);
    field("slogan", self.slogan);
    field("nickName", self.nickName);
    field("supplierCode", self.supplierCode);
    field("proxyOpen", self.proxyOpen);
    field("functions", self.functions);
    field("guardWire", self.guardWire);
    field("backgroundColour", self.backgroundColour);
    field("backgroundImgUrl", self.backgroundImgUrl);
    field("iconImgUrl", self.iconImgUrl);
    field("optImgUrl", self.optImgUrl);
    field("stock", self.stock);
    field("saleNumber", self.saleNumber);
    field("internetSpeed", self.internetSpeed);
    field("spuType", self.spuType);
    field("abbr", self.abbr);
    // The third argument replaces the default reading of this key. It is needed because the
    // elements are pairs of id and record, which have neither a fromJson nor a `fields` list, and
    // because the rules for null and repeated ids live in readCategories. That function takes the
    // enclosing object and the key, not the value, so it can tell a missing key from a present
    // one.
    field("categories", self.categories, readCategories);
    field("games", self.games);
    field("param", self.param);
    field("functionIds", self.functionIds);
  }

  static Spus fromJson(const Json& json) { return json_fields::decode<Spus>(json, "Spus"); }
};

// A supplier with its products.
struct GoodsResponseData {
  std::optional<QString> supplierName;
  std::optional<QString> code;
  std::optional<QString> supplierCode;
  std::optional<QString> isSlogan;
  // Categories has a member of the same name; this one belongs to the supplier, and neither is
  // filled from the other.
  std::optional<QString> sloganPc;
  // Can be absent for a supplier that still decodes, so test it before looping over the products.
  std::optional<std::vector<Spus>> spus;

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("supplierName", self.supplierName);
    field("code", self.code);
    field("supplierCode", self.supplierCode);
    field("isSlogan", self.isSlogan);
    field("sloganPc", self.sloganPc);
    field("spus", self.spus);
  }

  static GoodsResponseData fromJson(const Json& json) {
    return json_fields::decode<GoodsResponseData>(json, "GoodsResponseData");
  }
};

// The answer of the goods catalogue.
struct GoodsInfoResponse {
  // An answer can decode without suppliers, since all three members are optional; check this
  // before reading it, whatever `code` says.
  std::optional<std::vector<GoodsResponseData>> data;
  // JsonNumber here, whereas RowsPageResponse and UserInfoResponse hold their `code` as
  // std::int64_t.
  std::optional<JsonNumber> code;
  std::optional<QString> msg;

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("data", self.data);
    field("code", self.code);
    field("msg", self.msg);
  }

  // Entry point for the whole catalogue: decoding the answer works down through the nested members
  // to the SKUs and their promotion checks.
  static GoodsInfoResponse fromJson(const Json& json) {
    return json_fields::decode<GoodsInfoResponse>(json, "GoodsInfoResponse");
  }
};
