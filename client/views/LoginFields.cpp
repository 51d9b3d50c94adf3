#include "LoginFields.h"

namespace gw {

LoginFieldCheck CheckLoginFields(const std::string& name, const std::string& password) {
  if (name.empty()) return {false, "A name is required", LoginFieldCheck::Field::Name};
  if (password.empty()) return {false, "A password is required", LoginFieldCheck::Field::Password};
  return {true, {}, LoginFieldCheck::Field::None};
}

}  // namespace gw
