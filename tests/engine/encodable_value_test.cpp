// Values as map keys and as text: the total order and the typed description.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "engine/codec/encodable_value.h"
#include "engine/codec/encodable_value_text.h"

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// Checks how EncodableValue compares and how DescribeValue writes it as text. The first test holds
// values already in ascending order, compares all pairs of them and then uses them as map keys, so
// operator<, operator== and the map must agree. The second nests values of different kinds in one
// list and compares the whole text.
TEST(EncodableValue, OrderIsTotalAcrossKindsAndFloatingPointSpecials) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Expected ascending order: by kind first, then by content (IEEE total order for floats).
  const std::vector<EncodableValue> ascending = {
      EncodableValue(),
      EncodableValue(false),
      EncodableValue(true),
      EncodableValue(std::int32_t{-1}),
      EncodableValue(std::int32_t{2}),
      EncodableValue(std::int64_t{-7}),
      EncodableValue(-nan),
      EncodableValue(-inf),
      EncodableValue(-1.0),
      EncodableValue(-0.0),
      EncodableValue(0.0),
      EncodableValue(1e-300),
      EncodableValue(inf),
      EncodableValue(nan),
      EncodableValue(""),
      EncodableValue("a"),
      EncodableValue("b"),
      EncodableValue(std::vector<std::uint8_t>{}),
      EncodableValue(EncodableList{EncodableValue(1)}),
      EncodableValue(EncodableList{EncodableValue(1), EncodableValue()}),
      EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(1)}}),
      EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(2)}}),
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      // Position in the list decides the expected result for each of the 22 x 22 ordered pairs, so
      // a value must not be less than itself, and a < b rules out b < a.
      EXPECT_EQ(ascending[i] < ascending[j], i < j)
          << engine::DescribeValue(ascending[i]) << " vs " << engine::DescribeValue(ascending[j]);
      // Unlike plain doubles, a NaN must equal itself here, while -0.0 and 0.0 must differ.
      EXPECT_EQ(ascending[i] == ascending[j], i == j);
    }
  }
  // As map keys nothing collapses, whatever the insertion order.
  std::vector<EncodableValue> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  EncodableMap map;
  for (const auto& key : shuffled) map[key] = EncodableValue(true);
  ASSERT_EQ(map.size(), ascending.size());
  // std::equal takes its length from ascending alone, so the size assertion above has to stop the
  // test before a shorter map is read past its end.
  EXPECT_TRUE(std::equal(ascending.begin(), ascending.end(), map.begin(),
                         [](const auto& key, const auto& entry) { return key == entry.first; }));
}

TEST(EncodableValue, DescriptionNamesEveryKind) {
  const EncodableValue value(EncodableList{
      EncodableValue(), EncodableValue(true), EncodableValue(std::int32_t{1}),
      EncodableValue(std::int64_t{2}), EncodableValue(0.5), EncodableValue("q\"\n"),
      EncodableValue(std::vector<std::uint8_t>{0xab, 0x01}),
      EncodableValue(std::vector<std::int32_t>{3}), EncodableValue(std::vector<float>{1.5f}),
      EncodableValue(EncodableMap{{EncodableValue(std::int64_t{9}), EncodableValue("v")}})});
  // The quote gets a backslash and the newline becomes \x0a; bytes run together as hex, so 0xab
  // and 0x01 give ab01.
  EXPECT_EQ(engine::DescribeValue(value),
            "list[null, bool true, int32 1, int64 2, float64 0.5, string \"q\\\"\\x0a\", "
            "bytes[ab01], int32[3], float32[1.5], map{int64 9: string \"v\"}]");
}

}  // namespace
