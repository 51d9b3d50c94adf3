// Runs a test inside a folder as the current directory, where the client's language file is
// read, and goes back when it ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace gw::test {

class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    char previous[PATH_MAX];
    if (::getcwd(previous, sizeof previous)) m_previous = previous;
    m_entered = ::chdir(folder.c_str()) == 0;
    EXPECT_TRUE(m_entered) << "cannot enter " << folder;
  }
  ~InFolder() {
    if (m_entered && !m_previous.empty()) {
      EXPECT_EQ(::chdir(m_previous.c_str()), 0);
    }
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string m_previous;
  bool m_entered = false;
};

}  // namespace gw::test
