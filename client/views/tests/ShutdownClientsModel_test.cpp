// The Shutdown Clients list from reply 121.
#include "client/views/ShutdownClientsModel.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(ShutdownClientsModel, ReplyBodiesAndTheirLines) {
  struct Case {
    const char* body;
    Lines lines;
  };
  const Case cases[] = {
      {"WS3,ALPHA,ws1", {"ALPHA", "ws1", "WS3"}},  // the list box's ascending order
      {"", {"(None)"}},
      {",,", {"(None)"}},
      {"B,,A,", {"A", "B"}},  // empty fields add no lines
      {",lone", {"lone"}},
      {"same,SAME,Same", {"same", "SAME", "Same"}},  // equal names keep their order
  };
  for (const Case& c : cases) EXPECT_EQ(gw::ShutdownClientLines(c.body), c.lines) << c.body;
}

TEST(ShutdownClientsModel, FiveHundredNamesAreAllListed) {
  std::string body;
  for (int i = 0; i < 500; ++i) body += (i ? "," : "") + std::string("host") + std::to_string(1000 + i);
  const Lines lines = gw::ShutdownClientLines(body);
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines.front(), "host1000");
  EXPECT_EQ(lines.back(), "host1499");
}

}  // namespace
