// Cuts a byte stream into command lines (LF-terminated, a CR before the LF dropped). A line
// longer than the limit keeps only its first kMaxLine bytes, so a peer that never sends a line
// end cannot make it grow without bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class LineSplitter {
 public:
  static constexpr std::size_t kMaxLine = 256;

  // The lines completed by `bytes`, without their line ends.
  std::vector<std::string> Feed(std::string_view bytes);

 private:
  std::string m_partial;
};
