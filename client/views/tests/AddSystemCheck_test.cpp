/*
 * Checks CheckNewSystem's verdict on typed system names against a fixed list of systems, along
 * with the host-name and IP-address helpers on their own. Each table case gives the typed text,
 * whether it is accepted, the message when it is refused and, when it is accepted, the stored name
 * and whether the IP-address note is raised. The limits test builds names at and just past the
 * longest accepted label and whole-name lengths.
 */
#include "client/views/AddSystemCheck.h"

#include <gtest/gtest.h>

namespace {

using gw::SystemListEntry;

// One row of the table: the message is checked only for refused names, and the stored name and
// note only for accepted ones.
struct Case {
  const char* typed;
  bool accepted;
  const char* message;  // when refused
  const char* stored;   // when accepted
  bool note;
};

TEST(AddSystemCheck, ByTable) {
  // The systems already listed: a typed name equal to one of these, after trimming, is refused as
  // already in use.
  const std::vector<SystemListEntry> listed{{"10.1.0.20", ""}, {"ALPHA", "the first"}, {"ups1.example.org", ""}};
  const Case cases[] = {
      // Adding 010.001.000.020 stores 10.1.0.20 after the IP note; 10.1.0.256 gives "Invalid IP Address".
      {"010.001.000.020", true, "", "10.1.0.20", true},
      {"10.1.0.256", false, "Invalid IP Address", "", false},
      // Adding 010.1.0.20 while 10.1.0.20 is listed is accepted: the text as typed is compared.
      {"010.1.0.20", true, "", "10.1.0.20", true},
      {"10.1.0.20", false, "This system name is already in use", "", false},
      {"  10.1.0.20\t", false, "This system name is already in use", "", false},
      {"ALPHA", false, "This system name is already in use", "", false},
      {"alpha", true, "", "alpha", false},  // letter case differs: another name
      {"", false, "A system name is required", "", false},
      {"   ", false, "A system name is required", "", false},
      {"  BETA  ", true, "", "BETA", false},
      // Dotted names of digits only: four numbers 0..255.
      {"1.2.3", false, "Invalid IP Address", "", false},
      {"1.2.3.4.5", false, "Invalid IP Address", "", false},
      {"1..2.3", false, "Invalid IP Address", "", false},
      {"1.2.3.", false, "Invalid IP Address", "", false},
      {".1.2.3", false, "Invalid IP Address", "", false},
      {"1.2.3.99999999999999999999", false, "Invalid IP Address", "", false},
      {"0.0.0.0", true, "", "0.0.0.0", true},
      {"255.255.255.255", true, "", "255.255.255.255", true},
      // Dotted names with letters are host names.
      {"ups2.example.org", true, "", "ups2.example.org", false},
      {"ups-2.example.org", true, "", "ups-2.example.org", false},
      {"ups1.example.org", false, "This system name is already in use", "", false},
      {"ups_2.example.org", false, "Invalid system name", "", false},
      {"-ups.example.org", false, "Invalid system name", "", false},
      {"ups-.example.org", false, "Invalid system name", "", false},
      {"ups..example.org", false, "Invalid system name", "", false},
      {"ups.example.org.", false, "Invalid system name", "", false},
      {"ups 2.example.org", false, "Invalid system name", "", false},
      {"ups].example.org", false, "Invalid system name", "", false},
      {"1.2.3.4a", true, "", "1.2.3.4a", false},
      {"10-1.0.0.1", false, "Invalid system name", "", false},
      {"1.2.3.+4", false, "Invalid system name", "", false},
      // A name without a dot is taken as it is.
      {"SERVER_ONE", true, "", "SERVER_ONE", false},
  };
  // Every case passes the same description with surrounding blanks, and an accepted result must
  // return it trimmed.
  for (const Case& c : cases) {
    // Any failure inside the loop reports the typed text it came from.
    SCOPED_TRACE(c.typed);
    const gw::AddSystemCheck check = gw::CheckNewSystem(c.typed, "  a description  ", listed);
    EXPECT_EQ(check.accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(check.message, "");
      EXPECT_EQ(check.system, c.stored);
      EXPECT_EQ(check.description, "a description");
      EXPECT_EQ(check.addressNote, c.note);
    } else {
      EXPECT_EQ(check.message, c.message);
    }
  }
}

TEST(AddSystemCheck, HostNameLimits) {
  // A 63-character label is accepted, and one more character makes the label too long.
  const std::string label63(63, 'a');
  EXPECT_TRUE(gw::IsHostName(label63 + ".org"));
  EXPECT_FALSE(gw::IsHostName(label63 + "a.org"));
  std::string name;
  while (name.size() < 250) name += "abcd.";
  name += "org";  // 253 characters
  ASSERT_EQ(name.size(), 253u);
  EXPECT_TRUE(gw::IsHostName(name));
  EXPECT_FALSE(gw::IsHostName("x" + name));
  // Leading zeros are dropped from each part; a name with only three parts gives an empty string.
  EXPECT_EQ(gw::NormalisedIpAddress("192.168.001.010"), "192.168.1.10");
  EXPECT_EQ(gw::NormalisedIpAddress("192.168.1"), "");
}

}  // namespace
