/*
 * Tests the start-up refresh of a site's driver configuration. Run from the server folder,
 * RefreshDriverConfiguration(name) reads the [UPS] Version of Drivers/<name>.drv beside that
 * folder and of <name>/<name>.DRC inside it. It copies the driver file over the configuration when
 * the driver's version text is higher byte by byte, or when the configuration has no readable
 * [UPS] section. It retires the data logs when the driver's version rose. CDriverRefresh reports
 * whether a copy happened and whether logs were retired, and for an oversized configuration the
 * name it was kept under and the refusal text. Two helper tests pin the byte comparison and the
 * plain-name check.
 */
#include "server/model/DriverRefresh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "server/model/IniSectionReader.h"
#include "server/model/UpsSection.h"

namespace {

using gw::test::ScopedWorkingDirectory;
using gw::test::TempDir;

// Builds the text of a file with a [UPS] section of the given version, plus one body line that
// tells the shipped copy from the site copy.
std::string UpsFile(const std::string& version, const std::string& body = "Driver=first\n") {
  return "[UPS]\nManufacturer=Ferrowind\nModel=FW Line\nVersion=" + version +
         "\nDate=03/14/2024\nType=Smart\n" + body;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The comparison is plain byte order, not numeric: "2.10" sorts below "2.9", a prefix sorts first,
// and "B" (0x42) sorts below "a" (0x61).
TEST(VersionTexts, CompareByteByByte) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"2.10", "2.9", -1},  // the third byte decides: "1" is lower than "9"
      {"2.9", "2.10", 1},   {"1.3", "1.3", 0},   {"1.3", "1.3a", -1}, {"", "1", -1},
      {"", "", 0},          {"B", "a", -1},      {"\xc3", "z", 1},   // bytes compare unsigned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int result = CompareVersionTexts(c.a, c.b);
    // Only the sign of the result is checked, so it is folded to -1, 0 or 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

// Names that are empty, made of dots, holding "/" or "\" or a newline are refused. Blanks are
// allowed.
TEST(DriverNames, OnlyPlainFileNamesNameADriver) {
  EXPECT_TRUE(IsPlainDriverName("fwline"));
  EXPECT_TRUE(IsPlainDriverName("FW Line 2"));
  for (const char* bad : {"", ".", "..", "../etc", "a/b", "a\\b", "x\ny"}) {
    EXPECT_FALSE(IsPlainDriverName(bad)) << bad;
  }
}

// A server folder "srv" beside "Drivers", as installed.
class DriverRefreshTest : public ::testing::Test {
 protected:
  // srv must exist before ScopedWorkingDirectory can enter it. TempDir::Write creates the other
  // folders as it writes.
  void SetUp() override { ASSERT_EQ(::mkdir(m_root.File("srv").c_str(), 0755), 0); }

  void Driver(const std::string& content) { m_root.Write("Drivers/fwline.drv", content); }
  void Configuration(const std::string& content) { m_root.Write("srv/fwline/fwline.DRC", content); }
  std::string ConfigurationText() const { return m_root.Read("srv/fwline/fwline.DRC"); }
  void DataLog(const std::string& name) { m_root.Write("srv/fwline/Data/" + name, "log\r\n"); }
  bool Has(const std::string& relative) const { return Exists(m_root.File(relative)); }

  TempDir m_root;
};

// The version rule is checked case by case: "2.10" over "2.9" is no copy because its bytes compare
// lower. "1.3a" over "1.3" copies, and an empty driver version never wins.
TEST_F(DriverRefreshTest, NewerDriverReplacesConfigurationAndRetiresDataLogs) {
  struct Case {
    const char* driverVersion;
    const char* configurationVersion;
    bool copied;
  } cases[] = {
      {"2.10", "2.9", false},
      {"2.9", "2.10", true},
      {"2.2", "2.2", false},
      {"1.3a", "1.3", true},
      {"", "1.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driverVersion) + " over " + c.configurationVersion);
    Driver(UpsFile(c.driverVersion, "Driver=shipped\n"));
    Configuration(UpsFile(c.configurationVersion, "Driver=site copy\n"));
    DataLog("20240101.dat");
    CDriverRefresh result;
    {
      ScopedWorkingDirectory inServer(m_root.File("srv"));
      result = RefreshDriverConfiguration("fwline");
    }
    EXPECT_EQ(result.copied, c.copied);
    // Logs are retired exactly when a copy happens here, because every copy in these cases follows
    // a higher driver version.
    EXPECT_EQ(result.logsRetired, c.copied);
    EXPECT_EQ(ConfigurationText(), c.copied ? UpsFile(c.driverVersion, "Driver=shipped\n")
                                            : UpsFile(c.configurationVersion, "Driver=site copy\n"));
    EXPECT_EQ(Has("srv/fwline/Data/20240101.odt"), c.copied);
    EXPECT_EQ(Has("srv/fwline/Data/20240101.dat"), !c.copied);
    ::unlink(m_root.File("srv/fwline/Data/20240101.odt").c_str());
  }
}

TEST_F(DriverRefreshTest, MissingConfigurationIsCreatedAtFirstStart) {
  Driver(UpsFile("1.3"));
  DataLog("old.dat");
  CDriverRefresh result;
  {
    ScopedWorkingDirectory inServer(m_root.File("srv"));
    result = RefreshDriverConfiguration("fwline");
  }
  EXPECT_TRUE(result.copied);
  EXPECT_TRUE(result.logsRetired);  // an unreadable configuration has an empty Version
  EXPECT_EQ(ConfigurationText(), UpsFile("1.3"));
  EXPECT_TRUE(Has("srv/fwline/Data/old.odt"));
}

// Without a [UPS] section the configuration is replaced anyway. The driver has no version either,
// so nothing rose and the logs stay.
TEST_F(DriverRefreshTest, ConfigurationWithoutUpsSectionIsReplacedWithoutRetiringLogs) {
  Driver("[Variables]\nName=A\n");  // a driver without a version
  Configuration("damaged\n");
  DataLog("keep.dat");
  CDriverRefresh result;
  {
    ScopedWorkingDirectory inServer(m_root.File("srv"));
    result = RefreshDriverConfiguration("fwline");
  }
  EXPECT_TRUE(result.copied);
  EXPECT_FALSE(result.logsRetired);
  EXPECT_EQ(ConfigurationText(), "[Variables]\nName=A\n");
  EXPECT_TRUE(Has("srv/fwline/Data/keep.dat"));
}

TEST_F(DriverRefreshTest, MissingDriverFileLeavesTheConfigurationAlone) {
  Configuration("damaged\n");
  CDriverRefresh result;
  {
    ScopedWorkingDirectory inServer(m_root.File("srv"));
    result = RefreshDriverConfiguration("fwline");
    // "../srv" is refused as a driver name, so nothing is copied.
    EXPECT_FALSE(RefreshDriverConfiguration("../srv").copied);  // not a plain name
  }
  EXPECT_FALSE(result.copied);
  EXPECT_EQ(ConfigurationText(), "damaged\n");
}

// A configuration too large to be read holds the site's settings all the same: it is refused
// with the size message and kept aside, each time under a name of its own, never overwritten;
// the fresh copy of the driver file takes its place. Without a driver file it stays in place.
TEST_F(DriverRefreshTest, AConfigurationBeyondTheSizeLimitIsKeptAsideNotOverwritten) {
  // The file exceeds kMaxSettingsFileBytes by the length of its [UPS] text.
  const std::string oversized = UpsFile("1.0", "Driver=site copy\n") + std::string(kMaxSettingsFileBytes, ';');
  Configuration(oversized);
  CDriverRefresh result;
  {
    ScopedWorkingDirectory inServer(m_root.File("srv"));
    result = RefreshDriverConfiguration("fwline");
  }
  EXPECT_FALSE(result.copied) << "no driver file: nothing to copy";
  // With no copy made, nothing is kept aside.
  EXPECT_EQ(result.keptAside, "");
  EXPECT_EQ(ConfigurationText(), oversized);

  Driver(UpsFile("1.0"));
  // Each refresh picks a name not yet used: ".too-large" first, then ".too-large.1", because the
  // first one still exists from the previous round.
  for (const std::string aside : {"fwline/fwline.DRC.too-large", "fwline/fwline.DRC.too-large.1"}) {
    SCOPED_TRACE(aside);
    Configuration(oversized);
    {
      ScopedWorkingDirectory inServer(m_root.File("srv"));
      result = RefreshDriverConfiguration("fwline");
    }
    EXPECT_TRUE(result.copied);
    EXPECT_EQ(ConfigurationText(), UpsFile("1.0"));
    EXPECT_EQ(m_root.Read("srv/" + aside), oversized);
    EXPECT_EQ(result.keptAside, aside);
    EXPECT_NE(result.refusal.find("more than the 8 MiB any settings or driver file needs: it is not read."),
              std::string::npos)
        << result.refusal;
  }
}

TEST_F(DriverRefreshTest, DriverFolderIsCreatedAndFoundInAnyLetterCase) {
  // The folder is written as "drivers" yet still found, and the missing site folder fwline is
  // created for the copy.
  m_root.Write("drivers/fwline.drv", UpsFile("1.0"));  // the folder in lower case
  {
    ScopedWorkingDirectory inServer(m_root.File("srv"));
    EXPECT_TRUE(RefreshDriverConfiguration("fwline").copied);
  }
  EXPECT_EQ(ConfigurationText(), UpsFile("1.0"));
}

}  // namespace
