/*
 * Tests SignalRecorder, whose SendSignal writes "pid signal" lines to its log and delivers
 * nothing, and whose ShutdownSystem goes to the wrapped actions. CountingActions refuses signals
 * with EPERM and counts shutdowns.
 */
#include "shutdown/SignalRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "TestSupport.h"

namespace {

class CountingActions : public gw::SystemActions {
 public:
  explicit CountingActions(int* shutdowns) : m_shutdowns(shutdowns) {}
  int SendSignal(pid_t, int) override { return EPERM; }
  int ShutdownSystem() override {
    ++*m_shutdowns;
    return 0;
  }
  int ControlService(const std::vector<std::string>&) override { return -1; }

 private:
  int* m_shutdowns;
};

TEST(SignalRecorder, WritesSignalsDownAndSendsNone) {
  gw::test::TempDir dir;
  int shutdowns = 0;
  gw::SignalRecorder recorder(dir.File("signals.log"), std::make_unique<CountingActions>(&shutdowns));

  // With SIGUSR1 blocked, a signal sent to this process would stay pending where we can see it.
  sigset_t usr1, previous;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // With SIGUSR1 blocked, a real delivery to this process stays pending instead of running the
  // default action, which would end the test binary.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &previous), 0);
  EXPECT_EQ(recorder.SendSignal(getpid(), SIGUSR1), EPERM);
  EXPECT_EQ(recorder.SendSignal(5000002, SIGTERM), EPERM);
  sigset_t pending;
  sigpending(&pending);
  const bool delivered = sigismember(&pending, SIGUSR1) == 1;
  const timespec none{0, 0};
  // A zero timeout drains any pending SIGUSR1, so restoring the mask cannot deliver it.
  while (sigtimedwait(&usr1, nullptr, &none) == SIGUSR1) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_FALSE(delivered);

  EXPECT_EQ(dir.Read("signals.log"), std::to_string(getpid()) + " " + std::to_string(SIGUSR1) + "\n5000002 15\n");
  EXPECT_EQ(shutdowns, 0);
  EXPECT_EQ(recorder.ShutdownSystem(), 0);
  EXPECT_EQ(shutdowns, 1);
  // With no wrapped actions, ShutdownSystem returns EINVAL.
  EXPECT_EQ(gw::SignalRecorder(dir.File("other.log"), nullptr).ShutdownSystem(), EINVAL);
}

}  // namespace
