// libFuzzer target of the formula language. Input: one byte of mode, then the formula, the
// response and the value text of variable 1, separated by NUL bytes (missing parts are
// empty). Each input is also resolved and line-expanded, and the results are checked
// against the bounds every evaluation keeps.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/FormulaSupport.h"
#include "server/model/LineEscapes.h"
#include "server/model/ReferenceResolution.h"

namespace {

std::string_view NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

void LoadTables(std::string_view variableValue) {
  ResetDriverTables();
  DriverTables.VariableCount = 4;
  DriverTables.Variables[0].Name = "Input Voltage";
  DriverTables.Variables[0].Value = "230.5";
  DriverTables.Variables[0].NewValue = "230.5 V";
  DriverTables.Variables[1].Name = "Echo*";
  DriverTables.Variables[1].Value.assign(variableValue);
  DriverTables.Variables[1].NewValue = "Table3([V1],1,[V1],INT([V*1],3),x)";
  DriverTables.Variables[2].Name = "Bat?";
  DriverTables.Variables[2].Value = "Table([X],2,10,20,A,B,C)";
  DriverTables.Variables[2].NewValue = "SS([X],0,3)";
  DriverTables.Variables[3].Name = "*a*a*a*b";
  DriverTables.EventCount = 2;
  DriverTables.Events[0].NameSet = "On Battery";
  DriverTables.Events[0].State = 1;
  DriverTables.Events[1].NameSet = "Alarm * raised";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = static_cast<int>(data[0] % 6);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view formula = NextPart(rest);
  const std::string_view response = NextPart(rest);
  const std::string_view variableValue = NextPart(rest);
  LoadTables(variableValue);

  std::string result;
  CFormula().Evaluate(formula, response, mode, result);
  const std::size_t bound = std::max(formula_detail::kMaxWorkingText, formula.size());
  if (mode == 3 || mode == 4) {
    if (result.size() > bound) __builtin_trap();
  } else if (result.empty() || result.size() > 32) {
    __builtin_trap();  // a number's text is never empty and never long
  }

  std::string resolved(formula);
  ResolveReferences(resolved);
  CFormula().Evaluate(resolved, response, mode, result);

  std::string expanded(formula);
  ExpandLineEscapes(expanded);
  if (expanded.size() > formula.size()) __builtin_trap();
  return 0;
}
