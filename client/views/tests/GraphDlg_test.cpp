// The Graph Variables window without a server: how it ends. Its retrievals, statistics and
// scale settings against a real server are in tests/clientretrieval.
#include "client/views/GraphDlg.h"

#include "ClientWindowTest.h"
#include "client/framework/Chart.h"

#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <utility>
#include <vector>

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
  // Escape reaches the window as a key; Alt+F4 and the title bar's close button as the window
  // manager's close, which Qt hands to the window as a close event.
  const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> ways = {
      {"Escape",
       [](QWidget* d) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(d, &escape);
       }},
      {"close", [](QWidget* d) { d->close(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    WhenDialogShown(kGraphDialog, [&](QWidget* d) {
      close(d);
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
