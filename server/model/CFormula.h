#pragma once
// CFormula: the evaluator of the driver files' formula language.
//
// An evaluation runs in two stages. The substitution stage rewrites the formula: "[Date]",
// "[Time]", the response "[X]", references to variables ("[Vi]" value text, "[V*i]" display
// text) and events ("[Ei]" state), and the calls Table(, Table2(, Table3(, HEX2(, INT( and
// DAYS(. Unless text is asked for (modes 3 and 4), the arithmetic stage then computes a
// single-precision number from what is left and returns its text.
//
// The object holds nothing: create one on the stack for each evaluation. The evaluator
// reads the variable and event tables of DriverTables, so callers hold the server lock.
// Working text lives in per-thread buffers that keep their capacity, so an evaluation into
// a caller's reused result string allocates nothing once the buffers have grown.
// No input makes it fail: whatever it cannot read is handled leniently, and its result is
// always a text.

#include <cstdint>
#include <string>
#include <string_view>

class CFormula {
 public:
  CFormula() = default;
  virtual ~CFormula() = default;

  // Evaluates formula with response standing for "[X]". Modes 3 and 4 give the substituted
  // text; every other mode gives the computed number's text.
  std::string Evaluate(std::string_view formula, std::string_view response, int mode) const;
  // The same, written into result (whose capacity is reused). result may be the same
  // string as one the formula refers to; it is written last.
  void Evaluate(std::string_view formula, std::string_view response, int mode,
                std::string& result) const;

  // The arithmetic stage on its own: substring calls, then the expression's value as text.
  std::string Calculate(std::string_view text) const;
  void Calculate(std::string_view text, std::string& result) const;

 private:
  struct Cursor;  // the text not yet read and the value slot of one calculation

  static void EvaluateAtLevel(std::string_view formula, std::string_view response, int mode,
                              int level, std::string& result);
  static void SubstituteBracketReferences(std::string& text, std::string_view response,
                                          std::string& out);
  // Replaces each call of `name` (which ends in "(") up to its first ")" by what replace
  // appends to piece for the call's argument text.
  template <typename Replace>
  static void ReplaceCalls(std::string& text, std::string_view name, std::string& piece,
                           Replace&& replace);
  // Nested evaluations of a call's argument, with an empty response, read as a number.
  static float EvaluateNumberArgument(std::string_view argument, int mode, int level);
  static std::int32_t EvaluateIntegerArgument(std::string_view argument, int level);
  // Phases of the calls, in order: Table(, Table2(, Table3(, HEX2(, INT(, DAYS(.
  static void ReplaceFunctionCalls(std::string& text, int level);
  static void ReplaceTableCalls(std::string& text, int level);
  static void ReplaceTable2Calls(std::string& text, int level);
  static void ReplaceTable3Calls(std::string& text, int level);

  // The HEX2(, INT( and DAYS( calls: args is the text between the call's "(" and ")";
  // the replacement is appended to out.
  static void FormatHex(std::string_view args, int level, std::string& out);
  static void FormatInt(std::string_view args, int level, std::string& out);
  static void DaysBetween(std::string_view args, std::string& out);

  // Arithmetic stage over a buffer it may rewrite (substring calls are replaced in place);
  // piece is a scratch buffer for the substrings.
  static float CalculateInPlace(std::string& text, std::string& piece);
  static void ReplaceSubstringCalls(std::string& text, std::string& piece);
  static void ParseExpression(Cursor& cursor);
  static void ParseTerm(Cursor& cursor);
  static void ParseFactor(Cursor& cursor);
  static void ParseFunctionCall(Cursor& cursor, std::string_view name);
};
