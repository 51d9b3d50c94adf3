// The checks before the main dialog: one copy at a time, and a server folder that can be
// written.
#include "setup/SetupStart.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

TEST(SetupStart, ASecondCopyFindsTheLockTaken) {
  gw::SingleInstanceLock first;
  ASSERT_EQ(TakeSetupLock(first), CopyCheck::Alone);
  gw::SingleInstanceLock second;
  EXPECT_EQ(TakeSetupLock(second), CopyCheck::AnotherCopy);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(TakeSetupLock(second), CopyCheck::Alone);
}

TEST(SetupStart, AFolderThatCannotBeWrittenIsNamedWithTheReason) {
  gw::test::TempDir dir;
  EXPECT_EQ(FolderWriteProblem(dir.Path()), std::nullopt);
  const std::optional<std::string> problem = FolderWriteProblem(dir.File("gone"));
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->rfind("The Gridwarden Server Setup cannot save any change", 0), 0u) << *problem;
  EXPECT_NE(problem->find(dir.File("gone") + ": No such file or directory"), std::string::npos) << *problem;
}

}  // namespace
