// The substitution stage and the evaluation as a whole: tokens, references, look-up and
// formatting calls, modes, nested evaluation and the bounds that keep hostile text harmless.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/FormulaSupport.h"

namespace {

class CFormulaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverTables();
    DriverTables.VariableCount = 4;
    DriverTables.Variables[0].Value = "230.5";
    DriverTables.Variables[0].NewValue = "230.5";
    // Variable 1 has never received a value.
    DriverTables.Variables[2].Value = "1";  // enumerated: raw number and listed text
    DriverTables.Variables[2].NewValue = "On battery";
    DriverTables.Variables[3].Value = "12.9";
    DriverTables.Variables[3].NewValue = "12.9";
    DriverTables.EventCount = 2;
    DriverTables.Events[0].State = 1;
    DriverTables.Events[1].State = 0;
  }
  void TearDown() override { ResetDriverTables(); }
};

struct EvaluationCase {
  const char* formula;
  const char* response;
  int mode;
  const char* expected;
};

TEST_F(CFormulaTest, WorkedExamplesAndEdgeCases) {
  const EvaluationCase cases[] = {
      // Table(: lower bounds; a value equal to a threshold falls into the band above.
      {"Table(5,2,10,20,LOW,MID,HIGH)", "", 3, "LOW"},
      {"Table(10,2,10,20,LOW,MID,HIGH)", "", 3, "MID"},
      {"Table(25,2,10,20,LOW,MID,HIGH)", "", 3, "HIGH"},
      {"Table(0.7,1,0.7,below,at or above)", "", 3, "at or above"},
      {"Table(25,2,10,20,LOW,MID)", "", 3, "MID"},        // list ends: last result present
      {"Table(5,3,10)", "", 3, ""},                       // no result present at all
      {"Table(5,2,10,20, LOW ,MID,HIGH)", "", 3, " LOW "},  // no trimming
      {"Table(2+3,1,5,A,B)", "", 3, "B"},                 // the value is calculated
      {"<Table(1,1,2,A,B)>", "", 3, "<A>"},
      {"Table(1,1,2,A,B)Table(3,1,2,C,D)", "", 3, "AD"},
      // Table2(: highest threshold reached.
      {"Table2(15,2,10,20,A,B)", "", 3, "A"},
      {"Table2(20,2,10,20,A,B)", "", 3, "B"},
      {"Table2(5,2,10,20,A,B)", "", 3, ""},  // below every threshold
      {"Table2(30,2,10,20,A)", "", 3, "A"},   // list ends: last result present
      // Table3(: text keys, with case; the default follows the results.
      {"Table3(OL,2,OL,OB,Online,On battery,Other)", "", 3, "Online"},
      {"Table3(OB,2,OL,OB,Online,On battery,Other)", "", 3, "On battery"},
      {"Table3(XX,2,OL,OB,Online,On battery,Other)", "", 3, "Other"},
      {"Table3(ol,2,OL,OB,Online,On battery,Other)", "", 3, "Other"},
      {"Table3(1+1,1,2,two,other)", "", 3, "other"},  // the key is not evaluated
      // HEX2(: even number of digits without a width; "%0*X" with one.
      {"HEX2(255)", "", 3, "FF"},
      {"HEX2(256)", "", 3, "0100"},
      {"HEX2(0)", "", 3, "00"},
      {"HEX2(65536)", "", 3, "010000"},
      {"HEX2(10,4)", "", 3, "000A"},
      {"HEX2(-1)", "", 3, ""},
      {"HEX2(-1,4)", "", 3, "FFFFFFFF"},
      {"HEX2(254.9)", "", 3, "FE"},
      {"HEX2(1,2,3)", "", 3, "01"},  // the width is the text after the first comma
      // INT(
      {"INT(7,3)", "", 3, "007"},
      {"INT(12.9)", "", 3, "12"},
      {"INT(-5)", "", 3, "-5"},
      {"INT(-5,4)", "", 3, "-005"},
      {"INT(3000000000)", "", 3, "2147483647"},
      // DAYS(: first date minus second date; any other length gives 0.
      {"DAYS(20000301-20000201)", "", 3, "29"},
      {"DAYS(20000201 20000301)", "", 3, "-29"},
      {"DAYS(20010301,20010201)", "", 3, "28"},
      {"DAYS(2000030120000201)", "", 3, "0"},
      {"DAYS(20240101-19700101)", "", 3, "19723"},
      {"DAYS(20000132-20000201)", "", 3, "0"},  // day 32 of January rolls into February
      // The response, modes and references.
      {"A[X]", "42", 3, "A42"},
      {"[X]*2", "230.5", 1, "461"},
      {"[X]*2", "230.5", 0, "461"},
      {"[X]", "20240101", 4, "20240101"},
      {"[X]", "7 V", 2, "7"},
      {"SS(ABCD,0,2)", "", 3, "SS(ABCD,0,2)"},
      {"SS(ABCD,0,2)", "", 4, "SS(ABCD,0,2)"},
      {"[X]", "[V0]", 3, "[V0]"},  // a response is inserted, not expanded
      {"<[V1]|[V*1]>", "", 3, "<|>"},
      {"[V0]/[V*0]", "", 3, "230.5/230.5"},
      {"[V2]:[V*2]", "", 3, "1:On battery"},
      {"[E0][E1]", "", 3, "10"},
      {"[E0]==1", "", 0, "1"},
      {"[[X]]", "12", 3, "[12]"},
      // Names that are no reference to a filled record stay as written.
      {"[V4]+[E2]", "", 3, "[V4]+[E2]"},
      {"[Nothing][V1x][V][E-1][v0]", "", 3, "[Nothing][V1x][V][E-1][v0]"},
      {"a[b", "", 3, "a[b"},
      {"[V0", "", 3, "[V0"},
      // Nested arguments see what earlier phases substituted.
      {"Table([V0],1,200,LOW,HIGH)", "", 3, "HIGH"},
      {"Table([X],1,200,LOW,HIGH)", "199.9", 3, "LOW"},
      {"INT([V3])", "", 3, "12"},
      {"HEX2([X],2)", "15", 3, "0F"},
      // A later phase sees what an earlier one inserted, never the other way round.
      {"Table3(a,1,a,INT(5,none),3)", "", 3, "005"},
      {"Table(5,1,10,[X],B)", "[X]", 3, "[X]"},
      {"Table3(k,1,k,HEX2(255,none))", "", 3, "FF"},
      // Calls without their ")" stay as written.
      {"Table(5,1,2,A,B", "", 3, "Table(5,1,2,A,B"},
      {"HEX2(5", "", 3, "HEX2(5"},
      {"DAYS(20000301-20000201", "", 3, "DAYS(20000301-20000201"},
      // Numeric modes end with the calculation.
      {"Table(5,2,10,20,1,2,3)*10", "", 1, "10"},
      {"HEX2(10)", "", 1, "0"},
      {"INT(7,3)+1", "", 0, "8"},
      {"", "", 0, "0"},
      {"", "", 3, ""},
  };
  CFormula formula;
  for (const EvaluationCase& c : cases) {
    EXPECT_EQ(formula.Evaluate(c.formula, c.response, c.mode), c.expected)
        << "formula: " << c.formula << "  response: " << c.response << "  mode: " << c.mode;
  }
}

std::string FormatNow(const char* format, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

TEST_F(CFormulaTest, DateAndTimeAreTheLocalClock) {
  CFormula formula;
  const std::time_t before = std::time(nullptr);
  const std::string date = formula.Evaluate("[Date]", "", 3);
  const std::string time = formula.Evaluate("<[Time]>", "", 3);
  const std::string both = formula.Evaluate("[Date][Date]", "", 3);
  const std::time_t after = std::time(nullptr);

  auto isBetween = [&](const std::string& text, const char* format) {
    for (std::time_t t = before; t <= after; ++t) {
      if (text == FormatNow(format, t)) return true;
    }
    return false;
  };
  EXPECT_TRUE(isBetween(date, "%Y%m%d")) << date;
  EXPECT_TRUE(isBetween(time, "<%H:%M:%S>")) << time;
  EXPECT_EQ(both.size(), 16u);
  EXPECT_EQ(both.substr(0, 8), both.substr(8));
  // The date takes part in arithmetic and in DAYS( like any other text. Arithmetic is single
  // precision, which cannot hold every eight-digit date, so compare with the literal date's sum.
  const std::string sum = formula.Evaluate("[Date]+0", "", 1);
  bool sumMatches = false;
  for (std::time_t t = before; t <= after; ++t) {
    if (sum == formula.Evaluate(FormatNow("%Y%m%d", t) + "+0", "", 1)) sumMatches = true;
  }
  EXPECT_TRUE(sumMatches) << sum;
  EXPECT_NE(sum, formula.Evaluate("0+0", "", 1));
  EXPECT_EQ(formula.Evaluate("DAYS([Date]-[Date])", "", 3), "0");
}

TEST_F(CFormulaTest, ResultMayBeATextTheFormulaReads) {
  CFormula formula;
  std::string& value = DriverTables.Variables[0].Value;
  formula.Evaluate("[V0]*2+[X]", "1", 1, value);
  EXPECT_EQ(value, "462");
  std::string response = "ab";
  formula.Evaluate("[X][X]", response, 3, response);
  EXPECT_EQ(response, "abab");
}

TEST_F(CFormulaTest, SelfReferringValuesCannotRecurseWithoutEnd) {
  // A text variable whose value holds a call on itself, reached through a response that is
  // inserted unexpanded and then evaluated as a call's argument.
  DriverTables.Variables[1].Value = "INT([V1])";
  CFormula formula;
  EXPECT_EQ(formula.Evaluate("INT([X])", "[V1]", 3), "0");
  DriverTables.Variables[1].Value = "Table([V1],1,1,A,B)";
  EXPECT_EQ(formula.Evaluate("Table([X],1,1,A,B)", "[V1]", 3), "A");
}

TEST_F(CFormulaTest, SelfReferringValuesCannotMultiplyTheirWork) {
  // Every level would start 50 evaluations of the level below: 50 to the 8th without a
  // bound on their number. Each call ends as 0, so the value reads 0 whatever the bound.
  std::string manyCalls;
  for (int i = 0; i < 50; ++i) manyCalls += "INT([V1])";
  DriverTables.Variables[1].Value = manyCalls;
  CFormula formula;
  EXPECT_EQ(formula.Evaluate("INT([X])", "[V1]", 3), "0");
  EXPECT_EQ(formula.Evaluate("HEX2([X],2)Table([X],1,1,A,B)", "[V1]", 3), "00A");
  // The bound is per formula: the next evaluation substitutes nested arguments again.
  EXPECT_EQ(formula.Evaluate("INT([V3])", "", 3), "12");
}

TEST_F(CFormulaTest, GrowthOfTheTextIsBounded) {
  using formula_detail::kMaxWorkingText;
  CFormula formula;
  const std::string longResponse(100000, 'r');
  EXPECT_EQ(formula.Evaluate("[X][X]", longResponse, 3).size(), kMaxWorkingText);
  // A formula longer than the bound is never cut itself.
  const std::string longFormula(100000, 'f');
  EXPECT_EQ(formula.Evaluate(longFormula, "", 3), longFormula);
  // Widths are bounded, in both directions.
  EXPECT_EQ(formula.Evaluate("HEX2(1,2147483647)", "", 3), std::string(254, '0') + "1");
  EXPECT_EQ(formula.Evaluate("INT(1,-2147483647)", "", 3), "1" + std::string(254, ' '));
  std::string manyWide;
  for (int i = 0; i < 2000; ++i) manyWide += "INT(1,999)";
  EXPECT_EQ(formula.Evaluate(manyWide, "", 3).size(), kMaxWorkingText);
}

TEST_F(CFormulaTest, ManyCallsAndBracketsStayFast) {
  // Replacement resumes where the call stood, so long texts are processed in one sweep
  // rather than rescanned from the start for every call.
  std::string calls;
  for (int i = 0; i < 5000; ++i) calls += "Table3(a,1,a,x,y)";
  CFormula formula;
  EXPECT_EQ(formula.Evaluate(calls, "", 3), std::string(5000, 'x'));
  EXPECT_EQ(formula.Evaluate(std::string(50000, '['), "", 3), std::string(50000, '['));
  EXPECT_EQ(formula.Evaluate(std::string(50000, '[') + "]", "", 0), "0");
}

}  // namespace
