// The arithmetic stage: single-precision values, two precedence levels, shifts, functions,
// lenient reading and the number's text.

#include <gtest/gtest.h>

#include <string>

#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"

namespace {

class FormulaArithmeticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverTables();
    DriverTables.VariableCount = 3;  // variable 2 has never received a value
  }
  void TearDown() override { ResetDriverTables(); }
};

struct CalculationCase {
  const char* expression;
  const char* expected;
  bool afterSubstitution;  // run through Evaluate in mode 1 rather than Calculate alone
};

TEST_F(FormulaArithmeticTest, WorkedExamplesAndEdgeCases) {
  const CalculationCase cases[] = {
      // Precedence and associativity: comparisons and shifts bind like products.
      {"10-2-3", "5", false},
      {"1+2==3", "1", false},
      {"2*3==6", "1", false},
      {"6==2*3", "0", false},
      {"2<3<1", "0", false},
      {"1+2*3", "7", false},
      {"(1+2)*3", "9", false},
      {"8/2/2", "2", false},
      // Single precision and the number's text.
      {"7/2", "3.5", false},
      {"1/3", "0.333333343267441", false},
      {"12.3", "12.3000001907349", false},
      {"0.1+0.2", "0.300000011920929", false},
      {"100000000000000000000", "1.00000002004088e+20", false},
      {"16777217", "16777216", false},
      {"1.2.3", "1.20000004768372", false},
      {"007", "7", false},
      {".5*4", "2", false},
      {"1e5", "1", false},
      // Shifts on bytes and signed 16-bit numbers.
      {"(HEX1(2C)<<4)>>7", "1", false},
      {"HEX1(FF)<<1", "254", false},
      {"300<<1", "88", false},
      {"1000>>2", "250", false},
      {"1024>>2", "0", false},
      {"1<<7", "128", false},
      {"1<<8", "0", false},
      {"5<<127", "0", false},
      {"2.9<<1", "4", false},
      {"-1<<1", "254", false},
      {"-256>>4", "240", false},
      {"32768>>15", "255", false},
      {"-1>>40", "255", false},
      {"16384>>40", "0", false},
      // Operator reading order: two-character operators before their first character.
      {"3>=3", "1", false},
      {"2<=1", "0", false},
      {"2!=3", "1", false},
      {"4>3", "1", false},
      {"2<-1", "0", false},
      {"3==3", "1", false},
      {"3=3", "3", false},
      // Signs: only "-" belongs to a number, and a lone one reads 0.
      {"-5+2", "-3", false},
      {"5--3", "8", false},
      {"-(2)", "0", false},
      {"-", "0", false},
      {"+3", "3", false},
      {"x+3", "0", false},
      {"2*+3", "7", false},
      // Functions.
      {"ABS(-2.5)", "2.5", false},
      {"SQRT(16)", "4", false},
      {"SQRT(2)", "1.41421353816986", false},
      {"SQRT(-4)", "0", false},
      {"SQRT(0)", "0", false},
      {"AVG(1,2,3,4)", "2.5", false},
      {"AVG(1,2,3,4,5,6,7,8,9,10,11,12)", "6.5", false},
      {"AVG(2,)", "2", false},
      {"4*AVG()", "16", false},
      {"HEX1(123456789)", "591751040", false},  // the last eight digits, rounded once
      {"HEX1(100000001)", "1", false},
      {"HEX1(FFFFFFFF)", "4294967296", false},
      {"HEX1(ffff)", "65535", false},
      {"HEX1(ff", "255", false},
      {"HEX1()+1", "1", false},
      {"abs(-2)", "0", false},
      {"ABS (-2)", "0", false},
      {"SQRTX(4)", "0", false},
      // Substring calls, replaced before reading.
      {"SS(A123B,1,3)/10", "12.3000001907349", false},
      {"SS(12,1,3)+1", "2", false},
      {"SS(12345,3,5)", "45", false},
      {"SS(123,5,2)+1", "0", false},
      {"SS(123,-1,2)", "12", false},
      {"SS(123,1,-2)7", "7", false},
      {"5+SS(1,2)", "10", false},
      {"SS(9,0,1)+SS(8,0,1)", "17", false},
      // Lenient reading.
      {"", "0", false},
      {"letters", "0", false},
      {"5 + 2", "5", false},
      {"3+(2", "5", false},
      {"ABS(-3", "3", false},
      {"2*", "4", false},
      {"7)", "7", false},
      // An empty reference leaves an empty place: the operand before stands in for it.
      {"[V2]*2", "0", true},
      {"2*[V2]", "4", true},
      {"[V2]+3", "3", true},
      // Overflow and division by zero follow IEEE single precision.
      {"1/0", "inf", false},
      {"-1/0", "-inf", false},
      {"99999999999999999999999999999999999999999", "3.40282346638529e+38", false},
      {"340000000000000000000000000000000000000*2", "inf", false},
  };
  CFormula formula;
  for (const CalculationCase& c : cases) {
    const std::string result = c.afterSubstitution ? formula.Evaluate(c.expression, "", 1)
                                                   : formula.Calculate(c.expression);
    EXPECT_EQ(result, c.expected) << "expression: " << c.expression;
  }
}

TEST_F(FormulaArithmeticTest, NestingIsBoundedAndDeepTextEndsLeniently) {
  CFormula formula;
  const std::string within = std::string(60, '(') + "1+1" + std::string(60, ')');
  EXPECT_EQ(formula.Calculate(within), "2");
  const std::string withinCalls = "ABS(" + std::string(50, '(') + "-3";
  EXPECT_EQ(formula.Calculate(withinCalls), "3");

  // Deeper than the parser follows: the innermost "(" is unreadable and the value is 0,
  // however deep the text goes.
  EXPECT_EQ(formula.Calculate(std::string(65, '(') + "1"), "0");
  EXPECT_EQ(formula.Calculate(std::string(200000, '(') + "1"), "0");
  EXPECT_EQ(formula.Calculate("1" + std::string(200000, '*')), "1");
  EXPECT_EQ(formula.Calculate("2***"), "256");  // each unreadable operand repeats the slot
  std::string avgChain;
  for (int i = 0; i < 100000; ++i) avgChain += "AVG(";
  EXPECT_EQ(formula.Calculate(avgChain + "5"), "0");
}

TEST_F(FormulaArithmeticTest, LongSubstringPaddingIsBounded) {
  CFormula formula;
  EXPECT_EQ(formula.Calculate("SS(7,0,2147483647)"), "7");
  EXPECT_EQ(formula.Calculate("SS(SS(1,0,99999999),0,1)"), "1");
}

TEST_F(FormulaArithmeticTest, CalculateIntoReusedResult) {
  CFormula formula;
  std::string result = "previous text that is longer than any number";
  formula.Calculate("1/3", result);
  EXPECT_EQ(result, "0.333333343267441");
  // The text may be the result string itself.
  result = "6*7";
  formula.Calculate(result, result);
  EXPECT_EQ(result, "42");
}

}  // namespace
