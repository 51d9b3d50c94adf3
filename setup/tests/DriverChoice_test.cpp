// Loading a driver: its baud list, its communications, where its variables come from, and the
// names that are never loaded.
#include "setup/DriverChoice.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "server/model/UpsSection.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

// A BaudRates list of 1200, *2400 and 9600 with a stored speed of 9600 selects 9600; with a
// stored speed of 4800 it selects 1200; with no stored speed (0) it selects 2400.
TEST(BaudList, TheStoredSpeedElseThePreferredElseTheFirst) {
  const struct {
    const char* rates;
    std::int32_t stored;
    std::vector<std::string> items;
    int selected;
  } cases[] = {
      {"1200,*2400,9600", 9600, {"1200", "2400", "9600"}, 2},
      {"1200,*2400,9600", 4800, {"1200", "2400", "9600"}, 0},
      {"1200,*2400,9600", 0, {"1200", "2400", "9600"}, 1},
      {"1200,*2400,9600", 2400, {"1200", "2400", "9600"}, 1},
      {"300,1200", 0, {"300", "1200"}, 0},
      {"*19200", 2400, {"19200"}, 0},
      {"1200,,2400,", 2400, {"1200", "2400"}, 1},  // empty items are no speeds
      {"", 2400, {"1200"}, 0},
      {"*", 0, {"1200"}, 0},
      {"2400,2400", 2400, {"2400", "2400"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rates) + " / " + std::to_string(c.stored));
    const BaudList list = MakeBaudList(c.rates, c.stored);
    EXPECT_EQ(list.items, c.items);
    EXPECT_EQ(list.selected, c.selected);
  }
}

TEST(DriverLoad, ContactClosureTypesHaveNoSpeed) {
  EXPECT_FALSE(IsContactClosure(UPS_MODE_SMART));
  for (int type : {UPS_MODE_NONO, UPS_MODE_NONC, UPS_MODE_NCNO, UPS_MODE_NCNC}) EXPECT_TRUE(IsContactClosure(type));
}

// The poll rate and delay stored with the driver come back when the dialog starts on that
// driver; choosing a driver takes its own.
TEST(DriverLoad, TheStoredPollingComesBackOnlyForTheStartLoadOfTheStoredDriver) {
  DriverLoad load;
  load.stem = "velmora";
  load.communications.pollInterval = 1500;
  load.communications.delay = 2;
  const struct {
    const char* name;
    StoredPolling stored;
    bool firstLoad;
    std::int32_t pollInterval;
    std::int32_t delay;
  } cases[] = {
      {"start, the stored driver", {"velmora", true, 500, 9}, true, 500, 9},
      {"start, another driver than the stored one", {"alpha", true, 500, 9}, true, 1500, 2},
      {"start, no [Communications]", {"velmora", false, 1000, 0}, true, 1500, 2},
      {"the stored driver chosen again", {"velmora", true, 500, 9}, false, 1500, 2},
      {"the stem compared exactly", {"VELMORA", true, 500, 9}, true, 1500, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Polling polling = PollingOfLoad(load, c.stored, c.firstLoad);
    EXPECT_EQ(polling.pollInterval, c.pollInterval);
    EXPECT_EQ(polling.delay, c.delay);
  }
}

class DriverLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir.Write("Server/.keep", ""); }
  gw::test::TempDir m_dir;
};

TEST_F(DriverLoadTest, CommunicationsComeFromTheDriverFile) {
  m_dir.Write("Drivers/q1.drv",
              "[UPS]\nDriver=q1\nType=NCNO\n[Communications]\nBaudRates=*2400\nPollInterval=500\nPollInterval=750\n"
              "Delay=3\nDataBits=7\n");
  gw::test::ScopedWorkingDirectory cwd(m_dir.File("Server"));
  const auto load = PrepareDriverLoad("q1");
  ASSERT_TRUE(load);
  EXPECT_EQ(load->type, UPS_MODE_NCNO);
  EXPECT_EQ(load->communications.baudRates, "*2400");
  EXPECT_EQ(load->communications.pollInterval, 750);
  EXPECT_EQ(load->communications.delay, 3);
  EXPECT_EQ(load->communications.dataBits, "7");
  EXPECT_EQ(load->communications.parity, "None");
  EXPECT_EQ(load->variablesPath, "../Drivers/q1.drv");  // no configuration yet
}

// A driver file that cannot be read (or is missing: a Driver key that differs from the file's
// stem) gives the defaults: Smart, "1200", 2000 milliseconds, delay 0.
TEST_F(DriverLoadTest, AMissingOrUnreadableDriverFileGivesTheDefaults) {
  m_dir.Write("Drivers/huge.drv", "[Communications]\nBaudRates=9600\n" + std::string(9u * 1024u * 1024u, ' '));
  gw::test::ScopedWorkingDirectory cwd(m_dir.File("Server"));
  for (const char* stem : {"missing", "huge"}) {
    SCOPED_TRACE(stem);
    const auto load = PrepareDriverLoad(stem);
    ASSERT_TRUE(load);
    EXPECT_EQ(load->type, UPS_MODE_SMART);
    EXPECT_EQ(load->communications.baudRates, "1200");
    EXPECT_EQ(load->communications.pollInterval, 2000);
    EXPECT_EQ(load->communications.delay, 0);
  }
}

TEST_F(DriverLoadTest, VariablesComeFromTheConfigurationWhenItCanBeRead) {
  m_dir.Write("Drivers/q1.drv", "[UPS]\nDriver=q1\n");
  m_dir.Write("Server/Q1/q1.drc", "[UPS]\nDriver=q1\n[Variables]\n");
  gw::test::ScopedWorkingDirectory cwd(m_dir.File("Server"));
  const auto load = PrepareDriverLoad("q1");
  ASSERT_TRUE(load);
  EXPECT_EQ(load->variablesPath, "Q1/q1.drc");
}

TEST_F(DriverLoadTest, ANameThatIsNotPlainIsNeverLoaded) {
  m_dir.Write("evil.drv", "[UPS]\n");
  gw::test::ScopedWorkingDirectory cwd(m_dir.File("Server"));
  for (const char* stem : {"", ".", "..", "../evil", "a/b", "a\\b", "/etc/passwd", "line\nbreak", "tab\there"}) {
    EXPECT_FALSE(PrepareDriverLoad(stem)) << stem;
  }
}

}  // namespace
