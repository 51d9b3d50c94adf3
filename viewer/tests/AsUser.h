// Access rights hold for root only through its powers: run as root, a viewer test acts as the
// user nobody (65534) and hands that user the files it prepares.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace gw::viewer {

inline constexpr uid_t kNobody = 65534;
inline bool AsRoot() { return ::geteuid() == 0; }

inline void GiveToUser(const std::string& path, mode_t mode) {
  if (AsRoot()) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Runs `act` with the user's rights: on a thread of its own whose effective user and group
// become nobody's when the tests run as root (the raw system calls change that one thread
// alone; the C library's wrappers would change every thread of the process).
template <typename Act>
void AsUser(Act act) {
  if (!AsRoot()) {
    act();
    return;
  }
  std::thread([&] {
    ASSERT_EQ(::syscall(SYS_setresgid, -1, kNobody, -1), 0);
    ASSERT_EQ(::syscall(SYS_setresuid, -1, kNobody, -1), 0);
    act();
    ::syscall(SYS_setresuid, -1, 0, -1);
    ::syscall(SYS_setresgid, -1, 0, -1);
  }).join();
}

}  // namespace gw::viewer
