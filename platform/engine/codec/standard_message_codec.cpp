/*
 * Converts values to and from the tagged binary format by recursion over one shared writer or
 * reader. WriteValue emits a type byte and then the content; ReadValue switches on that byte and
 * consumes exactly one value, leaving the reader just behind it. The two must agree on tags,
 * padding and nesting limit, so a change to one needs the same change in the other. The public
 * methods wrap these functions, and decoding also insists that nothing follows the value.
 */
#include "engine/codec/standard_message_codec.h"

#include "engine/codec/byte_stream.h"
#include "engine/codec/utf8.h"

namespace engine {

namespace codec_detail {

namespace {

// These numbers are the type bytes on the wire, so renumbering one makes existing messages
// unreadable. WriteValue has no branch that emits kLargeInt; only ReadValue handles it.
enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,
  kFloat64 = 6,
  kString = 7,
  kBytes = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// Padding comes after the size because the size field itself varies in length. For three doubles
// at the start of a message, the tag is at offset 0, the size at 1, zeros fill 2 to 7 and the
// elements start at 8.
template <typename T>
void WriteTypedList(ByteWriter& writer, Tag tag, const std::vector<T>& items) {
  writer.WriteByte(tag);
  writer.WriteSize(items.size());
  writer.WriteAlignment(sizeof(T));
  writer.WriteBytes(items.data(), items.size() * sizeof(T));
}

}  // namespace

// Nested calls pass depth + 1, but only lists and maps test it, so a plain value inside the
// deepest permitted list is still written.
void WriteValue(ByteWriter& writer, const EncodableValue& value, int depth) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          writer.WriteByte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          // The type byte carries the truth value itself, so no content follows.
          writer.WriteByte(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          writer.WriteByte(kInt32);
          writer.Write(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          writer.WriteByte(kInt64);
          writer.Write(v);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.WriteByte(kFloat64);
          // Only float64 is padded among the single numbers; the int64 branch writes its value
          // directly after the type byte, and ReadValue relies on the same difference.
          writer.WriteAlignment(8);
          writer.Write(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          writer.WriteByte(kString);
          // The size counts bytes, not characters: "é" in UTF-8 has size 2.
          writer.WriteSize(v.size());
          writer.WriteBytes(v.data(), v.size());
        } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
          writer.WriteByte(kBytes);
          writer.WriteSize(v.size());
          writer.WriteBytes(v.data(), v.size());
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
          WriteTypedList(writer, kInt32List, v);
        } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
          WriteTypedList(writer, kInt64List, v);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          WriteTypedList(writer, kFloat64List, v);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          WriteTypedList(writer, kFloat32List, v);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          if (depth >= StandardMessageCodec::kMaxDepth) throw CodecException();
          writer.WriteByte(kList);
          writer.WriteSize(v.size());
          for (const auto& item : v) WriteValue(writer, item, depth + 1);
        } else {
          // A type newly added to the variant stops compilation here instead of being treated as a
          // map.
          static_assert(std::is_same_v<T, EncodableMap>);
          if (depth >= StandardMessageCodec::kMaxDepth) throw CodecException();
          writer.WriteByte(kMap);
          writer.WriteSize(v.size());
          for (const auto& [key, item] : v) {
            WriteValue(writer, key, depth + 1);
            WriteValue(writer, item, depth + 1);
          }
        }
      },
      static_cast<const EncodableValueVariant&>(value));
}

namespace {

// Validation runs on the bytes inside the message, before the string is built, so a malformed text
// costs no copy.
std::string ReadText(ByteReader& reader) {
  const std::size_t size = reader.ReadSize();
  const std::uint8_t* bytes = reader.Take(size);
  if (!codec_detail::IsValidUtf8(bytes, size)) throw CodecException();
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

template <typename T>
std::vector<T> ReadTypedList(ByteReader& reader) {
  const std::size_t count = reader.ReadSize();
  reader.ReadAlignment(sizeof(T));
  // This must precede the vector's construction: a few bytes claiming billions of items then throw
  // instead of causing a huge allocation. It follows the padding so that skipped zeros do not
  // count as room for elements.
  reader.RequireItems(count, sizeof(T));
  std::vector<T> items(count);
  reader.ReadBytes(items.data(), count * sizeof(T));
  return items;
}

}  // namespace

// Failure at any level leaves by exception, so a partly filled list or map is discarded and the
// caller never sees it.
EncodableValue ReadValue(ByteReader& reader, int depth) {
  switch (reader.ReadByte()) {
    case kNull:
      return EncodableValue();
    case kTrue:
      return EncodableValue(true);
    case kFalse:
      return EncodableValue(false);
    case kInt32:
      return EncodableValue(reader.Read<std::int32_t>());
    case kInt64:
      return EncodableValue(reader.Read<std::int64_t>());
    // A large integer shares the text path and becomes an ordinary string value. Encoding it again
    // therefore writes kString, not kLargeInt.
    case kLargeInt:
    case kString:
      return EncodableValue(ReadText(reader));
    case kFloat64:
      reader.ReadAlignment(8);
      return EncodableValue(reader.Read<double>());
    case kBytes: {
      const std::size_t size = reader.ReadSize();
      const std::uint8_t* bytes = reader.Take(size);
      return EncodableValue(std::vector<std::uint8_t>(bytes, bytes + size));
    }
    case kInt32List:
      return EncodableValue(ReadTypedList<std::int32_t>(reader));
    case kInt64List:
      return EncodableValue(ReadTypedList<std::int64_t>(reader));
    case kFloat64List:
      return EncodableValue(ReadTypedList<double>(reader));
    case kFloat32List:
      return EncodableValue(ReadTypedList<float>(reader));
    case kList: {
      // The limit applies before the children are read, which bounds the recursion and so the
      // stack that a deeply nested message can use.
      if (depth >= StandardMessageCodec::kMaxDepth) throw CodecException();
      const std::size_t count = reader.ReadSize();
      reader.RequireItems(count, 1);  // every value takes at least its type byte
      EncodableList list;
      list.reserve(count);
      for (std::size_t i = 0; i < count; ++i) list.push_back(ReadValue(reader, depth + 1));
      return EncodableValue(std::move(list));
    }
    case kMap: {
      if (depth >= StandardMessageCodec::kMaxDepth) throw CodecException();
      const std::size_t count = reader.ReadSize();
      reader.RequireItems(count, 2);  // a key and a value, at least a type byte each
      EncodableMap map;
      for (std::size_t i = 0; i < count; ++i) {
        // Key and item are read in separate statements because their order in the message is
        // fixed, while the evaluation order of arguments within a single call is not.
        EncodableValue key = ReadValue(reader, depth + 1);
        EncodableValue item = ReadValue(reader, depth + 1);
        // Keys usually arrive in order (this codec writes them so): the hint makes that linear.
        // A repeated key keeps its last value.
        map.insert_or_assign(map.end(), std::move(key), std::move(item));
      }
      return EncodableValue(std::move(map));
    }
    default:
      throw CodecException();
  }
}

}  // namespace codec_detail

// The instance is built on the first call, and the language makes that initialization thread-safe.
// The class holds no data, so sharing it carries no state between callers.
const StandardMessageCodec& StandardMessageCodec::GetInstance() {
  static const StandardMessageCodec instance;
  return instance;
}

void StandardMessageCodec::EncodeMessage(const EncodableValue& value,
                                         std::vector<std::uint8_t>& out) const {
  codec_detail::ByteWriter writer(out);
  codec_detail::WriteValue(writer, value);
}

std::vector<std::uint8_t> StandardMessageCodec::EncodeMessage(const EncodableValue& value) const {
  std::vector<std::uint8_t> out;
  EncodeMessage(value, out);
  return out;
}

EncodableValue StandardMessageCodec::DecodeMessage(const std::uint8_t* data,
                                                   std::size_t size) const {
  codec_detail::ByteReader reader(data, size);
  EncodableValue value = codec_detail::ReadValue(reader);
  // Two bytes 0, for example, are two nulls: the first decodes, the second is left over and the
  // whole message is refused.
  if (!reader.AtEnd()) throw CodecException();
  return value;
}

}  // namespace engine
