// Resolution of names into table references, and the line escapes of command texts.

#include <gtest/gtest.h>

#include <string>

#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/LineEscapes.h"
#include "server/model/ReferenceResolution.h"

namespace {

class ReferenceResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverTables();
    DriverTables.VariableCount = 5;
    DriverTables.Variables[0].Name = "Input Voltage";
    DriverTables.Variables[1].Name = "Output Load";
    DriverTables.Variables[2].Name = "Temp*";
    DriverTables.Variables[3].Name = "Bat?";
    DriverTables.Variables[4].Name = "Shared";
    DriverTables.Variables[6].Name = "Unfilled";  // beyond the count: not a record in use
    DriverTables.EventCount = 3;
    DriverTables.Events[0].NameSet = "On Battery";
    DriverTables.Events[1].NameSet = "Shared";
    DriverTables.Events[2].NameSet = "Alarm * raised";
  }
  void TearDown() override { ResetDriverTables(); }
};

enum class Rewrite { Resolve, Expand };

struct RewriteCase {
  Rewrite rewrite;
  const char* text;
  const char* expected;
};

TEST_F(ReferenceResolutionTest, WorkedExamplesAndEdgeCases) {
  const RewriteCase cases[] = {
      {Rewrite::Resolve, "[Input Voltage]*2", "[V0]*2"},
      {Rewrite::Resolve, "[*Output Load]", "[V*1]"},
      {Rewrite::Resolve, "[On Battery]==0", "[E0]==0"},
      {Rewrite::Resolve, "[X]+[Input Voltage]", "[X]+[V0]"},
      {Rewrite::Resolve, "[Date]", "[Date]"},
      {Rewrite::Resolve, "[Nothing]", "[Nothing]"},
      {Rewrite::Resolve, "[input voltage]", "[input voltage]"},
      {Rewrite::Resolve, "[V0]*2", "[V0]*2"},
      {Rewrite::Resolve, "[V*1]+[E0]", "[V*1]+[E0]"},
      {Rewrite::Resolve, "[Output Load][Input Voltage]", "[V1][V0]"},
      {Rewrite::Resolve, "no references", "no references"},
      {Rewrite::Resolve, "", ""},
      // Record names are patterns: "*" any run, "?" any one character.
      {Rewrite::Resolve, "[Temperature]", "[V2]"},
      {Rewrite::Resolve, "[Temp]", "[V2]"},
      {Rewrite::Resolve, "[Tem]", "[Tem]"},
      {Rewrite::Resolve, "[Bat1]+[Bat]+[Bat12]", "[V3]+[Bat]+[Bat12]"},
      {Rewrite::Resolve, "[Alarm 3 raised]", "[E2]"},
      {Rewrite::Resolve, "[Alarm raised]", "[Alarm raised]"},
      // Variables before events; records beyond the count are not in use.
      {Rewrite::Resolve, "[Shared]", "[V4]"},
      {Rewrite::Resolve, "[Unfilled]", "[Unfilled]"},
      // A starred name reaches only variables.
      {Rewrite::Resolve, "[*On Battery]", "[*On Battery]"},
      {Rewrite::Resolve, "[*Nothing]+[*Input Voltage]", "[*Nothing]+[V*0]"},
      // The name runs to the next "]"; a "[" without one leaves the rest as written.
      {Rewrite::Resolve, "[[Input Voltage]]", "[[Input Voltage]]"},
      {Rewrite::Resolve, "[Input Voltage", "[Input Voltage"},
      {Rewrite::Resolve, "[Output Load]+[Input Voltage", "[V1]+[Input Voltage"},
      {Rewrite::Resolve, "[]", "[]"},
      // Line escapes.
      {Rewrite::Expand, "ABC[CR][LF]", "ABC\r\n"},
      {Rewrite::Expand, "[cr]", "[cr]"},
      {Rewrite::Expand, "[LF]Q[CR]", "\nQ\r"},
      {Rewrite::Expand, "[[CR]CR]", "[\rCR]"},
      {Rewrite::Expand, "[CR", "[CR"},
      {Rewrite::Expand, "[CR][CR]", "\r\r"},
      {Rewrite::Expand, "", ""},
  };
  for (const RewriteCase& c : cases) {
    std::string text = c.text;
    if (c.rewrite == Rewrite::Resolve) {
      ResolveReferences(text);
    } else {
      ExpandLineEscapes(text);
    }
    EXPECT_EQ(text, c.expected) << "text: " << c.text;
  }
}

TEST_F(ReferenceResolutionTest, OnlyRecordsFilledSoFarResolve) {
  // As while the variables are being read: a later variable and the events are not there yet.
  DriverTables.VariableCount = 1;
  DriverTables.EventCount = 0;
  std::string formula = "[Input Voltage]-[Output Load]+[On Battery]";
  ResolveReferences(formula);
  EXPECT_EQ(formula, "[V0]-[Output Load]+[On Battery]");
  // Once everything is loaded, resolving again completes it and leaves the rest alone.
  DriverTables.VariableCount = 5;
  DriverTables.EventCount = 3;
  ResolveReferences(formula);
  EXPECT_EQ(formula, "[V0]-[V1]+[E0]");
}

TEST_F(ReferenceResolutionTest, ResolvedFormulaEvaluatesAgainstTheRecords) {
  DriverTables.Variables[0].Value = "230";
  DriverTables.Events[0].State = 1;
  std::string formula = "[Input Voltage]/10+[On Battery]";
  ResolveReferences(formula);
  EXPECT_EQ(CFormula().Evaluate(formula, "", 1), "24");
}

TEST_F(ReferenceResolutionTest, PatternMatchingStaysFastOnHostileNames) {
  DriverTables.Variables[2].Name = "*a*a*a*a*a*a*a*a*b";
  std::string formula = "[" + std::string(20000, 'a') + "]";
  const std::string original = formula;
  ResolveReferences(formula);
  EXPECT_EQ(formula, original);
  formula = "[" + std::string(20000, 'a') + "b]";
  ResolveReferences(formula);
  EXPECT_EQ(formula, "[V2]");
}

}  // namespace
