/*
 * Tests for the LAN functions: with no usable library every call reports 0 and logs nothing, and
 * with the real library the `net` program and the message command are replaced through the
 * "Gridwarden LAN" profile section by shell scripts that record their arguments. Each fixture test
 * starts from SetUp, which loads the library, writes both scripts and resets the Group and
 * ShareGroup settings, so a setting changed by one test does not reach the next. The tests then
 * check what the functions return, log and pass to the scripts.
 */
#include "server/engine/LanFunctions.h"

#include "platform/Profile.h"
#include "TestSupport.h"

#include "server/engine/tests/RecordingLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

using gw::test::RecordingLog;

// Owner read, write and execute are set so the script can be run as a program; the shebang makes
// /bin/sh run the body.
std::string WriteScript(const gw::test::TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.Write(name, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// Splits on '\n' without giving an empty last item for a trailing newline: "a\n--\n" gives {"a",
// "--"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The buffer is zeroed and one byte is held back, so the name stays terminated even if gethostname
// fills the rest; "box.lan" becomes "box", and a name without a dot is kept whole.
std::string ShortHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  std::string host = name;
  return host.substr(0, host.find('.'));
}

// getpwuid can return null for an effective uid with no passwd entry, which gives an empty name
// here.
std::string EffectiveUserName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

constexpr const char* kShare = "GWARDNC";
constexpr const char* kRemark = "Gridwarden Network Alert Directory";

// Without the library, or with a library lacking the entry points, everything is quietly off.
TEST(LanFunctionsWithoutLibrary, AreSilentlyOff) {
  gw::test::TempDir dir;
  // A path in the temporary directory that is never written, then a real shared library that lacks
  // the LAN entry points.
  for (const std::string& library : {dir.File("libgwlan.so"), std::string("libm.so.6")}) {
    SCOPED_TRACE(library);
    SetLanLibraryName(library);
    RecordingLog log;
    EXPECT_FALSE(GetLanComputerName().has_value());
    EXPECT_FALSE(GetLanDomainName().has_value());
    EXPECT_EQ(SendLanMessage(nullptr, "UPSNET*", "host - On battery", 18), 0);
    EXPECT_EQ(ReportLanRequester(&log, 1), 0);
    EXPECT_EQ(ShareAlertDirectory(&log, kShare, dir.Path(), kRemark), 0);
    EXPECT_TRUE(log.Lines().empty());
  }
}

// The real library, with Samba's net and the message command replaced by recording scripts.
class LanFunctionsWithLibrary : public testing::Test {
 protected:
  // UseNet(false) runs before the profile writes, so every test starts with a `net` script that
  // accepts `usershare add`.
  void SetUp() override {
    SetLanLibraryName(GW_LAN_LIBRARY_PATH);
    alertDirectory = dir.File("NETCHIME");
    std::filesystem::create_directories(alertDirectory);
    UseNet(false);
    messageCommand = WriteScript(dir, "message.sh",
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     dir.File("message.log") + "'\n");
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", messageCommand));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "Group", "UPSNET"));
    gw::ProfileDeleteKey("Gridwarden LAN", "ShareGroup");
  }

  // A stand-in for Samba's net: logs each call's arguments, keeps shares as files.
  void UseNet(bool refuseAdd) {
    // Each call appends its arguments one per line to net.log, followed by a "--" line. `usershare
    // info` exits 0 and prints the share only if a file named after it exists under shares.
    // `usershare add` stores its fourth argument, the path, in that file, or exits 255 when
    // refuseAdd is set. Any other call exits 1.
    const std::string shares = dir.File("shares");
    const std::string net = WriteScript(
        dir, "net.sh",
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + dir.File("net.log") + "'\n"
        "echo -- >> '" + dir.File("net.log") + "'\n"
        "if [ \"$1\" = usershare ] && [ \"$2\" = info ]; then\n"
        "  [ -f '" + shares + "'/\"$3\" ] && printf '[%s]\\npath=%s\\n' \"$3\" \"$(cat '" + shares + "'/\"$3\")\"\n"
        "  exit 0\n"
        "fi\n"
        "if [ \"$1\" = usershare ] && [ \"$2\" = add ]; then\n" +
        (refuseAdd ? std::string("  exit 255\n")
                   : "  mkdir -p '" + shares + "' && printf '%s' \"$4\" > '" + shares + "'/\"$3\"\n  exit 0\n") +
        "fi\n"
        "exit 1\n");
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", net));
  }

  // Calls appear in order, each as its arguments followed by "--".
  std::vector<std::string> NetCalls() { return Lines(dir.Read("net.log")); }

  gw::test::TempDir dir;
  std::string alertDirectory;
  std::string messageCommand;
};

TEST_F(LanFunctionsWithLibrary, NamesComeFromTheHostAndTheSetting) {
  ASSERT_TRUE(GetLanComputerName().has_value());
  EXPECT_EQ(*GetLanComputerName(), ShortHostName());
  ASSERT_TRUE(GetLanDomainName().has_value());
  EXPECT_EQ(*GetLanDomainName(), "UPSNET");
  ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden LAN", "Group"));
  // With the Group key deleted, the domain name falls back to "WORKGROUP" instead of being empty.
  EXPECT_EQ(GetLanDomainName().value_or("(none)"), "WORKGROUP");
}

TEST_F(LanFunctionsWithLibrary, ReportWritesTheWorkstationDetailsOnlyWhenAsked) {
  RecordingLog log;
  // Level 0 still reports the functions as present (1) but writes nothing. A null log with level 1
  // must also return 1.
  EXPECT_EQ(ReportLanRequester(&log, 0), 1);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(ReportLanRequester(nullptr, 1), 1);
  EXPECT_EQ(ReportLanRequester(&log, 1), 1);
  // "Network Directory" is expected to be the folder that holds the library.
  const std::string libraryFolder = std::filesystem::path(GW_LAN_LIBRARY_PATH).parent_path().string();
  const std::vector<std::string> expected = {
      "LAN Functions Detected (Samba User Shares, LAN Message Command)\n",
      "Network Directory = " + libraryFolder,
      "User Name         = " + EffectiveUserName(),
      "Computer Name     = " + ShortHostName(),
      "Domain Name       = UPSNET",
      "\n"};
  EXPECT_EQ(log.Lines(), expected);
}

TEST_F(LanFunctionsWithLibrary, SharesTheDirectoryForTheGroupOnlyAndReportsAnExistingShare) {
  RecordingLog log;
  EXPECT_EQ(ShareAlertDirectory(&log, kShare, alertDirectory, kRemark), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "Directory " + alertDirectory + " was shared as GWARDNC");
  // An info call (4 lines) and an add call (8 lines). With ShareGroup deleted, the access list is
  // "gridwarden:F".
  const std::vector<std::string> firstCalls = {
      "usershare", "info", "GWARDNC", "--",
      "usershare", "add", "GWARDNC", alertDirectory, kRemark, "gridwarden:F", "guest_ok=n", "--"};
  EXPECT_EQ(NetCalls(), firstCalls);

  // Sharing again (Ctrl+S after a successful share): the existing share stays as it was.
  EXPECT_EQ(ShareAlertDirectory(&log, kShare, alertDirectory, kRemark), 1);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[1],
            "MSG 100: Unable to Share the Gridwarden NetChime Directory.  The GWARDNC Share Already Exists");
  auto calls = NetCalls();
  // The second call finds the share through info and does not add it again, so only 4 lines follow
  // the first 12.
  ASSERT_EQ(calls.size(), firstCalls.size() + 4);
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 12, calls.end()),
            (std::vector<std::string>{"usershare", "info", "GWARDNC", "--"}));
}

TEST_F(LanFunctionsWithLibrary, ShareGroupComesFromTheSetting) {
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "ShareGroup", "upsadmins"));
  EXPECT_EQ(ShareAlertDirectory(nullptr, kShare, alertDirectory, kRemark), 1);
  const auto calls = NetCalls();
  ASSERT_GE(calls.size(), 12u);
  // Index 9 is the access list: 4 lines of the info call, then usershare, add, name, path, remark.
  EXPECT_EQ(calls[9], "upsadmins:F");
  EXPECT_EQ(dir.Read("shares/GWARDNC"), alertDirectory);  // made, though nothing is reported
}

TEST_F(LanFunctionsWithLibrary, ShareThatCannotBeMadeGivesTheTwoLinesOfMessage101) {
  const std::vector<std::string> expected = {
      "MSG 101: Unable to create the GWARDNC Share because Samba's user shares (net usershare) are not available.",
      "If you would like to try and share the NetChime Directory again.  Press the Ctrl+S keys once Samba's user shares are available.\n"};
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string path;
    bool netAsked;
  };
  const std::vector<Case> cases = {
      {"net refuses", [&] { UseNet(true); }, alertDirectory, true},
      {"no net", [&] { EXPECT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", dir.File("missing/net"))); },
       alertDirectory, false},
      // An access list holds "name:right" items: a group setting that smuggles in more is refused.
      {"group with an access list", [&] { EXPECT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "ShareGroup", "x:R,Everyone")); },
       alertDirectory, false},
      {"relative path", [] {}, "NETCHIME", false},
  };
  // Each case clears net.log, restores an accepting `net` script and deletes ShareGroup before its
  // own arrange step runs, so no case sees another's setup.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.File("net.log"));
    UseNet(false);
    gw::ProfileDeleteKey("Gridwarden LAN", "ShareGroup");
    c.arrange();
    RecordingLog log;
    // The function still returns 1 on every failure path; only the log shows that the share was
    // not made.
    EXPECT_EQ(ShareAlertDirectory(&log, kShare, c.path, kRemark), 1);
    EXPECT_EQ(log.Lines(), expected);
    // Only "net refuses" reaches `net`. A missing program, a group holding ':' or ',' and a
    // relative path are turned away before any call.
    EXPECT_EQ(!NetCalls().empty(), c.netAsked);
    EXPECT_EQ(dir.Read("shares/GWARDNC"), "");
  }
}

TEST_F(LanFunctionsWithLibrary, MessageGoesToTheConfiguredCommandAsOneArgument) {
  // The length passed is the full 128-byte buffer, while the message log ends at the text: the
  // text stops at its terminating zero within the length.
  char buffer[128] = {};
  const std::string text = "upsbox - On battery; $(reboot) `x` *";
  text.copy(buffer, sizeof buffer - 1);
  EXPECT_EQ(SendLanMessage(nullptr, "UPSNET*", buffer, sizeof buffer), 1);
  // `$(...)`, backquotes and `*` come through unchanged as a single argument, so the text is not
  // read by a shell.
  EXPECT_EQ(dir.Read("message.log"), text + "\n");

  // Words of the setting become leading arguments; the length cuts the text.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", messageCommand + "  -n"));
  // The setting is split at whitespace, so the two spaces give no empty argument. A length of 8
  // keeps "upsbox -".
  EXPECT_EQ(SendLanMessage(nullptr, "UPSNET*", "upsbox - On battery", 8), 1);
  EXPECT_EQ(dir.Read("message.log"), "-n\nupsbox -\n");
}

TEST_F(LanFunctionsWithLibrary, MessageThatIsNotDeliveredReportsFailure) {
  const std::string failing = WriteScript(dir, "fail.sh", "exit 3\n");
  // A command that exits non-zero, one that does not exist, and a command made only of blanks.
  for (const std::string& command : {failing, dir.File("missing/wall"), std::string("   ")}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", command));
    EXPECT_EQ(SendLanMessage(nullptr, "UPSNET*", "text", 4), 0);
  }
  // Only this machine is served.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", messageCommand));
  // A named computer other than this one returns 0, and the message command is never run, so
  // message.log stays unwritten.
  EXPECT_EQ(SendLanMessage("OTHERBOX", "UPSNET*", "text", 4), 0);
  EXPECT_EQ(dir.Read("message.log"), "");
}

}  // namespace
