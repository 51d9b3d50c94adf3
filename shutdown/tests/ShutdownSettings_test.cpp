/*
 * Tests how the shutdown settings are read: the command comes from the Gridwarden profile key,
 * split on spaces, and falls back to systemctl poweroff when that key is absent or blank. The wait
 * and the signal log come from environment variables. Each test changes process-wide state and
 * resets it at the end.
 */
#include "shutdown/ShutdownSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Profile.h"

namespace {

using Words = std::vector<std::string>;

TEST(ShutdownCommandFromProfile, ConfiguredOrPoweroff) {
  // Deleting first keeps a key left by an earlier run from deciding the fallback case.
  gw::ProfileDeleteKey("Gridwarden", "ShutdownCommand");
  EXPECT_EQ(gw::ShutdownCommandFromProfile(), (Words{"systemctl", "poweroff"}));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", "   "));
  EXPECT_EQ(gw::ShutdownCommandFromProfile(), (Words{"systemctl", "poweroff"}));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", "/sbin/shutdown -h now"));
  EXPECT_EQ(gw::ShutdownCommandFromProfile(), (Words{"/sbin/shutdown", "-h", "now"}));
  gw::ProfileDeleteKey("Gridwarden", "ShutdownCommand");
}

TEST(ShutdownWaitFromEnvironment, OnlyAPlainNumberReplacesTheWait) {
  const std::chrono::milliseconds standard(10000);
  unsetenv("GWSD_TEST_WAIT_MS");
  EXPECT_EQ(gw::ShutdownWaitFromEnvironment(standard), standard);
  struct Case {
    const char* text;
    long expected;
  };
  // Only plain digits that fit replace the wait, and "0" counts; empty, signed, padded, trailing
  // or overflowing text keeps 10000.
  const Case cases[] = {{"250", 250},  {"0", 0},       {"", 10000},   {"abc", 10000},
                        {"-5", 10000}, {"12x", 10000}, {" 7", 10000}, {"99999999999", 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The overwrite flag 1 replaces the previous case's value.
    setenv("GWSD_TEST_WAIT_MS", c.text, 1);
    EXPECT_EQ(gw::ShutdownWaitFromEnvironment(standard).count(), c.expected);
  }
  unsetenv("GWSD_TEST_WAIT_MS");
}

TEST(SignalLogFromEnvironment, UnsetMeansNone) {
  unsetenv("GWSD_TEST_SIGNAL_LOG");
  EXPECT_EQ(gw::SignalLogFromEnvironment(), "");
  setenv("GWSD_TEST_SIGNAL_LOG", "/tmp/x/signals.log", 1);
  EXPECT_EQ(gw::SignalLogFromEnvironment(), "/tmp/x/signals.log");
  unsetenv("GWSD_TEST_SIGNAL_LOG");
}

}  // namespace
