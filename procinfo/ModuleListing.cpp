/*
 * Prints a module's import tree by recursion. Handles printed in full are stored in a fixed array,
 * and IsRemembered checks only the filled part of it, so a repeat prints once more marked '*'.
 */
#include "ModuleListing.h"

#include <algorithm>

namespace gw {

bool ModuleListing::IsRemembered(ModuleHandle handle) const {
  const auto end = m_handles.begin() + std::min(m_remembered, kMaxRemembered);
  return std::find(m_handles.begin(), end, handle) != end;
}

void ModuleListing::List(ModuleHandle handle, unsigned depth, char mark, std::string& out) {
  if (depth >= kMaxDepth) return;
  if (mark == ' ') {
    if (m_remembered < kMaxRemembered) m_handles[m_remembered] = handle;
    ++m_remembered;
    // Once the counter passes 256, the module is not printed. The counter keeps rising while
    // recording stops at the array's end.
    if (m_remembered > kMaxRemembered - 1) return;
  }
  out.append(3 * depth, ' ');
  out += "    ";
  out += m_snapshot.ModuleName(handle);
  out += mark;
  if (mark != ' ') {
    out += '\n';
    return;
  }
  out += ' ' + std::to_string(m_remembered) + '\n';
  const ModuleRecord* module = m_snapshot.FindModule(handle);
  if (!module) return;
  for (const ModuleHandle import : module->imports) {
    List(import, depth + 1, IsRemembered(import) ? '*' : ' ', out);
  }
}

}  // namespace gw
