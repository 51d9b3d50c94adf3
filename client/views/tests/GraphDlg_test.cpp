// The Graph Variables window without a server: how it ends. Its retrievals, statistics and
// scale settings against a real server are in tests/clientretrieval.
#include "client/views/GraphDlg.h"

#include "ClientWindowTest.h"
#include "client/framework/Chart.h"

namespace gw::test {
namespace {

constexpr int kGraphDialog = 134;

class GraphDlgTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    RegisterChartClass();
  }
};

TEST_F(GraphDlgTest, EscapeAltF4AndTheCloseButtonEndItAsCancel) {
  for (const CloseGesture& gesture : CloseGestures()) {
    SCOPED_TRACE(gesture.name);
    WhenDialogShown(kGraphDialog, [&](QWidget* d) {
      gesture.close(d);
      if (!PumpUntil([] { return FindDialog(kGraphDialog) == nullptr; }, 5000)) {
        ADD_FAILURE() << "still open";
        EXPECT_TRUE(Click(d, DID_OK));
      }
    });
    CGraphDlg graph(nullptr);
    ASSERT_NE(graph.Handle(), nullptr);
    EXPECT_EQ(graph.Process(), DID_CANCEL);
  }
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_GRAPH), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
}  // namespace gw::test
