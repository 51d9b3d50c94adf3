// What a refused start says when the service manager repeats it every few seconds: its reason
// once, then nothing while the same reason repeats, then again after the spacing with how many
// starts went unsaid; a new reason at once; a start that runs forgets.
#include "server/app/program/StartRefusals.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(StartRefusals, SayEachReasonOnceThenRarely) {
  gw::test::TempDir dir;
  std::chrono::system_clock::time_point now{std::chrono::hours(480000)};
  // Each start is a process of its own: a new object on the same file.
  const auto refused = [&](const std::string& line) {
    return CStartRefusals(dir.File("GwardServer.refused"), [&] { return now; }, 600s).Refused(line);
  };
  const std::string held = "Gridwarden Server cannot start: the UPS port COM1 (/dev/ttyS0) is held by process 7.";
  const std::string other = "Gridwarden Server cannot start: the UPS port COM1 (/dev/ttyS0) is held by process 8.";
  const struct {
    std::chrono::seconds after;  // since the step before
    std::string line;
    std::optional<std::string> said;
  } steps[] = {
      {0s, held, held},
      {5s, held, std::nullopt},
      {5s, held, std::nullopt},
      {589s, held, std::nullopt},  // 599 s since it was said
      {1s, held, held + " (The same start was refused 3 more time(s) since this was last said.)"},
      {5s, held, std::nullopt},
      {5s, other, other},  // another holder: said at once
      {5s, other, std::nullopt},
      {5s, held, held},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    now += steps[i].after;
    EXPECT_EQ(refused(steps[i].line), steps[i].said);
  }
  // A start that ran: the next refusal is said at once.
  CStartRefusals(dir.File("GwardServer.refused"), [&] { return now; }, 600s).Started();
  now += 5s;
  EXPECT_EQ(refused(held), held);
  // A clock set back: said, and counted from then.
  now -= std::chrono::hours(1);
  EXPECT_EQ(refused(held), held);
  EXPECT_EQ(refused(held), std::nullopt);
}

// A file that cannot be written (its folder is gone) leaves every refusal said; a file that is
// not its own kind is read as nothing said yet.
TEST(StartRefusals, AFileItCannotKeepLeavesEveryRefusalSaid) {
  gw::test::TempDir dir;
  const std::string line = "Gridwarden Server cannot start: why.";
  CStartRefusals gone(dir.File("no such folder/GwardServer.refused"));
  EXPECT_EQ(gone.Refused(line), line);
  EXPECT_EQ(gone.Refused(line), line);
  for (const std::string& content : {std::string("garbage"), std::string("\n\n"), std::string("12 x\n" + line + "\n")}) {
    SCOPED_TRACE(content);
    dir.Write("GwardServer.refused", content);
    CStartRefusals refusals(dir.File("GwardServer.refused"));
    EXPECT_EQ(refusals.Refused(line), line);
    EXPECT_EQ(refusals.Refused(line), std::nullopt);
  }
}

}  // namespace
