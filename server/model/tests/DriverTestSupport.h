// Helpers of the driver-table tests: text as the lines a reader sees, a fixture that gives each
// test a clean table block, and the path of the test driver file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "server/model/DriverTables.h"

namespace gw::test {

// Splits at "\n" the way the file reader does (a final line end opens no further line).
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto end = text.find('\n', begin);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(begin));
      break;
    }
    lines.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// The driver file of the invented "FW line" UPS family that every section of the format uses.
inline std::string TestDriverFile() { return std::string(GW_MODEL_TEST_DATA) + "/fwline.drv"; }

class DriverTablesFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetDriverTables(); }
  void TearDown() override { ResetDriverTables(); }
};

}  // namespace gw::test
