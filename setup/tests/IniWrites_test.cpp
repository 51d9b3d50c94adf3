// The one-rewrite writer of Server.ini: golden files for a file created from nothing and one
// rewritten, the rules of each write, and the failures that leave the file as it was.
#include "setup/IniWrites.h"

#include "TestSupport.h"
#include "setup/ServerSettingsWrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

using gw::setup::ApplyIniWrites;
using gw::setup::IniWrite;
using gw::setup::WriteIniKeys;

// Reads a golden file whole, in binary mode so line ends are compared byte for byte.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(GW_SETUP_GOLDEN) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Joins lines with LF after each one, including the last. An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The nine keys of the main dialog's OK.
gw::setup::ServerSettingsForm Form() {
  gw::setup::ServerSettingsForm form;
  form.driverFile = "q1line";
  form.port = "/dev/ttyUSB0";
  form.baudRate = "2400";
  form.pollSteps = 8;
  form.delay = 0;
  form.language = "GE";
  form.listeningPort = "63334";
  form.dateFormat = "DD.MM.YYYY";
  form.systemId = "7";
  return form;
}

// WriteIniKeys creates Server.ini when it is missing. Describe supplies the reason if the write
// fails.
TEST(IniWrites, ServerIniCreatedFromNothingMatchesItsGoldenFile) {
  gw::test::TempDir dir;
  const std::string path = dir.File("Server.ini");
  const auto result = WriteIniKeys(path, gw::setup::ServerSettingsWrites(Form()));
  ASSERT_TRUE(result.written) << result.Describe();
  EXPECT_EQ(dir.Read("Server.ini"), Golden("created.ini"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Mask 0022 tests the group and other write bits, and both must be clear on a newly created
  // file.
  EXPECT_EQ(info.st_mode & 0022, 0u) << "a new settings file is writable by its owner only";
}

// The installer's file, changed by the server and by hand: the nine keys change in place, the
// sections keep their order, [Logging] and [Recipients] and the other lines stay as they were,
// empty lines too, the later lines of a key met twice go.
TEST(IniWrites, ServerIniRewrittenMatchesItsGoldenFile) {
  // The same nine writes applied to an existing file must produce rewritten.out byte for byte.
  gw::test::TempDir dir;
  dir.Write("Server.ini", Golden("rewritten.in"));
  const auto result = WriteIniKeys(dir.File("Server.ini"), gw::setup::ServerSettingsWrites(Form()));
  ASSERT_TRUE(result.written) << result.Describe();
  EXPECT_EQ(dir.Read("Server.ini"), Golden("rewritten.out"));
}

// Each case applies one write through ApplyIniWrites to a list of lines. Key names match without
// regard to letter case but with their blanks, and the file's own spelling is kept. Section
// headers match case-sensitively. A missing key is placed after the section's last line that is
// not empty, so in the Communications case Delay=0 goes before the empty line that leads to
// [Logging].
TEST(IniWrites, EachWriteFollowsTheRules) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    IniWrite write;
    const char* expected;
  };
  const Case cases[] = {
      {"a key keeps its spelling and blanks before the '='",
       {"[Application]", "listeningport =1", "Other=x"},
       {"Application", "ListeningPort ", "5"},
       "[Application]\nlisteningport =5\nOther=x\n"},
      {"a key with a blank is another key",
       {"[Application]", "ListeningPort =1"},
       {"Application", "ListeningPort", "5"},
       "[Application]\nListeningPort =1\nListeningPort=5\n"},
      {"a missing key ends its section, before the empty line that parts it from the next",
       {"[Communications]", "Port=COM1", "", "[Logging]", "DataInterval=60"},
       {"Communications", "Delay", "0"},
       "[Communications]\nPort=COM1\nDelay=0\n\n[Logging]\nDataInterval=60\n"},
      {"a missing key of a section without lines",
       {"[Communications]", "", "", "[Logging]"},
       {"Communications", "Delay", "0"},
       "[Communications]\nDelay=0\n\n\n[Logging]\n"},
      {"a missing section is appended, parted by an empty line",
       {"[Logging]", "DataInterval=60"},
       {"Modem", "Baud", "2400"},
       "[Logging]\nDataInterval=60\n\n[Modem]\nBaud=2400\n"},
      {"a missing section after an empty last line",
       {"[Logging]", "DataInterval=60", ""},
       {"Modem", "Baud", "2400"},
       "[Logging]\nDataInterval=60\n\n[Modem]\nBaud=2400\n"},
      {"the first section of an empty file",
       {},
       {"Driver", "DriverFile", "q1line"},
       "[Driver]\nDriverFile=q1line\n"},
      {"the later lines of a key met twice are dropped, the first replaced",
       {"[Application]", "ListeningPort=1", "X=1", "LISTENINGPORT=2", "listeningport=3", "[Other]", "ListeningPort=9"},
       {"Application", "ListeningPort", "5"},
       "[Application]\nListeningPort=5\nX=1\n[Other]\nListeningPort=9\n"},
      {"the section is the first line that begins with its header",
       {"Note=[Driver]", "[Driver] remark", "DriverFile=old", "[Driver]", "DriverFile=second"},
       {"Driver", "DriverFile", "new"},
       "Note=[Driver]\n[Driver] remark\nDriverFile=new\n[Driver]\nDriverFile=second\n"},
      {"a header in other letters is another section",
       {"[driver]", "DriverFile=old"},
       {"Driver", "DriverFile", "new"},
       "[driver]\nDriverFile=old\n\n[Driver]\nDriverFile=new\n"},
      {"empty lines, comments and lines without '=' stay as they stand",
       {"", "", "; comment", "[Driver]", "", "text", "", "", "[Logging]", ""},
       {"Driver", "DriverFile", "x"},
       "\n\n; comment\n[Driver]\n\ntext\nDriverFile=x\n\n\n[Logging]\n\n"},
      {"an empty value is written as such",
       {"[Application]", "SystemID=1"},
       {"Application", "SystemID", ""},
       "[Application]\nSystemID=\n"},
  };
  // SCOPED_TRACE names the case behind any failure. Joined turns the result back into LF-ended
  // text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Joined(ApplyIniWrites(c.lines, {c.write})), c.expected);
  }
}

// The installer's file: a rewrite that changes nothing changes no byte, one that changes a key
// changes that line alone, again and again.
TEST(IniWrites, ARewriteChangesNoLineThatNoWriteChanges) {
  // The installer's file is held as text so every byte can be compared after each rewrite.
  gw::test::TempDir dir;
  const std::string installed =
      "[Driver]\nDriverFile=q1line\n\n[Application]\nLanguage=EN\nListeningPort=63333\n\n"
      "[Communications]\nPort=COM1\nBaud=2400\n\n";
  const std::string path = dir.Write("Server.ini", installed);
  // Writing values the file already holds, twice in a row, must leave it byte-identical each time.
  for (int ok = 0; ok < 2; ++ok) {
    ASSERT_TRUE(WriteIniKeys(path, {{"Driver", "DriverFile", "q1line"}, {"Application", "Language", "EN"}}).written);
    EXPECT_EQ(dir.Read("Server.ini"), installed);
  }
  // A changed key rewrites only its own line. The missing Delay goes after Baud, before the
  // trailing empty line.
  ASSERT_TRUE(WriteIniKeys(path, {{"Application", "ListeningPort", "64000"}, {"Communications", "Delay", "0"}}).written);
  EXPECT_EQ(dir.Read("Server.ini"),
            "[Driver]\nDriverFile=q1line\n\n[Application]\nLanguage=EN\nListeningPort=64000\n\n"
            "[Communications]\nPort=COM1\nBaud=2400\nDelay=0\n\n");
}

// Lines keep the line end most of them have; a last line without one gets it.
TEST(IniWrites, LinesKeepTheFilesLineEnd) {
  // In the CR LF file, the last line gains its missing CR LF. The appended [Modem] section uses CR
  // LF too and is set off by an empty line.
  gw::test::TempDir dir;
  dir.Write("crlf.ini", "[Driver]\r\nDriverFile=old\r\n\r\n[Logging]\r\nDataInterval=60");
  ASSERT_TRUE(WriteIniKeys(dir.File("crlf.ini"), {{"Driver", "DriverFile", "q1line"}, {"Modem", "Baud", "2400"}}).written);
  EXPECT_EQ(dir.Read("crlf.ini"),
            "[Driver]\r\nDriverFile=q1line\r\n\r\n[Logging]\r\nDataInterval=60\r\n\r\n[Modem]\r\nBaud=2400\r\n");
  // Here two lines end in LF and one in CR LF. The most common ending, LF, wins, so the CR LF line
  // is rewritten with LF.
  dir.Write("lf.ini", "[Driver]\nDriverFile=old\n[Logging]\r\nDataInterval=60");
  ASSERT_TRUE(WriteIniKeys(dir.File("lf.ini"), {{"Driver", "DriverFile", "q1line"}}).written);
  EXPECT_EQ(dir.Read("lf.ini"), "[Driver]\nDriverFile=q1line\n[Logging]\nDataInterval=60\n");
}

TEST(IniWrites, AValueWithALineBreakWritesNothing) {
  gw::test::TempDir dir;
  const std::string before = "[Application]\nSystemID=1\n";
  dir.Write("Server.ini", before);
  // The bad write comes after a valid one. It is refused because of a CR or LF in the value or the
  // key, or a ']' in the section name. The whole call is then refused, so the file stays exactly
  // as before, and refusedValue with a "line break" message marks the cause.
  for (const IniWrite& bad : {IniWrite{"Application", "SystemID", "1\n[Driver]"},
                              IniWrite{"Application", "SystemID", "1\rDriverFile=x"},
                              IniWrite{"Application", "Sys\nID", "1"}, IniWrite{"Appl]x", "SystemID", "1"}}) {
    const auto result = WriteIniKeys(dir.File("Server.ini"), {{"Driver", "DriverFile", "q1line"}, bad});
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(result.refusedValue);
    EXPECT_NE(result.Describe().find("line break"), std::string::npos);
    EXPECT_EQ(dir.Read("Server.ini"), before) << "not even the keys before it";
  }
}

// Each failure returns written false with an errno in error, and the file keeps its size and
// content.
TEST(IniWrites, AFileThatCannotBeReadOrReplacedIsLeftAsItWas) {
  gw::test::TempDir dir;
  // No folder to write into.
  auto result = WriteIniKeys(dir.File("missing/Server.ini"), {{"Driver", "DriverFile", "x"}});
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_NE(result.Describe().find(dir.File("missing/Server.ini")), std::string::npos);
  EXPECT_NE(result.Describe().find("No such file or directory"), std::string::npos) << result.Describe();

  // Too large to be a settings file: it is not read, so it is not replaced by a part of it.
  const std::string huge = "[Driver]\nDriverFile=x\n" + std::string(9u * 1024u * 1024u, ';') + "\n";
  dir.Write("huge.ini", huge);
  result = WriteIniKeys(dir.File("huge.ini"), {{"Driver", "DriverFile", "y"}});
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_EQ(dir.Read("huge.ini").size(), huge.size());

  // A folder in the file's place.
  ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0700), 0);
  result = WriteIniKeys(dir.File("folder.ini"), {{"Driver", "DriverFile", "y"}});
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.error, 0);
}

// Rewriting an existing 0640 file must keep 0640 and must not apply the stricter mode used for new
// files.
TEST(IniWrites, AnExistingFileKeepsItsPermissions) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("Server.ini", "[Driver]\nDriverFile=x\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteIniKeys(path, {{"Driver", "DriverFile", "y"}}).written);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
