// The paging recipients dialog's decisions: reply 552, when Apply is possible, the checks and
// requests of Apply, and the sorted list of names.
#include "client/config/RecipientModel.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(RecipientModel, Reply552ShowsTheRecipientAskedForOnly) {
  RecipientModel model;
  EXPECT_EQ(model.AskRequest("Ann"), "551,Ann");
  struct Case {
    const char* body;
    bool shown;
    bool alphanumeric;
    const char* service;
  };
  const Case cases[] = {
      {"Ann,1,5551234,555,0000", true, true, "555,0000"},
      {"Ann,0,5551234,", true, false, ""},
      {"Ann,7,5551234,x", true, false, "x"},  // any type but "1" is numeric
      {"0", false, false, ""},                // the server's answer for an unknown name
      {"Anne,1,1,2", false, false, ""},
      {"ann,1,1,2", false, false, ""},
      {"Ann,1", false, false, ""},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    const auto record = model.OnRecipientReply(c.body);
    ASSERT_EQ(record.has_value(), c.shown) << c.body;
    if (!record) continue;
    EXPECT_EQ(record->name, "Ann");
    EXPECT_EQ(record->number, "5551234");
    EXPECT_EQ(record->alphanumeric, c.alphanumeric) << c.body;
    EXPECT_EQ(record->service, c.service) << c.body;
  }
}

TEST(RecipientModel, ApplyIsPossibleWithANameANumberAndForAlphanumericPagersTheService) {
  struct Case {
    bool modified;
    RecipientRecord fields;
    bool possible;
  };
  const Case cases[] = {
      {true, {"Ann", false, "123", ""}, true},  // Numeric: no service number needed
      {true, {"Ann", true, "123", ""}, false},
      {true, {"Ann", true, "123", "555"}, true},
      {true, {"", false, "123", ""}, false},
      {true, {"Ann", false, "", ""}, false},
      {false, {"Ann", false, "123", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyPossible(c.modified, c.fields), c.possible) << c.fields.name << "/" << c.fields.number;
  }
}

TEST(RecipientModel, AddingANumericRecipientSends553WithAnEmptyLastField) {
  // "Add, fill in a name and a pager number with 'Numeric', Apply: request 553 with the name,
  // '0', the number and an empty last field."
  RecipientModel model;
  const auto verdict = model.ApplyRequest(true, {"  Carol ", false, "5550100", ""});
  EXPECT_EQ(verdict.request, "553,Carol,0,5550100,");
  EXPECT_EQ(verdict.name, "Carol");
  EXPECT_EQ(model.ApplyRequest(false, {"Carol", true, "5550100", "5559999"}).request, "554,Carol,1,5550100,5559999");
  // A change is answered with 552 for that name.
  EXPECT_TRUE(model.OnRecipientReply("Carol,1,5550100,5559999").has_value());
  // While a new recipient is typed in, a late 552 shows nothing.
  model.ExpectNone();
  EXPECT_FALSE(model.OnRecipientReply("Carol,1,5550100,5559999").has_value());
  RecipientModel fresh;
  EXPECT_FALSE(fresh.OnRecipientReply("0").has_value());
}

TEST(RecipientModel, NamesAndNumbersTheServerWouldRefuseAreNotSent) {
  RecipientModel model;
  model.SetNames({"Ann"});
  struct Case {
    bool adding;
    RecipientRecord fields;
  };
  const Case cases[] = {
      {true, {"   ", false, "1", ""}},
      {true, {"A[1]", false, "1", ""}},
      {true, {"A=B", false, "1", ""}},
      {true, {"A,B", false, "1", ""}},
      {true, {"A|B", false, "1", ""}},
      {true, {"A\tB", false, "1", ""}},
      {true, {"Modem", false, "1", ""}},
      {true, {"recipients", false, "1", ""}},
      {true, {"Ann", false, "1", ""}},  // listed already: the server would overwrite Ann
      {true, {"Bob", false, "1,2", ""}},
      {true, {"Bob", true, "1", "5|5"}},
      {true, {"Bob", false, "1\n", ""}},
  };
  for (const Case& c : cases) {
    const auto verdict = model.ApplyRequest(c.adding, c.fields);
    EXPECT_TRUE(verdict.request.empty()) << c.fields.name << "/" << c.fields.number;
    EXPECT_FALSE(verdict.message.empty()) << c.fields.name;
  }
  // Changing a listed recipient is what 554 is for.
  EXPECT_EQ(model.ApplyRequest(false, {"Ann", false, "1", ""}).request, "554,Ann,0,1,");
}

TEST(RecipientModel, TheListIsSortedTrimmedAndExact) {
  RecipientModel model;
  model.SetNames({"Zed", " Anne ", "   ", "", "Ann", "Ann"});
  EXPECT_EQ(model.Names(), (std::vector<std::string>{"Ann", "Anne", "Zed"}));
  EXPECT_EQ(model.Insert("Bob"), 2);
  EXPECT_EQ(model.Insert("ann"), 4);
  EXPECT_EQ(model.Find("Anne"), 1);
  EXPECT_TRUE(model.Remove("Ann"));
  EXPECT_FALSE(model.Remove("Ann"));
  EXPECT_EQ(model.Names(), (std::vector<std::string>{"Anne", "Bob", "Zed", "ann"}));
  EXPECT_EQ(RecipientModel::DeleteRequest("Bob"), "555,Bob");
}

}  // namespace
}  // namespace gw
