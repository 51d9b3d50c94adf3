// What the two Log In dialogs check before they start a login: a name, then a password, each
// as typed (nothing trimmed), and the length limits of their entry fields, which are those of
// the setup program's user dialog; and how far the prompt grows for a long message. Pure; any
// thread.
#pragma once

#include <string>

namespace gw {

inline constexpr int kLoginNameLimit = 11;
inline constexpr int kLoginPasswordLimit = 64;

struct LoginFieldCheck {
  enum class Field { None, Name, Password };
  bool accepted = false;
  std::string message;  // English: "A name is required" or "A password is required"
  Field focus = Field::None;  // the empty field the focus returns to
};

// The name is checked first, so with both fields empty the name is reported.
LoginFieldCheck CheckLoginFields(const std::string& name, const std::string& password);

// The prompt's message line, `has` pixels tall, needs `needed` to show its text whole at its
// width: how many pixels taller the line, and the prompt of `dialogHeight` with it, become. Never
// negative (a short message leaves the prompt as it is), and never past the screen's height.
int MessageLineGrowth(int needed, int has, int dialogHeight, int screenHeight);

}  // namespace gw
