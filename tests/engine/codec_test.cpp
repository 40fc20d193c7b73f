// The standard message and method codecs: exact bytes of the public format, round trips of
// every kind, and refusal of hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/codec/encodable_value_text.h"
#include "engine/codec/standard_message_codec.h"
#include "engine/codec/standard_method_codec.h"

namespace {

using engine::CodecException;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodReply;
using Bytes = std::vector<std::uint8_t>;

// "07 0f 436c" -> {0x07, 0x0f, 0x43, 0x6c}; spaces are for the reader only.
Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (const char c : text) {
    if (c != ' ') digits += c;
  }
  // Two digits make one byte. A leftover single digit at the end would be dropped silently, so the
  // strings must hold an even count of digits. Writing the bound as i + 1 also keeps an empty
  // string from wrapping below zero.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The head is taken by value and grown, so the caller's bytes stay as they were and calls can be
// nested.
Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The bare characters, with no tag, size or terminator: callers put those in front themselves, as
// in Hex("07 11") before a text of 17 bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const engine::StandardMessageCodec& Messages() {
  return engine::StandardMessageCodec::GetInstance();
}
const engine::StandardMethodCodec& Methods() { return engine::StandardMethodCodec::GetInstance(); }

// Throws CodecException on refused input, which the refusal tests below rely on. The whole vector
// must be one value: bytes left over count as an error.
EncodableValue Decode(const Bytes& bytes) { return Messages().DecodeMessage(bytes); }

// Bytes that must be refused, and why.
struct Hostile {
  // Printed when the expectation fails, to tell which row of a table was wrongly accepted.
  const char* what;
  Bytes bytes;
};

TEST(StandardMethodCodec, CallWithoutArgumentIsNameThenNull) {
  const Bytes bytes = Methods().EncodeMethodCall(MethodCall("ClearPreviewers"));
  // 07 text, 0f = 15 bytes of name, the name, 00 null argument.
  EXPECT_EQ(bytes, Hex("07 0f 436c65617250726576696577657273 00"));

  const MethodCall call = Methods().DecodeMethodCall(bytes.data(), bytes.size());
  EXPECT_EQ(call.method_name(), "ClearPreviewers");
  EXPECT_TRUE(call.arguments()->IsNull());
}

TEST(StandardMethodCodec, SuccessReplyOfStartPreview) {
  const EncodableValue result(EncodableMap{{"started", false}, {"textureId", std::int32_t{0}}});
  const Bytes bytes = Methods().EncodeSuccessEnvelope(result);
  EXPECT_EQ(bytes, Hex("00"                        // success
                       "0d 02"                     // map of two entries
                       "07 07 73746172746564 02"   // "started": false
                       "07 09 746578747572654964"  // "textureId":
                       "03 00000000"));            //   int32 0

  const MethodReply reply = Methods().DecodeEnvelope(bytes.data(), bytes.size());
  ASSERT_EQ(reply.kind, MethodReply::Kind::kSuccess);
  EXPECT_EQ(reply.result, result);
  // Checks the kind as well as the number: a zero that came back as int64 would be tag 04 on the
  // wire instead of 03.
  EXPECT_TRUE(std::holds_alternative<std::int32_t>(
      std::get<EncodableMap>(reply.result).at(EncodableValue("textureId"))));
}

TEST(StandardMethodCodec, ErrorReplyIsCodeMessageDetailsWithEmptyMessageAsNull) {
  const Bytes full = Methods().EncodeErrorEnvelope("-1", "arguments invalid",
                                                   EncodableValue("filePath is required"));
  // The envelope is 01, then code, message and details as three values in a row. The sizes are 02
  // for "-1", 0x11 = 17 for the message and 0x14 = 20 for the details.
  EXPECT_EQ(full, Concat(Concat(Concat(Hex("01 07 02"), Text("-1")),
                                Concat(Hex("07 11"), Text("arguments invalid"))),
                         Concat(Hex("07 14"), Text("filePath is required"))));
  const MethodReply reply = Methods().DecodeEnvelope(full.data(), full.size());
  ASSERT_EQ(reply.kind, MethodReply::Kind::kError);
  EXPECT_EQ(reply.error_code, "-1");
  EXPECT_EQ(reply.error_message, "arguments invalid");
  EXPECT_EQ(reply.error_details, EncodableValue("filePath is required"));

  const Bytes bare = Methods().EncodeErrorEnvelope("E");
  EXPECT_EQ(bare, Hex("01 07 01 45 00 00"));  // code "E", message null, details null
  const MethodReply bareReply = Methods().DecodeEnvelope(bare.data(), bare.size());
  // The null on the wire comes back as an absent message, not as an empty string.
  EXPECT_EQ(bareReply.error_message, std::nullopt);
}

TEST(StandardMethodCodec, EmptyReplyIsNotImplemented) {
  // The length alone must decide here, since there is no byte to read behind the null pointer. An
  // empty message or method call, by contrast, is refused.
  EXPECT_EQ(Methods().DecodeEnvelope(nullptr, 0).kind, MethodReply::Kind::kNotImplemented);
}

TEST(StandardMessageCodec, IntegersKeepTheirKind) {
  // 2147483648 is 0x80000000, one past the largest int32. The low byte goes first, so the 80
  // stands fourth of the eight bytes.
  EXPECT_EQ(Messages().EncodeMessage(EncodableValue(std::int64_t{2147483648})),
            Hex("04 0000008000000000"));
  // An int64 that would fit in 32 bits is still written and read as an int64.
  const Bytes small = Messages().EncodeMessage(EncodableValue(std::int64_t{7}));
  EXPECT_EQ(small, Hex("04 0700000000000000"));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(Decode(small)));
  // Two's complement, low byte first: -2 is 0xfffffffe and is written fe ff ff ff.
  EXPECT_EQ(Messages().EncodeMessage(EncodableValue(std::int32_t{-2})), Hex("03 feffffff"));
}

TEST(StandardMessageCodec, IntegerHelperPicksInt32WhenTheNumberFits) {
  struct Case {
    std::int64_t number;
    bool int32;
  };
  // Both ends of the int32 range and their neighbours just outside: 2147483647 still fits,
  // 2147483648 does not, and likewise -2147483648 and -2147483649.
  const Case cases[] = {{0, true},
                        {2147483647, true},
                        {-2147483648LL, true},
                        {2147483648LL, false},
                        {-2147483649LL, false},
                        {std::numeric_limits<std::int64_t>::max(), false}};
  for (const auto& c : cases) {
    const EncodableValue value = engine::EncodableInteger(c.number);
    EXPECT_EQ(std::holds_alternative<std::int32_t>(value), c.int32) << c.number;
    // LongValue gives the number for either kind, so callers need not know which one the helper
    // picked.
    EXPECT_EQ(value.LongValue(), c.number);
  }
}

TEST(StandardMessageCodec, SizesUseOneThreeOrFiveBytes) {
  // 253 (fd) is the largest size that fits in the single byte, because fe and ff are markers: fe
  // announces a 16-bit size and ff a 32-bit one.
  const Bytes short253 = Messages().EncodeMessage(EncodableValue(std::string(253, 'a')));
  EXPECT_EQ(Bytes(short253.begin(), short253.begin() + 2), Hex("07 fd"));
  const Bytes mid = Messages().EncodeMessage(EncodableValue(std::string(254, 'a')));
  EXPECT_EQ(Bytes(mid.begin(), mid.begin() + 4), Hex("07 fe fe00"));
  EXPECT_EQ(mid.size(), 4u + 254u);
  // 65536 is the first size beyond 16 bits. As 0x00010000 with the low byte first it reads 00 00
  // 01 00 after the ff marker.
  const Bytes large = Messages().EncodeMessage(EncodableValue(std::string(65536, 'a')));
  EXPECT_EQ(Bytes(large.begin(), large.begin() + 6), Hex("07 ff 00000100"));
  EXPECT_EQ(large.size(), 6u + 65536u);
  EXPECT_EQ(std::get<std::string>(Decode(large)).size(), 65536u);
}

TEST(StandardMessageCodec, FloatsAndTypedListsAreAlignedFromTheMessageStart) {
  const EncodableValue value(EncodableList{
      EncodableValue("a"), EncodableValue(1.5), EncodableValue(std::vector<std::int32_t>{7}),
      EncodableValue(std::vector<float>{0.5f}), EncodableValue(std::vector<std::int64_t>{-1}),
      EncodableValue(std::vector<double>{2.5})});
  const Bytes bytes = Messages().EncodeMessage(value);
  // Padding brings the first element to a multiple of its own size, counted from byte 0 of the
  // message. The float64 tag stands at offset 5, so offsets 6 and 7 are filled and the number
  // starts at 8. The int32 list has its tag at 16 and its count at 17, so two more zeros lead to
  // 20.
  EXPECT_EQ(bytes, Hex("0c 06"                     // list of six
                       "07 01 61"                  // "a" (odd length)
                       "06 0000 000000000000f83f"  // float64 at offset 8 after 2 padding bytes
                       "09 01 0000 07000000"       // int32 list: elements at offset 20
                       "0e 01 0000 0000003f"       // float32 list: elements at offset 28
                       "0a 01 000000000000 ffffffffffffffff"     // int64 list at 40
                       "0b 01 000000000000 0000000000000440"));  // float64 list at 56
  EXPECT_EQ(Decode(bytes), value);

  // In a method call the offsets count from the start of the name.
  const Bytes call = Methods().EncodeMethodCall(MethodCall("m", EncodableValue(1.5)));
  // The name takes three bytes and the float64 tag is at offset 3, so four zeros lead to offset 8.
  // Counted from the argument's own tag, there would be seven.
  EXPECT_EQ(call, Hex("07 01 6d 06 00000000 000000000000f83f"));
  EXPECT_EQ(*Methods().DecodeMethodCall(call.data(), call.size()).arguments(), EncodableValue(1.5));
}

TEST(StandardMessageCodec, LargeIntegerTagIsReadAsItsText) {
  // 0x14 = 20 decimal digits, more than an int64 can hold. The result is a plain text value, so
  // encoding it again would write tag 07 and not 05; that is why this case is not among the round
  // trips.
  EXPECT_EQ(Decode(Hex("05 14 3132333435363738393031323334353637383930")),
            EncodableValue("12345678901234567890"));
}

TEST(StandardMessageCodec, EveryKindRoundTrips) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const EncodableValue values[] = {
      EncodableValue(),
      EncodableValue(true),
      EncodableValue(false),
      EncodableValue(std::int32_t{-5}),
      EncodableValue(std::int64_t{-5}),
      EncodableValue(-0.0),
      EncodableValue(nan),
      EncodableValue(std::numeric_limits<double>::infinity()),
      EncodableValue("云手机 ✓"),
      EncodableValue(""),
      EncodableValue(std::vector<std::uint8_t>{0, 255, 7}),
      EncodableValue(std::vector<std::int32_t>{1, -1, std::numeric_limits<std::int32_t>::min()}),
      EncodableValue(std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max()}),
      EncodableValue(std::vector<double>{0.1, nan}),
      EncodableValue(std::vector<float>{1.25f, -0.0f}),
      EncodableValue(EncodableList{}),
      EncodableValue(
          EncodableList{EncodableValue(1), EncodableValue(EncodableList{EncodableValue()})}),
      // Keys of every kind, also containers and NaN, and -0.0 beside 0.0.
      EncodableValue(EncodableMap{
          {EncodableValue(), EncodableValue(1)},
          {EncodableValue(true), EncodableValue("t")},
          {EncodableValue(std::int32_t{3}), EncodableValue(std::int64_t{3})},
          {EncodableValue(std::int64_t{3}), EncodableValue(std::int32_t{3})},
          {EncodableValue(0.0), EncodableValue("plus")},
          {EncodableValue(-0.0), EncodableValue("minus")},
          {EncodableValue(nan), EncodableValue("nan")},
          {EncodableValue(EncodableList{EncodableValue("k")}), EncodableValue(EncodableMap{})},
          {EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(1)}}),
           EncodableValue()},
          {EncodableValue(std::vector<std::uint8_t>{1}), EncodableValue(2.5)},
      }),
  };
  for (const auto& value : values) {
    const Bytes bytes = Messages().EncodeMessage(value);
    const EncodableValue back = Decode(bytes);
    // This needs an equality in which NaN equals NaN, unlike that of plain doubles; otherwise the
    // NaN rows would fail after a correct round trip.
    EXPECT_EQ(back, value) << engine::DescribeValue(value);
    // The kind must survive too: an int32 -5 may not come back as an int64 -5.
    EXPECT_EQ(back.index(), value.index());
    // Comparing bytes again also shows that map entries are written in a stable order and that the
    // sign of -0.0 is kept.
    EXPECT_EQ(Messages().EncodeMessage(back), bytes);
  }
  // Index 17 is the map with the mixed keys and must follow any row inserted before it. Had int32
  // 3 and int64 3, or 0.0 and -0.0, merged into one key when the map was built, the round trip
  // would still pass; only this count shows it.
  EXPECT_EQ(std::get<EncodableMap>(values[17]).size(), 10u);
}

TEST(StandardMessageCodec, RepeatedMapKeyKeepsTheLastValue) {
  // The count 02 is the number of entries on the wire, not of distinct keys. Both entries have the
  // key "a", with 1 and then 2, and the message is accepted with a single entry.
  EXPECT_EQ(Decode(Hex("0d 02 07 01 61 03 01000000 07 01 61 03 02000000")),
            EncodableValue(EncodableMap{{"a", std::int32_t{2}}}));
}

// Each level is a list of one item (0c 01) and the innermost item is null, so Nested(2) is 0c 01
// 0c 01 00.
Bytes Nested(int depth) {
  Bytes bytes;
  for (int i = 0; i < depth; ++i) {
    bytes.push_back(0x0c);
    bytes.push_back(0x01);
  }
  bytes.push_back(0x00);
  return bytes;
}

TEST(StandardMessageCodec, NestingIsLimitedTo64Levels) {
  // The null inside the 64th list does not count as a level of its own.
  EXPECT_NO_THROW(Decode(Nested(64)));
  EXPECT_THROW(Decode(Nested(65)), CodecException);
  EXPECT_THROW(Decode(Nested(1000)), CodecException);

  EncodableValue deep;
  // Each turn wraps a copy of the value so far in a new list, giving 65 levels. The encoder has
  // the same limit as the decoder, so it cannot produce a message that the decoder would refuse
  // for its depth.
  for (int i = 0; i < 65; ++i) deep = EncodableValue(EncodableList{deep});
  EXPECT_THROW(Messages().EncodeMessage(deep), CodecException);
}

TEST(StandardMessageCodec, HostileInputIsRefused) {
  // The rows with ffffffff claim 4294967295 elements with only a few bytes behind them, so a count
  // has to be checked against what is left. In the text rows the size is right and only the
  // characters are wrong: c080 is a two-byte form of U+0000, eda080 is U+D800, f4908080 is
  // U+110000, and 61e4 ends inside a character.
  const Hostile cases[] = {
      {"empty", {}},
      {"unknown tag", Hex("0f")},
      {"trailing byte", Hex("00 00")},
      {"truncated int32", Hex("03 010000")},
      {"truncated size", Hex("07 fe 01")},
      {"text of 2^32-1 bytes", Hex("07 ff ffffffff 61")},
      {"bytes of 2^32-1", Hex("08 ff ffffffff 00")},
      {"list of 2^32-1 items", Hex("0c ff ffffffff 00 00")},
      {"map of 2^32-1 entries", Hex("0d ff ffffffff 00 00")},
      {"int64 list of 2^32-1", Hex("0a ff ffffffff 0000000000000000")},
      {"float32 list past the end", Hex("0e 02 0000 0000803f")},
      {"float64 padding past the end", Hex("06 00")},
      {"map with a key and no value", Hex("0d 01 00")},
      {"invalid UTF-8", Hex("07 02 c328")},
      {"overlong UTF-8", Hex("07 02 c080")},
      {"UTF-16 surrogate", Hex("07 03 eda080")},
      {"beyond U+10FFFF", Hex("07 04 f4908080")},
      {"truncated UTF-8", Hex("07 02 61e4")},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Decode(c.bytes), CodecException) << c.what;
  }
}

TEST(StandardMessageCodec, EveryTruncationOfAMessageIsRefused) {
  const EncodableValue value(EncodableMap{
      {"ids", EncodableValue(EncodableList{EncodableValue("a"), EncodableValue("设备")})},
      {"scale", EncodableValue(1.5)},
      {"sizes", EncodableValue(std::vector<std::int64_t>{1, 2})}});
  const Bytes bytes = Messages().EncodeMessage(value);
  // Starts at the empty prefix and stops one byte short of the whole message. The counts stand in
  // front of their elements, so no prefix can pass for a shorter complete message.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const Bytes prefix(bytes.begin(), bytes.begin() + length);
    EXPECT_THROW(Decode(prefix), CodecException) << "length " << length;
  }
  // The full message decodes, so the refusals above come from the cut alone.
  EXPECT_EQ(Decode(bytes), value);
}

TEST(StandardMethodCodec, MalformedCallsAndEnvelopesAreRefused) {
  // A call is a text and exactly one more value. Even a call without an argument carries the 00
  // for null, so a name alone is refused.
  const Hostile calls[] = {
      {"empty", {}},
      {"name is not a text", Hex("03 01000000 00")},
      {"no argument", Hex("07 01 6d")},
      {"trailing bytes", Hex("07 01 6d 00 00")},
  };
  for (const auto& c : calls) {
    EXPECT_THROW(Methods().DecodeMethodCall(c.bytes.data(), c.bytes.size()), CodecException)
        << c.what;
  }
  // 00 must be followed by one value and 01 by exactly three. The code must be a text, while the
  // message may be a text or null; an int32 in either place is refused though it is well formed in
  // itself.
  const Hostile envelopes[] = {
      {"unknown envelope", Hex("02 00")},
      {"success without value", Hex("00")},
      {"success with trailing bytes", Hex("00 00 00")},
      {"error code not a text", Hex("01 03 01000000 00 00")},
      {"error message not a text", Hex("01 07 01 45 03 01000000 00")},
      {"error without details", Hex("01 07 01 45 00")},
      {"error with a trailing value", Hex("01 07 01 45 00 00 00")},
  };
  for (const auto& c : envelopes) {
    EXPECT_THROW(Methods().DecodeEnvelope(c.bytes.data(), c.bytes.size()), CodecException)
        << c.what;
  }
}

TEST(StandardMessageCodec, DecodingErrorsSayOnlyMessageCorrupted) {
  try {
    // The size says 5 but six characters follow, so the text ends at "secre" and one byte is left
    // over.
    Decode(Hex("07 05 736563726574"));  // "secret" with a wrong size
    // Without this, a decode that throws nothing would let the test pass unnoticed.
    FAIL() << "decoded";
  } catch (const CodecException& error) {
    // The whole text is compared, so an error that quoted part of the message or an offset would
    // fail here.
    EXPECT_STREQ(error.what(), "Message corrupted");
  }
}

}  // namespace
