#include "common/ProtocolFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every field Next gives, each with whether a "," followed it, written "a," or "b".
std::vector<std::string> Walk(std::string_view text) {
  FieldReader reader(text);
  std::vector<std::string> fields;
  bool more = true;
  while (more) {
    const std::string_view field = reader.Next(more);
    fields.push_back(std::string(field) + (more ? "," : ""));
  }
  return fields;
}

TEST(FieldReader, NextTellsAFieldThatEndsTheTextFromOneFollowedByMore) {
  const struct {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {""}},
      {"5", {"5"}},
      {"5,", {"5,", ""}},
      {",", {",", ""}},
      {"1,2,3", {"1,", "2,", "3"}},
      {"a,,b", {"a,", ",", "b"}},
      {" x , y ", {" x ,", " y "}},  // blanks stay
  };
  for (const auto& c : cases) EXPECT_EQ(Walk(c.text), c.fields) << c.text;
}

TEST(FieldReader, TakeNeedsAFollowingCommaAndLeavesTheRestWhole) {
  const struct {
    const char* text;
    int takes;           // how many Take calls succeed
    const char* taken;   // the last field taken
    const char* rest;    // what is left after the last successful Take
  } cases[] = {
      {"3,hello, world", 2, "hello", " world"},
      {"0,1,2,3,host.example", 4, "3", "host.example"},
      {"no comma", 0, "", "no comma"},
      {",", 1, "", ""},
      {"", 0, "", ""},
  };
  for (const auto& c : cases) {
    FieldReader reader(c.text);
    std::string_view field;
    int takes = 0;
    std::string taken;
    while (reader.Take(field)) {
      ++takes;
      taken = std::string(field);
    }
    EXPECT_EQ(takes, c.takes) << c.text;
    EXPECT_EQ(taken, c.taken) << c.text;
    EXPECT_EQ(reader.Rest(), c.rest) << c.text;  // a failed Take takes nothing
  }
}

TEST(FieldReader, FirstFieldIsTheTextBeforeTheFirstComma) {
  EXPECT_EQ(FirstField("12,3,4"), "12");
  EXPECT_EQ(FirstField("12"), "12");
  EXPECT_EQ(FirstField(",x"), "");
  EXPECT_EQ(FirstField(""), "");
}

}  // namespace
