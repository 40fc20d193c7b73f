#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// How much structure an answer may hold before it is decoded. The JSON tree costs far more than
// the text it comes from (a value of two or three bytes, "{}" or "[]" or "", becomes 50 to 100
// bytes of tree, and every level of nesting a node of its own), so an answer within the size
// bound could still take gigabytes to decode. One quick pass over the bytes counts what the tree
// would hold and refuses an answer beyond the limits below, each far above the real answers:
// the longest of them, the list of ten thousand phones, is about 11 MB in about 500,000 values
// (some 24 bytes each) in four levels, its records maps of some fifty keys. Within them the
// tree of any answer stays below about 13 times its size, and below about 300 MB in all.
struct AnswerBudget {
  // Levels of lists and maps inside one another; real answers have four.
  static constexpr int kMaxDepth = 64;
  // Items of one list: the longest real list holds ten thousand phones. A device record costs
  // the sync a row of about a kilobyte however short its text ("{}"), so this bounds the rows.
  static constexpr qint64 kMaxListItems = 100'000;
  // Members of one map: a device record has some fifty keys. The parser looks each new key up
  // among the map's earlier ones, so one map's cost grows with the square of its size.
  static constexpr qint64 kMaxMapMembers = 256;
  // Values in all (list items and map members): 2 Mi, and no more than one per eight bytes of
  // the answer beyond the first 4,096 values, so that the tree stays a small multiple of the
  // text. Real answers take more than 20 bytes a value.
  static constexpr qint64 kMaxValues = 2 * 1024 * 1024;
  static constexpr qint64 kFreeValues = 4096;
  static constexpr qint64 kBytesPerValue = 8;
  // Bytes of one text (a key or a value), between its quotes.
  static constexpr qint64 kMaxTextBytes = 1024 * 1024;

  // The values an answer of `size` bytes may hold.
  static qint64 valuesAllowed(qint64 size);
};

// What one pass over an answer found: the limit it broke, if any, and what its tree would hold.
struct AnswerShape {
  enum class Refusal { none, tooDeep, tooManyValues, textTooLong };
  Refusal refusal = Refusal::none;
  qint64 values = 0;     // list items and map members
  qint64 texts = 0;      // keys and text values
  qint64 textBytes = 0;  // between their quotes
  qint64 longestText = 0;

  bool fits() const { return refusal == Refusal::none; }
  // What decoding the answer may take besides its bytes: a node of up to 96 bytes a value (a map
  // member with its key in an ordered map whose room grows by doubling), each text its bytes and
  // some 64 bytes of string and allocation, and the parser's buffer for the longest text.
  qint64 decodeCost() const;
  // Why the answer is refused, for the failure's message; empty when it fits.
  QString refusalText() const;
};

// Counts what the tree of an answer would hold, and stops at the first limit it breaks. The pass
// checks no grammar: a body that is not JSON is counted the same way, and the decoding tells it
// apart afterwards.
AnswerShape measureAnswer(QByteArrayView bytes);

// True when the answer stays within the budget.
bool fitsAnswerBudget(QByteArrayView bytes);
