// A printed tree of a module and the modules it imports, for diagnostics. A module already
// printed in full is shown again only by name, marked with '*', so shared libraries appear
// once each. At most 256 modules are printed in full and the tree is at most 257 levels deep.
#pragma once

#include <array>
#include <string>

#include "ProcessSnapshot.h"

namespace gw {

class ModuleListing {
 public:
  explicit ModuleListing(const ProcessSnapshot& snapshot) : m_snapshot(snapshot) {}

  // Appends the lines for `handle` at `depth` to `out`. A blank `mark` prints the module in
  // full (with the number of modules printed so far) and descends into its imports; any other
  // mark prints the name with that mark and stops.
  void List(ModuleHandle handle, unsigned depth, char mark, std::string& out);

  int Remembered() const { return m_remembered; }

 private:
  bool IsRemembered(ModuleHandle handle) const;

  static constexpr int kMaxRemembered = 257;
  static constexpr unsigned kMaxDepth = 257;
  const ProcessSnapshot& m_snapshot;
  std::array<ModuleHandle, kMaxRemembered> m_handles{};
  int m_remembered = 0;
};

}  // namespace gw
