// Test helper: runs a test inside a folder as the server's working directory and goes back to
// the previous one when it ends, so relative names ("Server.ini", "../Drivers/driver.lng") act
// on the fixture and on nothing else.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace gw::test {

class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& folder) {
    char previous[PATH_MAX];
    if (::getcwd(previous, sizeof previous)) m_previous = previous;
    m_entered = ::chdir(folder.c_str()) == 0;
    EXPECT_TRUE(m_entered) << "cannot enter " << folder;
  }
  ~ScopedWorkingDirectory() {
    if (m_entered && !m_previous.empty()) {
      EXPECT_EQ(::chdir(m_previous.c_str()), 0);
    }
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string m_previous;
  bool m_entered = false;
};

}  // namespace gw::test
