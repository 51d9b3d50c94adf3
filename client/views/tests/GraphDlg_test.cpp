// The Graph Variables window without a server: how it ends. Its retrievals, statistics and
// scale settings against a real server are in tests/clientretrieval.
#include "client/views/GraphDlg.h"

#include "ClientWindowTest.h"
#include "client/framework/Chart.h"
#include "client/views/GraphStatsDlg.h"
#include "client/views/GraphStatsModel.h"
#include "client/app/ClientTexts.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/gui/Container.h"

#include <QTimer>

namespace gw::test {
namespace {

constexpr int kGraphDialog = 134;
constexpr int kGraphStatsDialog = 184;
constexpr int kPrinterSetupDialog = 700;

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

// Graph Statistics' Print has the id the window system gives Cancel: Escape and the window's
// Close must end the dialog as OK does and never print; only the button prints.
TEST_F(GraphDlgTest, GraphStatisticsEndsByEscapeAndCloseWithoutPrintingAndPrintsByItsButton) {
  CGraphDlg graph(nullptr);
  ASSERT_NE(graph.Handle(), nullptr);
  // Every Printer Setup that comes up is counted and cancelled.
  int printerSetups = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* setup = FindDialog(kPrinterSetupDialog)) {
      if (++printerSetups == 1) PictureOnFailure::Save(setup, "printer-setup-from-graph-statistics");
      Click(setup, DID_CANCEL);
    }
  });
  watch.start(10);
  for (const CloseGesture& gesture : CloseGestures()) {
    SCOPED_TRACE(gesture.name);
    WhenDialogShown(kGraphStatsDialog, [&](QWidget* d) {
      PictureOnFailure::Save(d, std::string("graph-statistics-before-") + gesture.name);
      gesture.close(d);
      if (!PumpUntil([] { return FindDialog(kGraphStatsDialog) == nullptr; }, 3000)) {
        ADD_FAILURE() << "still open";
        PictureOnFailure::Save(d, std::string("graph-statistics-still-open-after-") + gesture.name);
        PumpUntil([&] { return printerSetups > 0; }, 3000);
        EXPECT_TRUE(Click(d, DID_OK));
      }
    });
    CGraphStatsDlg stats(graph.Handle(), graph);
    ASSERT_NE(stats.Handle(), nullptr);
    EXPECT_EQ(stats.Process(), DID_OK);
    EXPECT_EQ(printerSetups, 0);
    EXPECT_EQ(FindDialog(kGraphStatsDialog), nullptr);
    PictureOnFailure::Save(graph.Handle(), std::string("graph-after-statistics-ended-by-") + gesture.name);
  }
  // The button itself still prints.
  WhenDialogShown(kGraphStatsDialog, [&](QWidget* d) {
    EXPECT_TRUE(Click(d, kGraphStatsPrint));
    EXPECT_TRUE(PumpUntil([&] { return printerSetups == 1; }, 10000));
    EXPECT_NE(FindDialog(kGraphStatsDialog), nullptr);
    EXPECT_TRUE(Click(d, DID_OK));
  });
  CGraphStatsDlg stats(graph.Handle(), graph);
  EXPECT_EQ(stats.Process(), DID_OK);
  EXPECT_EQ(printerSetups, 1);
}

// The Min column is the lowest value in every language, never the delay texts' abbreviation of
// minutes ("min" in German and French), which shares its English word.
TEST_F(GraphDlgTest, GraphStatisticsTitlesItsColumnsWithTheirOwnTranslations) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  struct Case {
    const char* language;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"EN", {"Variable Name", "Points", "Min", "Max", "Mean"}},
      {"FR", {"Nom de la variable", "Points", "Min", "Max", "Moyenne"}},
      {"GE", {"Variablenname", "Punkte", "Min", "Max", "Mittel"}},
      {"SP", {"Nombre de la variable", "Puntos", "Mín", "Máx", "Media"}},
  };
  CGraphDlg graph(nullptr);
  ASSERT_NE(graph.Handle(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    SetClientLanguage(c.language);
    std::vector<std::string> shown;
    WhenDialogShown(kGraphStatsDialog, [&](QWidget* d) {
      if (auto* table = dynamic_cast<Container*>(WindowFromId(d, 525))) {
        for (int column = 1; column <= kGraphStatsColumns; ++column) shown.push_back(table->ColumnTitle(column));
      }
      EXPECT_TRUE(Click(d, DID_OK));
    });
    CGraphStatsDlg stats(graph.Handle(), graph);
    EXPECT_EQ(stats.Process(), DID_OK);
    EXPECT_EQ(shown, c.titles);
    if (std::string(c.language) != "EN") {
      EXPECT_NE(shown.size() > 2 ? shown[2] : "", TranslatedDurationWords()[5]) << "the minutes' abbreviation";
    }
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

}  // namespace
}  // namespace gw::test
