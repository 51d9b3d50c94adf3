// Writing the grid's values as the Default lines of a driver configuration: the rules of the
// rewrite case by case, golden files of a driver with one variable of each type (its
// configuration rewritten, and created from the driver file when missing), the server's own
// reader reading back what was written, and bad input.
#include "setup/DriverConfigWriter.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "server/model/DriverTables.h"
#include "server/model/VariablesSection.h"
#include "setup/VariableGrid.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace gw::setup;

// Reads a golden file whole, in binary mode so that CR LF line ends reach the comparison byte for
// byte.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(GW_SETUP_GOLDEN) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Returns a folder's entry names, sorted so that the result does not depend on directory order.
// The error_code overload means a missing folder yields an empty list instead of throwing. The
// tests use it to show that a rewrite leaves no temporary file beside the configuration.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each case passes its before text and values to ApplyDefaultValues and checks the rewritten text
// and the count of Default lines written. Values pair with Name blocks strictly in order. In the
// "missing variable" case, A is never found, so B's value waits behind it and written stays 0. In
// "names compare exactly", lower-case a does not pair with A. Every text here holds an exact
// [Variables] header, so sectionFound is expected true throughout.
TEST(DriverConfigWriter, PairedBlocksEndWithOneDefault) {
  const struct {
    const char* what;
    const char* before;
    std::vector<DefaultValue> values;
    const char* after;
    int written;
  } cases[] = {
      {"replaced in place", "[Variables]\nName=A\nDefault=1\nType=I\n", {{"A", "2"}},
       "[Variables]\nName=A\nDefault=2\nType=I\n", 1},
      {"added before the trailing empty lines", "[Variables]\nName=A\nType=I\n\n\nName=B\n", {{"A", "2"}},
       "[Variables]\nName=A\nType=I\nDefault=2\n\n\nName=B\n", 1},
      {"added at the block's end without an empty line", "[Variables]\nName=A\nType=I\nName=B\nDefault=9\n",
       {{"A", "2"}, {"B", "3"}}, "[Variables]\nName=A\nType=I\nDefault=2\nName=B\nDefault=3\n", 2},
      {"an empty line above the Default", "[Variables]\nName=A\n\nDefault=1\n[Events]\n", {{"A", "2"}},
       "[Variables]\nName=A\n\nDefault=2\n[Events]\n", 1},
      {"later Default lines dropped", "[Variables]\nName=A\nDefault=1\nUnits=x\nDEFAULT=7\n", {{"A", "2"}},
       "[Variables]\nName=A\nDefault=2\nUnits=x\n", 1},
      {"at the end of a file without a last line end", "[Variables]\nName=A\nType=I", {{"A", "2"}},
       "[Variables]\nName=A\nType=I\nDefault=2", 1},
      {"CR LF kept, also on the new line", "[Variables]\r\nName=A\r\nType=I\r\n\r\nName=B\r\nDefault=1\r\n",
       {{"A", "2"}, {"B", "3"}}, "[Variables]\r\nName=A\r\nType=I\r\nDefault=2\r\n\r\nName=B\r\nDefault=3\r\n", 2},
      {"a variable of another name keeps its lines; the value waits",
       "[Variables]\nName=D\nDefault=1\nName=A\nDefault=1\n", {{"A", "2"}},
       "[Variables]\nName=D\nDefault=1\nName=A\nDefault=2\n", 1},
      {"a value whose variable is missing holds back the later ones",
       "[Variables]\nName=B\nDefault=1\n", {{"A", "2"}, {"B", "3"}}, "[Variables]\nName=B\nDefault=1\n", 0},
      {"duplicate names pair in order", "[Variables]\nName=A\nDefault=1\nName=A\nDefault=1\n",
       {{"A", "2"}, {"A", "3"}}, "[Variables]\nName=A\nDefault=2\nName=A\nDefault=3\n", 2},
      {"a value not given leaves its block", "[Variables]\nName=A\nDefault=None\nName=B\n",
       {{"A", std::nullopt}, {"B", "20010315"}}, "[Variables]\nName=A\nDefault=None\nName=B\nDefault=20010315\n", 1},
      {"names compare exactly", "[Variables]\nName=a\nDefault=1\n", {{"A", "2"}}, "[Variables]\nName=a\nDefault=1\n", 0},
      {"key letter case and blanks", "[Variables]\n  name=A  \n  default=1\t\nDefault =5\n", {{"A ", "2"}},
       "[Variables]\nname=A\nDefault=2\nDefault =5\n", 1},
      {"the section's lines trimmed, the others kept",
       "[UPS]\n  Model=X  \n[Variables]\n  Name=A  \n Type=I \n  [Events]  \n  NameSet=Y  \n", {{"A", "2"}},
       "[UPS]\n  Model=X  \n[Variables]\nName=A\nType=I\nDefault=2\n[Events]\n  NameSet=Y  \n", 1},
      {"a stray CR at a line's end goes with the blanks", "[Variables]\nName=B\r \nType=I\r\r\n", {{"B \r", "2"}},
       "[Variables]\nName=B\nType=I\r\nDefault=2\r\n", 1},
      {"a header inside a line is none", "[UPS]\nX=[Variables]\n[Variables]\nName=A\n", {{"A", "2"}},
       "[UPS]\nX=[Variables]\n[Variables]\nName=A\nDefault=2\n", 1},
  };
  // SCOPED_TRACE adds the case's description to any failure inside the loop, so a failing row can
  // be told apart from the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // written counts only the Default lines set from a value. A nullopt value leaves its block
    // alone and is not counted, which is why the "not given" case expects 1 for two values.
    const DefaultsApplied applied = ApplyDefaultValues(c.before, c.values);
    EXPECT_TRUE(applied.sectionFound);
    EXPECT_EQ(applied.written, c.written);
    EXPECT_EQ(applied.content, c.after);
  }
}

// The header must be exactly "[Variables]" at the start of a line. An empty text, a file without
// it, a header after a blank and a lower-case header all return the text unchanged, with
// sectionFound false and nothing written.
TEST(DriverConfigWriter, WithoutTheSectionNothingChanges) {
  for (const char* text : {"", "[UPS]\nName=A\n", " [Variables]\nName=A\n", "[variables]\nName=A\n"}) {
    SCOPED_TRACE(text);
    const DefaultsApplied applied = ApplyDefaultValues(text, {{"A", "2"}});
    EXPECT_FALSE(applied.sectionFound);
    EXPECT_EQ(applied.written, 0);
    EXPECT_EQ(applied.content, text);
  }
}

// A 200000-character line and control and high bytes, with a stray CR in another section, pass
// through untouched. The new Default line is added after the block's last line, the long one.
TEST(DriverConfigWriter, LongLinesAndOtherBytesPassThrough) {
  const std::string longLine = "Formula=" + std::string(200000, 'x');
  const std::string other = std::string("[UPS]\nModel=\x01\xff\r\r\n") + longLine + "\n";
  const DefaultsApplied applied =
      ApplyDefaultValues(other + "[Variables]\nName=A\n" + longLine + "\n", {{"A", "2"}});
  EXPECT_EQ(applied.content, other + "[Variables]\nName=A\n" + longLine + "\nDefault=2\n");
}

// A server folder with ../Drivers beside it, the working directory while the object lives.
class DriverFolder : public ::testing::Test {
 protected:
  // The placeholder write makes the Server folder exist before it becomes the working directory.
  // m_cwd is declared after m_dir, so it is destroyed first and the old working directory is back
  // before the temporary folder goes.
  DriverFolder() {
    m_dir.Write("Server/.keep", "");
    m_cwd = std::make_unique<gw::test::ScopedWorkingDirectory>(m_dir.File("Server"));
  }
  // The values the grid gives after the edits of the golden case.
  static std::vector<DefaultValue> GoldenValues(const std::string& path) {
    // ReadDrvVariables returns 1 when it reads the file. The grid filled from it, with the date
    // {2026, 1, 2}, must show seven rows. Rows are numbered from 1.
    SetupVariableTable table;
    EXPECT_EQ(ReadDrvVariables(path, table), 1);
    VariableGrid grid;
    grid.Fill(table, {2026, 1, 2});
    EXPECT_EQ(grid.RowCount(), 7);
    grid.SetValue(1, "5.5");    // Low Transfer, an integer
    grid.SetValue(2, "-2.5");   // Battery Voltage, F2, without a Default line
    grid.SetValue(3, "Off");    // Alarm
    grid.SetValue(4, "Cave");   // UPS Location, two Default lines
    grid.SetValue(7, "-5");     // Tail Number, last in the section, no Default, no empty line
    return grid.DefaultValues();  // Battery Replaced as loaded, Install Marker "None"
  }

  // Owns the temporary folder tree that holds Server and Drivers.
  gw::test::TempDir m_dir;
  // Changes the working directory to Server while the fixture lives, so that WriteDriverDefaults
  // finds Server/<name> and ../Drivers from there.
  std::unique_ptr<gw::test::ScopedWorkingDirectory> m_cwd;
};

// The configuration starts as a copy of the golden driver file. Mode 0640 is set so the test can
// check that the rewrite keeps the file's permissions.
TEST_F(DriverFolder, TheGoldenConfigurationIsRewritten) {
  const std::string path = m_dir.Write("Server/fivetypes/fivetypes.DRC", Golden("fivetypes.drv"));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Six Default lines are expected from the golden case's values. The file existed, so created is
  // false and no problem is reported.
  const DriverConfigWrite write = WriteDriverDefaults("fivetypes", GoldenValues(path));
  EXPECT_EQ(write.result, 1);
  EXPECT_EQ(write.written, 6);
  EXPECT_FALSE(write.created);
  EXPECT_EQ(write.problem, "");
  EXPECT_EQ(m_dir.Read("Server/fivetypes/fivetypes.DRC"), Golden("fivetypes.out"));
  // Only the configuration remains in its folder, so no temporary file from the rewrite is left
  // behind.
  EXPECT_EQ(FolderEntries(m_dir.File("Server/fivetypes")), std::vector<std::string>{"fivetypes.DRC"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // The server reads back each value written, and the variables of other types as they were.
  ResetDriverTables();
  // ResetDriverTables empties the shared global tables first, so that only this file's variables
  // are read. The tables are reset again at the end so they do not leak into later tests.
  ASSERT_EQ(ReadVariables(path), 1);
  std::map<std::string, std::string> values;
  // Collects name and value pairs from the global DriverTables. Each value appears as the server's
  // reader gives it: the 5.5 written for the integer Low Transfer reads as 5, and -2.5 for the F2
  // Battery Voltage reads as -2.50.
  for (int i = 0; i < DriverTables.VariableCount; ++i) values[DriverTables.Variables[i].Name] = DriverTables.Variables[i].Value;
  const std::map<std::string, std::string> expected = {
      {"Output Voltage", "230"}, {"Low Transfer", "5"},           {"Battery Voltage", "-2.50"},
      {"Alarm", "0"},            {"UPS Location", "Cave"},         {"Battery Replaced", "20010315"},
      {"Install Marker", "None"}, {"Tail Number", "-5"},
  };
  EXPECT_EQ(values, expected);
  ResetDriverTables();
}

// The driver file gets an old time and read-only mode 0444. The configuration created from it must
// match the golden output, stay writable by its owner, and leave the driver file as it was.
TEST_F(DriverFolder, AMissingConfigurationIsCreatedFromTheDriverFile) {
  const std::string driver = m_dir.Write("Drivers/fivetypes.drv", Golden("fivetypes.drv"));
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // Sets both the access and the modification time to 1000000000 seconds, so the copy's time can
  // be compared later.
  ASSERT_EQ(::utimensat(AT_FDCWD, driver.c_str(), old, 0), 0);
  ASSERT_EQ(::chmod(driver.c_str(), 0444), 0);
  const DriverConfigWrite write = WriteDriverDefaults("fivetypes", GoldenValues(driver));
  EXPECT_EQ(write.result, 1);
  EXPECT_TRUE(write.created);
  EXPECT_EQ(m_dir.Read("Server/fivetypes/fivetypes.DRC"), Golden("fivetypes.out"));
  EXPECT_EQ(m_dir.Read("Drivers/fivetypes.drv"), Golden("fivetypes.drv"));
  struct stat info {};
  ASSERT_EQ(::stat(m_dir.File("Server/fivetypes/fivetypes.DRC").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IWUSR) << "the configuration is never read-only";

  // Without values written, the copy keeps the driver file's time.
  fs::remove_all(m_dir.File("Server/fivetypes"));
  // With no values, the configuration is still created. It is a plain copy whose content and
  // modification time match the driver file.
  EXPECT_EQ(WriteDriverDefaults("fivetypes", {}).result, 1);
  ASSERT_EQ(::stat(m_dir.File("Server/fivetypes/fivetypes.DRC").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(m_dir.Read("Server/fivetypes/fivetypes.DRC"), Golden("fivetypes.drv"));
}

// The folder and file are found whatever their letter case, and the existing FiveTypes folder is
// rewritten. No second, lower-case folder is created beside it.
TEST_F(DriverFolder, TheConfigurationIsFoundInAnyLetterCase) {
  m_dir.Write("Server/FiveTypes/FIVETYPES.drc", "[Variables]\nName=A\nDefault=1\n");
  const DriverConfigWrite write = WriteDriverDefaults("fivetypes", {{"A", "2"}});
  EXPECT_EQ(write.result, 1);
  EXPECT_EQ(m_dir.Read("Server/FiveTypes/FIVETYPES.drc"), "[Variables]\nName=A\nDefault=2\n");
  EXPECT_EQ(FolderEntries(m_dir.File("Server")), (std::vector<std::string>{".keep", "FiveTypes"}));
}

// Each part checks a failure that leaves files untouched: no section, no source file, a folder
// where the file should be, too many variables, and names that leave the server folder.
TEST_F(DriverFolder, BadInputWritesNothing) {
  // No [Variables]: result 0, the file as it was, no temporary file.
  m_dir.Write("Server/a/a.DRC", "[UPS]\nName=A\nDefault=1\n");
  // A file without [Variables] gives result 0 but an empty problem, which sets it apart from the
  // missing-file case that follows.
  DriverConfigWrite write = WriteDriverDefaults("a", {{"A", "2"}});
  EXPECT_EQ(write.result, 0);
  EXPECT_EQ(write.problem, "");
  EXPECT_EQ(m_dir.Read("Server/a/a.DRC"), "[UPS]\nName=A\nDefault=1\n");
  EXPECT_EQ(FolderEntries(m_dir.File("Server/a")), std::vector<std::string>{"a.DRC"});

  // Neither configuration nor driver file: result 0, the problem told, nothing created.
  write = WriteDriverDefaults("missing", {{"A", "2"}});
  EXPECT_EQ(write.result, 0);
  // With neither file present, the problem text names the driver file looked for.
  EXPECT_NE(write.problem.find("missing.drv"), std::string::npos) << write.problem;
  EXPECT_FALSE(fs::exists(m_dir.File("Server/missing")));

  // A configuration that is a folder is no file to replace.
  fs::create_directories(m_dir.File("Server/b/b.DRC"));
  // The driver file exists, so the failure comes from the configuration path being a folder, and
  // the problem text names that path.
  m_dir.Write("Drivers/b.drv", "[Variables]\nName=A\n");
  write = WriteDriverDefaults("b", {{"A", "2"}});
  EXPECT_EQ(write.result, 0);
  EXPECT_NE(write.problem.find("b.DRC"), std::string::npos) << write.problem;
  EXPECT_TRUE(fs::is_directory(m_dir.File("Server/b/b.DRC")));

  // Over 40 variables: those past the 40th are no rows, and their blocks stay.
  std::string many = "[Variables]\n";
  // Writes 45 blocks. Since i % 43 repeats, V0 and V1 occur twice (i = 43 and 44), so the last
  // five blocks include duplicate names.
  for (int i = 0; i < 45; ++i) many += "Name=V" + std::to_string(i % 43) + "\nCommandType=F\nType=I\nDefault=1\n";
  const std::string path = m_dir.Write("Server/c/c.DRC", many);
  SetupVariableTable table;
  ASSERT_EQ(ReadDrvVariables(path, table), 1);
  VariableGrid grid;
  grid.Fill(table, {2026, 1, 2});
  // Only the first 40 variables become rows.
  ASSERT_EQ(grid.RowCount(), 40);
  for (int row = 1; row <= 40; ++row) grid.SetValue(row, "-7");
  write = WriteDriverDefaults("c", grid.DefaultValues());
  // The 40 row values pair in order with the first 40 blocks. The last five blocks keep Default=1.
  EXPECT_EQ(write.written, 40);
  const std::string after = m_dir.Read("Server/c/c.DRC");
  const auto count = [&after](const std::string& part) {
    int n = 0;
    for (auto at = after.find(part); at != std::string::npos; at = after.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Default=-7\n"), 40);
  EXPECT_EQ(count("Default=1\n"), 5);
  // Each rewritten line "Default=-7" is one byte longer than "Default=1", so 40 rewrites add
  // exactly 40 bytes and nothing else changes in size.
  EXPECT_EQ(after.size(), many.size() + 40 * 1);

  // Names that lead out of the server folder are never used.
  EXPECT_EQ(WriteDriverDefaults("../c", {{"A", "2"}}).result, 0);
  EXPECT_EQ(WriteDriverDefaults("", {{"A", "2"}}).result, 0);
}

}  // namespace
