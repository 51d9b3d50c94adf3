#include "client/views/LoginFields.h"

#include <gtest/gtest.h>

namespace {

using Field = gw::LoginFieldCheck::Field;

TEST(LoginFields, TheNameIsCheckedBeforeThePassword) {
  struct Case {
    const char* name;
    const char* password;
    bool accepted;
    const char* message;
    Field focus;
  };
  const Case cases[] = {
      {"", "", false, "A name is required", Field::Name},
      {"", "secret", false, "A name is required", Field::Name},
      {"admin", "", false, "A password is required", Field::Password},
      {"admin", "secret", true, "", Field::None},
      {" ", " ", true, "", Field::None},  // nothing is trimmed: blanks are typed characters
  };
  for (const Case& c : cases) {
    const gw::LoginFieldCheck check = gw::CheckLoginFields(c.name, c.password);
    EXPECT_EQ(check.accepted, c.accepted) << c.name << "/" << c.password;
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.focus, c.focus);
  }
  EXPECT_EQ(gw::kLoginNameLimit, 11);
  EXPECT_EQ(gw::kLoginPasswordLimit, 64);
}

}  // namespace
