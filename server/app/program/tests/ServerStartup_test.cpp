/*
 * Checks what the server does at start with a shutdown notice and the network share. With the
 * profile's DirtyShutdown flag at "1", ShowShutdownLogAndShare copies APPLOG.TXT from the alerts
 * folder into the log, sets the flag to "0" and shares the folder through the net program. With
 * the flag at anything else, the log gets the LAN report and the share line instead, and the old
 * notice is left out. The recording log and message display take the place of the window. The
 * fixture points the profile at a temporary installation, the recording net script and the LAN
 * library.
 */
#include "server/app/program/ServerStartup.h"

#include "server/engine/LanFunctions.h"

#include "TestSupport.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A mutex guards the text, so lines appended and the text read from different threads do not race.
class RecordingLog : public CLogWindow {
 public:
  std::int32_t AppendLogText(const std::string& text) override {
    std::lock_guard lock(m_mutex);
    // Each appended text gets its own "\n": a notice ending in "\r\n" reads back with one more
    // "\n", as the first test expects.
    m_text += text + "\n";
    return 1;
  }
  std::string Text() {
    std::lock_guard lock(m_mutex);
    return m_text;
  }

 private:
  std::mutex m_mutex;
  std::string m_text;
};

class RecordingMessages : public CMessageDisplay {
 public:
  // Every message is recorded and answered with OK, so nothing waits for an answer.
  std::int32_t DisplayMessage(const std::string& text, std::int32_t style) override {
    shown.emplace_back(text, style);
    return MESSAGE_ANSWER_OK;
  }
  std::vector<std::pair<std::string, std::int32_t>> shown;
};

// An installation in a temporary folder, the LAN library present (or not), and a stand-in for
// Samba's net that records the shares asked for.
class ShutdownLogAndShare : public ::testing::Test {
 protected:
  void SetUp() override {
    m_alerts = m_dir.File("install/NETCHIME");
    fs::create_directories(m_alerts);
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.File("install")));
    // The script appends its arguments, each followed by a space, then a newline to net.log, so
    // Shares() holds one line per call.
    const std::string net = m_dir.Write("net.sh", "#!/bin/sh\nprintf '%s ' \"$@\" >> '" +
                                                      m_dir.File("net.log") +
                                                      "'\necho >> '" + m_dir.File("net.log") + "'\n");
    // owner_all makes the script executable for the owner, so the code under test can run it as
    // the net program.
    fs::permissions(net, fs::perms::owner_all);
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", net));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", "/bin/true"));
    // GW_LAN_LIBRARY_PATH names the LAN library these tests load.
    SetLanLibraryName(GW_LAN_LIBRARY_PATH);
  }
  void TearDown() override {
    SetLanLibraryName("libgwlan.so");
    // A test turns the lock path into a folder, so it is removed here. Otherwise later writes of
    // the profile would fail too.
    fs::remove_all(gw::ProfilePath() + ".lock");
    for (const char* key : {"InstallDirectory", "DirtyShutdown"}) gw::ProfileDeleteKey("Gridwarden", key);
    for (const char* key : {"NetProgram", "MessageCommand"}) gw::ProfileDeleteKey("Gridwarden LAN", key);
  }

  std::string Shares() { return m_dir.Read("net.log"); }

  gw::test::TempDir m_dir;
  std::string m_alerts;
  RecordingLog m_log;
  RecordingMessages m_messages;
};

TEST_F(ShutdownLogAndShare, AfterAShutdownTheNoticeIsShownAndTheFlagCleared) {
  m_dir.Write("install/NETCHIME/APPLOG.TXT", "Shutdown notice\r\nPID  Program\r\n  42  /usr/bin/x\r\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));

  ShowShutdownLogAndShare(m_log, m_messages, m_alerts);

  // The notice alone: the LAN report is left out of the log, the share is still made.
  EXPECT_EQ(m_log.Text(), "Shutdown notice\r\nPID  Program\r\n  42  /usr/bin/x\r\n\n");
  // value_or("(none)") tells a deleted key apart from one set to "0".
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "0");
  EXPECT_NE(Shares().find("usershare add GWARDNC " + m_alerts + " Gridwarden Network Alert Directory"),
            std::string::npos)
      << Shares();
  EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(ShutdownLogAndShare, AMissingNoticeLeavesTheLogEmpty) {
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  ShowShutdownLogAndShare(m_log, m_messages, m_alerts);
  EXPECT_EQ(m_log.Text(), "");
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "0");
}

TEST_F(ShutdownLogAndShare, AnOrdinaryStartReportsTheLanAndTheShare) {
  // A missing key, "0" and "2" are each an ordinary start, and none of them loads the notice.
  for (const char* flag : {"", "0", "2"}) {
    SCOPED_TRACE(flag);
    if (*flag == '\0') {
      gw::ProfileDeleteKey("Gridwarden", "DirtyShutdown");
    } else {
      ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", flag));
    }
    m_dir.Write("install/NETCHIME/APPLOG.TXT", "old notice\r\n");
    RecordingLog log;
    ShowShutdownLogAndShare(log, m_messages, m_alerts);
    const std::string text = log.Text();
    // rfind with position 0 checks that the log begins with the LAN report.
    EXPECT_EQ(text.rfind("LAN Functions Detected (Samba User Shares, LAN Message Command)", 0), 0u) << text;
    EXPECT_NE(text.find("Computer Name"), std::string::npos);
    EXPECT_NE(text.find("Directory " + m_alerts + " was shared as GWARDNC"), std::string::npos) << text;
    EXPECT_EQ(text.find("old notice"), std::string::npos);
  }
}

TEST_F(ShutdownLogAndShare, WithoutTheLanLibraryNothingIsSaidOrShared) {
  // A library path that does not exist makes the LAN functions absent.
  SetLanLibraryName(m_dir.File("no/libgwlan.so"));
  ShowShutdownLogAndShare(m_log, m_messages, m_alerts);
  EXPECT_EQ(m_log.Text(), "");
  EXPECT_EQ(Shares(), "");
}

TEST_F(ShutdownLogAndShare, WithoutAnInstallationDirectoryNothingIsShared) {
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  // With an empty alerts folder nothing is read or shared, yet the flag is still cleared.
  ShowShutdownLogAndShare(m_log, m_messages, "");
  EXPECT_EQ(m_log.Text(), "");
  EXPECT_EQ(Shares(), "");
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "0");
}

TEST_F(ShutdownLogAndShare, AFlagThatCannotBeClearedIsShownAndTheNoticeStays) {
  m_dir.Write("install/NETCHIME/APPLOG.TXT", "notice\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  // A folder where the profile's lock file belongs: every write of the profile fails.
  fs::remove(gw::ProfilePath() + ".lock");
  fs::create_directories(gw::ProfilePath() + ".lock");

  ShowShutdownLogAndShare(m_log, m_messages, m_alerts);
  ASSERT_EQ(m_messages.shown.size(), 1u);
  EXPECT_EQ(m_messages.shown[0].first, "Error Writing Profile Information to " + gw::ProfilePath() + ".");
  EXPECT_EQ(m_messages.shown[0].second, MESSAGE_STYLE_ERROR);
  // The notice is still loaded although the profile write failed.
  EXPECT_EQ(m_log.Text(), "notice\n\n");
  // Still set: the notice is shown again at the next start.
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "1");
}

// Every start clears the world-readable mark, so that users' clients may start again.
TEST_F(ShutdownLogAndShare, EveryStartClearsTheStateFile) {
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    // The state file is set or cleared here, apart from the profile flag, and a start clears it
    // either way.
    ASSERT_TRUE(gw::WriteDirtyShutdownState(*flag == '1'));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", flag));
    RecordingLog log;
    ShowShutdownLogAndShare(log, m_messages, m_alerts);
    EXPECT_FALSE(gw::DirtyShutdownStateSet());
    EXPECT_EQ(log.Text().find("state file"), std::string::npos) << log.Text();
  }
}

TEST_F(ShutdownLogAndShare, AStateFolderThatCannotBeWrittenIsLoggedOnceAndTheStartGoesOn) {
  // The state folder does not exist, so the state file cannot be written. The reset starts the
  // once-only report afresh, and two starts must log it just once.
  gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", m_dir.File("no-such-folder"));
  gw::ResetDirtyShutdownStateReport();
  m_dir.Write("install/NETCHIME/APPLOG.TXT", "notice\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  ShowShutdownLogAndShare(m_log, m_messages, m_alerts);
  ShowShutdownLogAndShare(m_log, m_messages, m_alerts);
  const std::string text = m_log.Text();
  const auto first = text.find("The shutdown state file " + m_dir.File("no-such-folder/DirtyShutdown") +
                               " cannot be written");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("The shutdown state file", first + 1), std::string::npos) << text;
  // The rest of the start: the notice shown, the profile's mark cleared.
  EXPECT_NE(text.find("notice\n"), std::string::npos) << text;
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "0");
  // The report is reset again so that later tests can see it once more.
  gw::ResetDirtyShutdownStateReport();
}

TEST(LoadAppLog, ReportsAMissingFileAndLeavesTheLogAlone) {
  RecordingLog log;
  gw::test::TempDir dir;
  // ENOENT comes back both for a missing file and for an empty path.
  EXPECT_EQ(LoadAppLog(log, dir.File("APPLOG.TXT")), ENOENT);
  EXPECT_EQ(LoadAppLog(log, ""), ENOENT);
  EXPECT_EQ(log.Text(), "");
  // A notice far above 64 KiB arrives whole.
  std::string big;
  // Each line is at least 16 bytes, so 5000 of them come to over 65536, as the next line asserts.
  for (int i = 0; i < 5000; ++i) big += "process line " + std::to_string(i) + "\r\n";
  ASSERT_GT(big.size(), 65536u);
  dir.Write("APPLOG.TXT", big);
  EXPECT_EQ(LoadAppLog(log, dir.File("APPLOG.TXT")), 0);
  EXPECT_EQ(log.Text(), big + "\n");
}

}  // namespace
