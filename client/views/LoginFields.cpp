/*
 * Checks the two Log In fields, name first, and works out how far the prompt's message line grows,
 * kept within the screen.
 */
#include "LoginFields.h"

#include <algorithm>

namespace gw {

LoginFieldCheck CheckLoginFields(const std::string& name, const std::string& password) {
  if (name.empty()) return {false, "A name is required", LoginFieldCheck::Field::Name};
  if (password.empty()) return {false, "A password is required", LoginFieldCheck::Field::Password};
  return {true, {}, LoginFieldCheck::Field::None};
}

int MessageLineGrowth(int needed, int has, int dialogHeight, int screenHeight) {
  // Example: needed 60, has 20, dialog 300, screen 320 gives min(40, 20), so the line grows by 20
  // pixels.
  const int growth = std::min(needed - has, screenHeight - dialogHeight);
  return std::max(growth, 0);
}

}  // namespace gw
