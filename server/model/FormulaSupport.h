#pragma once
// Internals shared by the two stages of the formula evaluator (CFormula.cpp and
// FormulaArithmetic.cpp): limits, single-precision number reading and writing, the
// bounded text replacement, and the per-thread scratch buffers that let an evaluation
// run without allocating once the buffers have grown. Not for use outside the evaluator.

#include <cstddef>
#include <string>
#include <string_view>

namespace formula_detail {

// A replacement never grows the working text past this many characters (or past its own
// length, when the formula was longer to start with). Keeps a hostile response, a huge
// width or a huge substring length from exhausting memory.
inline constexpr std::size_t kMaxWorkingText = 65536;

// Nested evaluations (of the arguments of Table(, Table2(, HEX2( and INT() are bounded in
// depth and in number per formula: a value that holds calls on itself, reached through a
// response, would otherwise recurse without end or multiply its work at every level.
// Past either bound an argument is calculated without running the substitution stage again.
inline constexpr int kMaxNestingDepth = 8;
inline constexpr int kMaxNestedEvaluations = 256;

// Deepest nesting of parentheses and function calls the parser follows; a deeper "(" or
// call is an unreadable operand.
inline constexpr int kMaxParseDepth = 64;

// Appends the number's text: the value widened to double and written as "%.15g" would
// write it in the C locale.
void AppendNumberText(std::string& out, float value);

// Replaces text[pos, pos+count) by insertion, cutting the insertion short where it would
// grow the text past kMaxWorkingText. insertion must not point into text.
void ReplaceRange(std::string& text, std::size_t pos, std::size_t count, std::string_view insertion);

// Working buffers of one evaluation level. They keep their capacity between evaluations,
// so that steady-state evaluations allocate nothing.
struct Scratch {
  std::string text;    // the formula being rewritten
  std::string aux;     // second buffer for single-pass rewrites
  std::string piece;   // a piece of text copied out of `text` before it is re-inserted
  std::string nested;  // result of a nested evaluation started from this level
};

// Scratch of the given nesting level for the calling thread (0 <= level <= kMaxNestingDepth).
Scratch& ScratchAt(int level);

// Nested evaluations the calling thread's current formula may still start; the top level
// resets it to kMaxNestedEvaluations.
int& NestedEvaluationsLeft();

}  // namespace formula_detail
