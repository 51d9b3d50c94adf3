// Damaged driver configurations: every reader must stay inside its tables and keep the defaults
// of what it cannot read.
#include <gtest/gtest.h>

#include <random>

#include "DriverTableInvariants.h"
#include "DriverTestSupport.h"
#include "TestSupport.h"
#include "platform/TextFile.h"
#include "server/model/DriverLoad.h"

namespace {

using gw::test::BrokenDriverTableRule;
using gw::test::DriverTablesFixture;
using gw::test::TestDriverFile;

// Reads the test driver once per test. Each Load then writes a damaged variant to a temporary
// file, loads it and checks that the tables still keep their rules.
class DriverBadInputTest : public DriverTablesFixture {
 protected:
  void SetUp() override {
    DriverTablesFixture::SetUp();
    // An ASSERT in SetUp ends the test before any Load when the test driver cannot be read.
    ASSERT_TRUE(gw::ReadTextFile(TestDriverFile(), m_driver));
  }
  // Loads `content` as a driver configuration and checks the tables.
  void Load(const std::string& content) {
    const std::string path = m_dir.Write("x.DRC", content);
    // Whether the load succeeds is not checked, since damaged input may or may not load. Only the
    // table rules matter, and BrokenDriverTableRule gives "" when none is broken.
    LoadDriverTables(path);
    EXPECT_EQ(BrokenDriverTableRule(), "");
  }

  gw::test::TempDir m_dir;
  std::string m_driver;
};

TEST_F(DriverBadInputTest, TruncatedAtAnyByte) {
  // Cuts in steps of 7 bytes, from the empty file up to the whole file, land inside headers, keys
  // and values alike.
  for (std::size_t size = 0; size <= m_driver.size(); size += 7) {
    SCOPED_TRACE(size);
    Load(m_driver.substr(0, size));
    // Stops at the first failing size instead of reporting one failure per step.
    if (HasFailure()) return;
  }
}

TEST_F(DriverBadInputTest, BinaryJunkAndDuplicateSections) {
  std::mt19937 random(5);  // fixed seed: the same damage every run
  for (int round = 0; round < 150; ++round) {
    std::string damaged = m_driver;
    for (int hit = 0; hit < 12; ++hit) {
      // Twelve bytes are overwritten with any of the 256 byte values, including NUL and bytes
      // above 127.
      const std::size_t at = random() % damaged.size();
      damaged[at] = static_cast<char>(random() % 256);
    }
    // Appending a random tail repeats sections and keys. Later sections of the same name are
    // ignored, as the last test shows.
    damaged += damaged.substr(random() % damaged.size());  // sections and keys again
    SCOPED_TRACE(round);
    Load(damaged);
    if (HasFailure()) return;
  }
}

TEST_F(DriverBadInputTest, OverlongValuesAreKeptWhole) {
  // Each value is 1 MiB long. Thresholds gets 100000 commas, far more fields than any table holds.
  const std::string longText(1 << 20, 'x');
  Load("[DataCommands]\nCommand=" + longText + "\nMask=" + longText +
       "\n[Variables]\nName=" + longText + "\nCommand=" + longText + "\nMeterColors=" + longText +
       "\nDisplayMask=" + longText + "\nThresholds=" + std::string(100000, ',') + "\n");
  EXPECT_EQ(DriverTables.DataCommands[0].Command.size(), longText.size());
  // The variable whose Command equals the long data command is still linked to data command 0.
  // MeterColors keeps only its first five characters.
  EXPECT_EQ(DriverTables.DataCommands[0].VariableList, "0");
  EXPECT_EQ(DriverTables.Variables[0].Name.size(), longText.size());
  EXPECT_EQ(DriverTables.Variables[0].MeterColors, "xxxxx");
}

// Values too large for a 32-bit field saturate, while 16-bit fields wrap. For example 70000 −
// 65536 = 4464, −32769 + 65536 = 32767, and 65537 gives 1. "1e9" reads as 1 because only the
// leading digits count, and an empty value gives 0. Floats beyond range clamp to ±FLT_MAX.
TEST_F(DriverBadInputTest, OutOfRangeNumbersSaturateOrKeepTheirLowBits) {
  Load("[DataCommands]\nCommand=A\nLength=99999999999\nCommand=B\nLength=-99999999999\n"
       "[Events]\nNameSet=E\nCategory=70000\nType=-32769\nOSDelay=1e9\nUPSDelay=\n"
       "[UserControls]\nName=U\nSchedule=65537\nInterval1=4294967296\nMinimum1=1e50\n"
       "Maximum1=-1e50\n");
  EXPECT_EQ(DriverTables.DataCommands[0].Length, 2147483647);
  EXPECT_EQ(DriverTables.DataCommands[1].Length, -2147483647 - 1);
  EXPECT_EQ(DriverTables.Events[0].Category, 4464);  // a 16-bit field keeps the low bits
  EXPECT_EQ(DriverTables.Events[0].Type, 32767);
  EXPECT_EQ(DriverTables.Events[0].OSDelay, 1);
  EXPECT_EQ(DriverTables.Events[0].UPSDelay, 0);
  EXPECT_EQ(DriverTables.UserControls[0].Schedule, 1);
  EXPECT_EQ(DriverTables.UserControls[0].Interval[0], 2147483647);
  EXPECT_EQ(DriverTables.UserControls[0].Minimum[0], std::numeric_limits<float>::max());
  EXPECT_EQ(DriverTables.UserControls[0].Maximum[0], -std::numeric_limits<float>::max());
}

// A second [Events] header is not read again, so its records are not added.
TEST_F(DriverBadInputTest, OnlyTheFirstSectionOfANameIsRead) {
  Load("[Events]\nNameSet=First\n[Events]\nNameSet=Second\n");
  EXPECT_EQ(DriverTables.EventCount, 1);
  EXPECT_EQ(DriverTables.Events[0].NameSet, "First");
}

}  // namespace
