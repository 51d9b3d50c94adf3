#include "server/service/handlers/RecipientRequests.h"

#include "HandlerFixture.h"
#include "WorkingDirectory.h"
#include "server/model/IniSectionReader.h"

#include <string>
#include <vector>

namespace {

class RecipientRequestsTest : public gw::test::HandlerFixture {
 protected:
  void SetUp() override {
    HandlerFixture::SetUp();
    dir.Write("Server/Server.ini", "[Driver]\r\nDriverFile=Q1UPS\r\n\r\n");
    inServerFolder = std::make_unique<gw::test::ScopedWorkingDirectory>(dir.File("Server"));
    family = std::make_unique<RecipientRequests>(host);
    chain.Add(*family);
    Listen();
  }
  void TearDown() override {
    HandlerFixture::TearDown();
    inServerFolder.reset();
  }

  std::unique_ptr<gw::test::ScopedWorkingDirectory> inServerFolder;
  std::unique_ptr<RecipientRequests> family;
};

TEST_F(RecipientRequestsTest, ListAddChangeAndDelete) {
  auto client = Connect();
  EXPECT_EQ(Ask(*client, "551"), "550,");
  EXPECT_EQ(Ask(*client, "553,Bob,0,555-1234,555-9999"), "904");
  LogIn(*client);
  EXPECT_EQ(Ask(*client, "553,Bob,0,555-1234,555-9999"), "550,Bob");
  EXPECT_EQ(Ask(*client, "553,Alice,1,42,43"), "550,Bob,Alice");
  EXPECT_EQ(Ask(*client, "551,Bob"), "552,Bob,0,555-1234,555-9999");
  EXPECT_EQ(Ask(*client, "551,bob"), "552,0");
  EXPECT_EQ(Ask(*client, "554,Bob,1,7,8"), "552,Bob,1,7,8");
  EXPECT_EQ(Ask(*client, "554,Carol,0,1,2"), "552,Carol,0,1,2");  // a change of an unknown name adds it
  EXPECT_EQ(Ask(*client, "555,Bob"), "550,Alice,Carol");
  const std::string file = dir.Read("Server/Server.ini");
  EXPECT_NE(file.find("[Recipients]\r\nName0=Alice\r\nName1=Carol\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("[Carol]\r\nPageType=0\r\nPageNumber=1\r\nPageService=2\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("Bob"), std::string::npos) << file;
  EXPECT_TRUE(host.LogContains("User \"operator\" (127.0.0.1:"));
  EXPECT_TRUE(host.LogContains("paging recipient \"Bob\" deleted"));
}

TEST_F(RecipientRequestsTest, TheRequestCodeDecidesBetweenAddingAndDeleting) {
  auto client = Connect();
  LogIn(*client);
  EXPECT_EQ(Ask(*client, "553,Alice,1,42,43"), "550,Alice");
  EXPECT_EQ(Ask(*client, "553,Alice"), "550,Alice");  // an addition without fields never deletes
  EXPECT_EQ(Ask(*client, "551,Alice"), "552,Alice,,,");
  EXPECT_EQ(Ask(*client, "553,Dave,0,1,2"), "550,Alice,Dave");
  EXPECT_EQ(Ask(*client, "555,Dave,0,1,2"), "550,Alice");  // a deletion never adds
  EXPECT_EQ(Ask(*client, "551,Dave"), "552,0");
}

using Answers = std::vector<std::string>;
constexpr char kNotWritten[] = "909,Recipient not written: Server.ini unchanged";

// A refused change is answered with an error, then the unchanged list or details.
TEST_F(RecipientRequestsTest, RefusedChangesLeaveServerIniAsItWas) {
  auto client = Connect();
  LogIn(*client);
  EXPECT_EQ(Ask(*client, "553,Alice,1,42,43"), "550,Alice");
  const std::string before = dir.Read("Server/Server.ini");
  const std::string longest(60, '7');
  for (const std::string& request : std::vector<std::string>{"553,Driver,0,1,2", "553,logging,0,1,2", "553,a]b,0,1,2", "555,Recipients", "553,Eve,0,1\r,2",
        // Longer than the dialog's fields: a name, a number, a service, a kind.
        "553," + std::string(61, 'N') + ",0,1,2", "553,Eve,0," + longest + "7,2", "553,Eve,0,1," + longest + "7",
        "553,Eve,00,1,2"}) {
    EXPECT_EQ(AskAll(*client, request), (Answers{kNotWritten, "550,Alice"})) << request;
  }
  EXPECT_EQ(AskAll(*client, "554,Alice,0,1\n[Driver],2"), (Answers{kNotWritten, "552,Alice,1,42,43"}));
  EXPECT_EQ(dir.Read("Server/Server.ini"), before);
  EXPECT_TRUE(host.LogContains("paging recipient \"Driver\" added: refused, Server.ini unchanged"));
  // The longest fields are taken.
  const std::string name(60, 'N');
  EXPECT_EQ(Ask(*client, "553," + name + ",1," + longest + "," + longest), "550,Alice," + name);
}

// Recipients are added only while Server.ini stays within what the server reads at its start:
// the change that would take it past is refused and the file stays as it was, so the next start
// still finds its settings.
TEST_F(RecipientRequestsTest, ServerIniNeverGrowsPastWhatTheServerReadsAtStart) {
  auto client = Connect();
  LogIn(*client);
  // Near the limit already (a comment line the server keeps as it is).
  const std::string settings = "[Driver]\r\nDriverFile=Q1UPS\r\n\r\n;";
  const std::size_t room = 150;  // less than a recipient with the longest numbers takes
  dir.Write("Server/Server.ini", settings + std::string(kMaxSettingsFileBytes - settings.size() - 2 - room, 'x') + "\r\n");
  const std::string before = dir.Read("Server/Server.ini");
  const std::string number(60, '5');
  EXPECT_EQ(AskAll(*client, "553,Bob,0," + number + "," + number), (Answers{kNotWritten, "550,"}));
  EXPECT_EQ(dir.Read("Server/Server.ini"), before);
  EXPECT_TRUE(host.LogContains("paging recipient \"Bob\" added: refused, Server.ini unchanged"));
  // A smaller one still fits.
  EXPECT_EQ(Ask(*client, "553,Bob,0,5,6"), "550,Bob");
  EXPECT_LE(dir.Read("Server/Server.ini").size(), kMaxSettingsFileBytes);
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadIniLines(dir.File("Server/Server.ini"), lines));
}

}  // namespace
