/*
 * Scans an answer's bytes once, without building a tree, to bound what decoding it would cost. The
 * scan keeps a stack of open lists and maps, skips over quoted texts so that brackets and commas
 * inside them count for nothing, and returns at the first broken limit. The counts of a refused
 * answer therefore cover only the part before the stop, and decodeCost() is meaningful for one
 * that fits.
 */
#include "commons/network/http/answer_budget.h"

#include <algorithm>
#include <array>
#include <cstring>

qint64 AnswerBudget::valuesAllowed(qint64 size) {
  // An 8,000-byte answer may hold 4,096 + 1,000 = 5,096 values; the fixed maximum takes over from
  // 16,744,448 bytes.
  return std::min(kMaxValues, kFreeValues + size / kBytesPerValue);
}

namespace {

// The end of the text whose opening quote is just before `start`: its closing quote, or `end`
// when none closes it. A quote after an odd run of backslashes belongs to the text.
const char* textEnd(const char* start, const char* end) {
  for (const char* at = start;;) {
    const void* quote = std::memchr(at, '"', static_cast<std::size_t>(end - at));
    if (quote == nullptr) return end;
    const char* const closing = static_cast<const char*>(quote);
    // Counts the backslashes right before the quote, never going back past the text's start. One
    // backslash escapes the quote and the search goes on; two are an escaped backslash, so the
    // quote closes the text.
    const char* run = closing;
    while (run != start && run[-1] == '\\') --run;
    if ((closing - run) % 2 == 0) return closing;
    at = closing + 1;
  }
}

}  // namespace

qint64 AnswerShape::decodeCost() const {
  constexpr qint64 kNodeBytes = 96;
  constexpr qint64 kTextBytes = 64;
  // For ["ab"] this is 96 + 64 + 2 + 2 * 2 = 166 bytes.
  return values * kNodeBytes + texts * kTextBytes + textBytes + 2 * longestText;
}

QString AnswerShape::refusalText() const {
  switch (refusal) {
    case Refusal::none:
      return {};
    case Refusal::tooDeep:
      return QStringLiteral("answer nested more than %1 levels deep refused")
          .arg(AnswerBudget::kMaxDepth);
    case Refusal::tooManyValues:
      return QStringLiteral("answer with too many values refused");
    case Refusal::textTooLong:
      return QStringLiteral("answer with a text longer than %1 MiB refused")
          .arg(AnswerBudget::kMaxTextBytes / (1024 * 1024));
  }
  return {};
}

AnswerShape measureAnswer(QByteArrayView bytes) {
  using Refusal = AnswerShape::Refusal;
  struct Open {
    bool list;
    qint64 count;  // items or members so far
  };
  std::array<Open, AnswerBudget::kMaxDepth> open{};  // innermost last
  int depth = 0;
  AnswerShape shape;
  const qint64 allowed = AnswerBudget::valuesAllowed(bytes.size());
  // Just after "[": the next token starts the first item, unless it closes the list.
  bool listOpened = false;
  // Needs an open list or map, since it indexes the innermost one; each caller makes sure that
  // depth is above 0.
  const auto add = [&](qint64 limit) {
    if (++open[depth - 1].count <= limit && ++shape.values <= allowed) return true;
    shape.refusal = Refusal::tooManyValues;
    return false;
  };

  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    const char c = *at++;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (listOpened) {
      listOpened = false;
      // A list's first item has no comma before it, so its first token counts it and each comma
      // counts one more: [1,2] gives two, [] none. The token itself still goes through the switch
      // below.
      if (c != ']' && !add(AnswerBudget::kMaxListItems)) return shape;
    }
    switch (c) {
      case '"': {
        const char* const closing = textEnd(at, end);
        const qint64 length = closing - at;
        if (length > AnswerBudget::kMaxTextBytes) {
          shape.refusal = Refusal::textTooLong;
          return shape;
        }
        ++shape.texts;
        shape.textBytes += length;
        shape.longestText = std::max(shape.longestText, length);
        at = closing == end ? end : closing + 1;
        break;
      }
      case '[':
      case '{':
        // Checked before the push, as `open` has exactly kMaxDepth places: the 64th level fits,
        // the 65th is refused.
        if (depth == AnswerBudget::kMaxDepth) {
          shape.refusal = Refusal::tooDeep;
          return shape;
        }
        open[depth++] = {c == '[', 0};
        listOpened = c == '[';
        break;
      case ']':
      case '}':
        // Either closer ends the innermost level, whichever kind it is, and a stray one at depth 0
        // is ignored.
        if (depth > 0) --depth;
        break;
      case ',':
        if (depth > 0 && open[depth - 1].list && !add(AnswerBudget::kMaxListItems)) return shape;
        break;
      case ':':
        // Members are counted by their colons, so a map's commas add nothing.
        if (depth > 0 && !open[depth - 1].list && !add(AnswerBudget::kMaxMapMembers)) {
          return shape;
        }
        break;
      default:
        break;  // numbers, true, false, null
    }
  }
  return shape;
}

bool fitsAnswerBudget(QByteArrayView bytes) { return measureAnswer(bytes).fits(); }
