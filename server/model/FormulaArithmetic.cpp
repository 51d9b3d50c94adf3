// The arithmetic stage of the formula language: substring calls, then a recursive-descent
// reading of the text in single precision that computes as it reads. Nothing here reports
// an error: what cannot be read ends the expression or counts as the last value computed.

#include "server/model/CFormula.h"
#include "server/model/FormulaSupport.h"
#include "server/model/IniSectionReader.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace formula_detail;

struct CFormula::Cursor {
  const char* pos;
  const char* end;
  float slot = 0.0f;  // shared by every level of one calculation
  int depth = 0;      // parentheses and calls currently open

  char Peek(std::size_t ahead = 0) const {
    return static_cast<std::size_t>(end - pos) > ahead ? pos[ahead] : '\0';
  }
  bool StartsWith(std::string_view prefix) const {
    return std::string_view(pos, static_cast<std::size_t>(end - pos)).starts_with(prefix);
  }
};

namespace {

bool IsDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The low `bits` bits of the value cut to an integer toward zero, as an unsigned number.
// Infinities and NaN have no integer part and give 0.
std::int64_t LowBits(float value, int bits) {
  const double whole = std::trunc(static_cast<double>(value));
  if (!std::isfinite(whole)) return 0;
  const double modulus = std::ldexp(1.0, bits);
  double low = std::fmod(whole, modulus);  // exact
  if (low < 0) low += modulus;
  return static_cast<std::int64_t>(low);
}

float ShiftLeft(float left, float count) {
  const std::int64_t byte = LowBits(left, 8);
  const std::int64_t shift = LowBits(count, 8);
  if (shift >= 8) return 0.0f;  // every bit shifted out (counts of 128 and up included)
  return static_cast<float>((byte << shift) & 0xFF);
}

std::int64_t AsSigned16(std::int64_t low16) { return low16 >= 0x8000 ? low16 - 0x10000 : low16; }

float ShiftRight(float left, float count) {
  const std::int64_t number = AsSigned16(LowBits(left, 16));
  std::int64_t shift = AsSigned16(LowBits(count, 16));
  if (shift < 0) shift = 0;  // a negative count does not shift
  if (shift > 31) shift = 31;
  return static_cast<float>((number >> shift) & 0xFF);
}

enum class ProductOperator { None, Equal, GreaterEqual, LessEqual, NotEqual, Multiply, Divide,
                             ShiftLeft, ShiftRight, Less, Greater };

// Reads a product operator at the cursor, in the order that settles "<<" against "<=" and "<".
ProductOperator ReadProductOperator(const char*& pos, const char* end) {
  const char first = pos < end ? pos[0] : '\0';
  const char second = end - pos > 1 ? pos[1] : '\0';
  auto take = [&pos](int count, ProductOperator op) {
    pos += count;
    return op;
  };
  if (first == '=' && second == '=') return take(2, ProductOperator::Equal);
  if (first == '>' && second == '=') return take(2, ProductOperator::GreaterEqual);
  if (first == '<' && second == '=') return take(2, ProductOperator::LessEqual);
  if (first == '!' && second == '=') return take(2, ProductOperator::NotEqual);
  if (first == '*') return take(1, ProductOperator::Multiply);
  if (first == '/') return take(1, ProductOperator::Divide);
  if (first == '<' && second == '<') return take(2, ProductOperator::ShiftLeft);
  if (first == '>' && second == '>') return take(2, ProductOperator::ShiftRight);
  if (first == '<') return take(1, ProductOperator::Less);
  if (first == '>') return take(1, ProductOperator::Greater);
  return ProductOperator::None;
}

float ApplyProduct(ProductOperator op, float a, float b) {
  switch (op) {
    case ProductOperator::Equal: return a == b ? 1.0f : 0.0f;
    case ProductOperator::GreaterEqual: return a >= b ? 1.0f : 0.0f;
    case ProductOperator::LessEqual: return a <= b ? 1.0f : 0.0f;
    case ProductOperator::NotEqual: return a != b ? 1.0f : 0.0f;
    case ProductOperator::Multiply: return a * b;
    case ProductOperator::Divide: return a / b;  // IEEE: a zero divisor gives an infinity or NaN
    case ProductOperator::ShiftLeft: return ShiftLeft(a, b);
    case ProductOperator::ShiftRight: return ShiftRight(a, b);
    case ProductOperator::Less: return a < b ? 1.0f : 0.0f;
    case ProductOperator::Greater: return a > b ? 1.0f : 0.0f;
    case ProductOperator::None: break;
  }
  return b;
}

}  // namespace

std::string CFormula::Calculate(std::string_view text) const {
  std::string result;
  Calculate(text, result);
  return result;
}

void CFormula::Calculate(std::string_view text, std::string& result) const {
  thread_local Scratch scratch;  // apart from the evaluation levels: callable from anywhere
  scratch.text.assign(text.data(), text.size());
  const float value = CalculateInPlace(scratch.text, scratch.piece);
  result.clear();
  AppendNumberText(result, value);
}

float CFormula::CalculateInPlace(std::string& text, std::string& piece) {
  ReplaceSubstringCalls(text, piece);
  Cursor cursor{text.data(), text.data() + text.size()};
  ParseExpression(cursor);
  return cursor.slot;
}

void CFormula::ReplaceSubstringCalls(std::string& text, std::string& piece) {
  static constexpr std::string_view kCall = "SS(";
  std::size_t from = 0;
  for (;;) {
    const std::size_t call = text.find(kCall, from);
    if (call == std::string::npos) return;
    const std::size_t argsStart = call + kCall.size();
    const std::size_t close = text.find(')', argsStart);
    if (close == std::string::npos) return;  // unclosed: left for the parser, which stops there
    const std::string_view args(text.data() + argsStart, close - argsStart);
    const std::size_t comma1 = args.find(',');
    const std::size_t comma2 = comma1 == std::string_view::npos ? comma1 : args.find(',', comma1 + 1);
    // Fewer than two commas: the call stays, and the parser stops at it, so nothing after it
    // could count anyway.
    if (comma2 == std::string_view::npos) return;

    const std::string_view source = args.substr(0, comma1);
    const int start = std::max(0, LenientInt(args.substr(comma1 + 1, comma2 - comma1 - 1)));
    const int wanted = std::max(0, LenientInt(args.substr(comma2 + 1)));
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(wanted), std::max(kMaxWorkingText, text.size()));
    piece.clear();
    if (static_cast<std::size_t>(start) < source.size()) {
      piece.append(source.substr(static_cast<std::size_t>(start), length));
    }
    piece.append(length - piece.size(), ' ');
    ReplaceRange(text, call, close + 1 - call, piece);
    // Text before the call is unchanged and held no call; a new one can begin at most two
    // characters before the replacement.
    from = call >= kCall.size() - 1 ? call - (kCall.size() - 1) : 0;
  }
}

void CFormula::ParseExpression(Cursor& cursor) {
  ParseTerm(cursor);
  for (;;) {
    const char op = cursor.Peek();
    if (op != '+' && op != '-') return;
    ++cursor.pos;
    const float left = cursor.slot;
    ParseTerm(cursor);
    cursor.slot = op == '+' ? left + cursor.slot : left - cursor.slot;
  }
}

void CFormula::ParseTerm(Cursor& cursor) {
  ParseFactor(cursor);
  for (;;) {
    const ProductOperator op = ReadProductOperator(cursor.pos, cursor.end);
    if (op == ProductOperator::None) return;
    const float left = cursor.slot;
    ParseFactor(cursor);
    cursor.slot = ApplyProduct(op, left, cursor.slot);
  }
}

void CFormula::ParseFactor(Cursor& cursor) {
  const char c = cursor.Peek();
  if (c == '(') {
    if (cursor.depth >= kMaxParseDepth) return;  // too deep: unreadable
    ++cursor.pos;
    ++cursor.depth;
    ParseExpression(cursor);
    --cursor.depth;
    if (cursor.Peek() == ')') ++cursor.pos;
    return;
  }
  if (c == '-' || IsDigitOrPoint(c)) {
    const char* start = cursor.pos;
    if (c == '-') ++cursor.pos;
    while (cursor.pos < cursor.end && IsDigitOrPoint(*cursor.pos)) ++cursor.pos;
    // Digits and points only, so the reading stops at a second point (1.2.3 reads 1.2);
    // a lone "-" reads 0.
    cursor.slot = LenientFloat(std::string_view(start, static_cast<std::size_t>(cursor.pos - start)));
    return;
  }
  // A function's name runs up to the next "(", so it is one of these exactly when the
  // text at the cursor begins with the name and its "(".
  for (std::string_view name : {"HEX1", "ABS", "SQRT", "AVG"}) {
    if (cursor.StartsWith(name) && cursor.Peek(name.size()) == '(') {
      ParseFunctionCall(cursor, name);
      return;
    }
  }
  // Anything else is unreadable: nothing consumed, the slot keeps the last value.
}

void CFormula::ParseFunctionCall(Cursor& cursor, std::string_view name) {
  if (name == "HEX1") {
    cursor.pos += name.size() + 1;
    // The last eight digits exactly, as 32 bits (earlier digits are shifted out), then
    // one rounding to single precision: above 16777215 the value is no longer exact.
    std::uint32_t value = 0;
    for (int digit; cursor.pos < cursor.end && (digit = HexDigitValue(*cursor.pos)) >= 0; ++cursor.pos) {
      value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    if (cursor.Peek() == ')') ++cursor.pos;
    cursor.slot = static_cast<float>(value);
    return;
  }

  if (cursor.depth >= kMaxParseDepth) return;  // too deep: unreadable, nothing consumed
  cursor.pos += name.size() + 1;
  ++cursor.depth;
  if (name == "AVG") {
    float sum = 0.0f;
    std::size_t count = 0;
    for (;;) {
      ParseExpression(cursor);
      sum += cursor.slot;
      ++count;
      if (cursor.Peek() != ',') break;
      ++cursor.pos;
    }
    cursor.slot = sum / static_cast<float>(count);
  } else {
    ParseExpression(cursor);
    if (name == "ABS") {
      cursor.slot = std::fabs(cursor.slot);
    } else {  // SQRT
      cursor.slot = cursor.slot > 0.0f ? std::sqrt(cursor.slot) : 0.0f;
    }
  }
  --cursor.depth;
  if (cursor.Peek() == ')') ++cursor.pos;
}
