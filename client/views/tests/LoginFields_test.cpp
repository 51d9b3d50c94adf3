/*
 * Table-driven checks of two helpers: CheckLoginFields, which judges a name and password and says
 * which field gets focus, and MessageLineGrowth, which says how far the prompt grows for its
 * message. Each row goes through the helper and every result field is compared.
 */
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
  // An empty name is reported whatever the password holds; an empty password is reported only once
  // a name is present.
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

namespace {

TEST(LoginFields, ThePromptGrowsByWhatItsMessageLacksUpToTheScreen) {
  struct Case {
    int needed, has, dialog, screen;
    int growth;
  };
  // Growth is needed minus has, capped at screen minus dialog: 900 - 42 = 858, but only 768 - 171
  // = 597 fits. No shortfall, or no room left, gives 0.
  const Case cases[] = {
      {40, 42, 171, 768, 0},     // fits: nothing changes
      {42, 42, 171, 768, 0},
      {56, 42, 171, 768, 14},    // one more line
      {900, 42, 171, 768, 597},  // no taller than the screen
      {56, 42, 800, 768, 0},     // a prompt already taller than the screen does not grow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gw::MessageLineGrowth(c.needed, c.has, c.dialog, c.screen), c.growth)
        << c.needed << " " << c.has << " " << c.dialog << " " << c.screen;
  }
}

}  // namespace
