/*
 * Drives CPrintJob end to end from the event loop. Zero-interval timers answer the Printer Setup
 * dialog and the PDF file dialog as they appear. A CPrintable subclass records which threads call
 * it and what page rectangle it gets, and PdfPages reads the written file back through pdftotext.
 * Each test queues its answers before it creates the job, so a timer is already running when a
 * dialog's modal loop starts. The fixture points the user's documents folder at a temporary
 * folder, so the offered PDF path is known. ContainerPrintTest prints a CContainer instead and
 * checks how its columns and rows are split over pages.
 */
#include "client/framework/PrintJob.h"

#include "FrameworkTestSupport.h"
#include "TestSupport.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/Printable.h"
#include "common/TranslateText.h"
#include "platform/Process.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace {

using namespace gw;

// Window ids: ShownPrinterSetup matches the dialog by the first, and the answering helpers look up
// its queue list box by the second.
constexpr int kPrinterSetup = 700;
constexpr int kQueueList = 701;

// Calls `attempt` from the event loop (the modal loops of the dialogs included) until it
// answers true: the way a test acts on a dialog that is about to be shown.
void AnswerWhen(std::function<bool()> attempt) {
  // Parented to the application so the timer outlives the caller; a zero interval fires on every
  // pass of whichever event loop is running, nested modal loops included.
  auto* timer = new QTimer(QApplication::instance());
  timer->setInterval(0);
  // The timer is also the connection's context object, so deleteLater after the first true answer
  // ends both the timer and the callback holding `attempt`.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, attempt = std::move(attempt)] {
    if (attempt()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// Only a visible top-level window counts, so a dialog that is created but not yet shown leaves the
// attempt returning false and retried.
QWidget* ShownPrinterSetup() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (IsWindow(w) && w->isVisible() && QueryWindowId(w) == kPrinterSetup) return w;
  }
  return nullptr;
}

// Filled from inside the dialog, before the answer changes the selection, so `preselected` is the
// dialog's own choice.
struct SetupSeen {
  std::vector<std::string> entries;
  int preselected = LIT_NONE;
};

// Answers the Printer Setup dialog: the PDF file entry (the last) chosen, then `command`.
void AnswerPrinterSetup(int command, SetupSeen* seen = nullptr) {
  AnswerWhen([command, seen] {
    QWidget* dialog = ShownPrinterSetup();
    if (!dialog) return false;
    QWidget* list = WindowFromId(dialog, kQueueList);
    // The entries are read before ListSelectItem below, so `preselected` is not yet overwritten by
    // the PDF choice.
    if (seen) {
      for (int i = 0; i < ListItemCount(list); ++i) seen->entries.push_back(ListItemText(list, i));
      seen->preselected = ListSelection(list);
    }
    // The PDF file entry is the last, so with N queues it is index N, and it is chosen even when a
    // real printer is the default.
    ListSelectItem(list, ListItemCount(list) - 1);
    // The command arrives as if its push button had been pressed, so the dialog runs its normal
    // button handling.
    SendMsg(dialog, WM_COMMAND, MpFrom2Short(static_cast<std::uint16_t>(command), 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
    return true;
  });
}

// Answers the file dialog that asks where the PDF goes: accepts what it offers, or cancels.
void AnswerPdfFileDialog(bool accept, std::string* offered = nullptr) {
  AnswerWhen([accept, offered] {
    // Any other modal widget, or none, fails the cast, and the attempt is retried on the next
    // pass.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return false;
    // The first selected file is the path the dialog offers before anything is typed.
    if (offered && !dialog->selectedFiles().isEmpty()) *offered = dialog->selectedFiles().front().toStdString();
    QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
    return true;
  });
}

// The text of a PDF file through poppler's pdftotext, one string per page.
std::vector<std::string> PdfPages(const std::string& pdf) {
  test::TempDir dir;
  const std::string out = dir.File("text.txt");
  // A failed spawn or a nonzero exit adds a failure and gives no pages, so callers' size checks
  // fail too instead of reading garbage.
  const pid_t pid = SpawnProgram("/usr/bin/pdftotext", {"-layout", pdf, out});
  if (pid <= 0 || WaitForProgram(pid) != 0) {
    ADD_FAILURE() << "pdftotext could not read " << pdf;
    return {};
  }
  const std::string text = dir.Read("text.txt");
  std::vector<std::string> pages;
  size_t start = 0;
  // Each page ends at a form feed; text after the last feed is not kept. For "A\fB\f" the pages
  // are "A" and "B".
  for (size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', start)) {
    pages.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return pages;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Prints "Page 1" and "Page 2" on two pages and records how it was called.
class TestPrintable : public CPrintable {
 public:
  // Records the rectangle and space size it was given and its thread; these plain fields are read
  // only after the job, and so its thread, has been deleted.
  void PrintPage(PresentationSpace& ps, const Rect& page) override {
    pageRect = page;
    spaceWidth = ps.Width();
    spaceHeight = ps.Height();
    printThread = QThread::currentThread();
    ps.SetFont("8.Helvetica");
    ps.SetCharBox(240, 240);
    // The baseline sits one character height (240) below the top edge, so the text stays inside
    // the page rectangle.
    ps.CharStringAt({page.xLeft, page.yTop - 240}, "Page 1");
    // NewFrame ends the first sheet, so one PrintPage call yields two PDF pages; its result is
    // summed to check how many frames were started.
    frames += PrintJob()->NewFrame();
    ps.CharStringAt({page.xLeft, page.yTop - 240}, "Page 2");
    ++pagesCalls;
  }
  void PrintDone() override {
    doneThread = QThread::currentThread();
    ++doneCalls;
  }
  void GetDocumentName(std::string& name) override { name = "Test Report"; }
  void TakePrintSnapshot() override { snapshotThread = QThread::currentThread(); }

  Rect pageRect;
  int spaceWidth = 0, spaceHeight = 0;
  int frames = 0;
  // Atomic because the print thread writes them while the main thread polls them in PumpUntil.
  std::atomic<int> pagesCalls{0};
  std::atomic<int> doneCalls{0};
  QThread* printThread = nullptr;
  QThread* doneThread = nullptr;
  QThread* snapshotThread = nullptr;
};

// Prints once, answering Printer Setup with Cancel once `look` has seen it; returns when the
// job has told its printable it is done.
void PrintCancellingSetup(const std::function<void(QWidget* setup)>& look) {
  // `look` runs inside the timer callback while the dialog is shown, before Cancel closes it.
  AnswerWhen([look] {
    QWidget* dialog = ShownPrinterSetup();
    if (!dialog) return false;
    look(dialog);
    SendMsg(dialog, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
    return true;
  });
  TestPrintable printable;
  auto job = std::make_unique<CPrintJob>(&printable, nullptr);
  // Cancel still ends in PrintDone, so waiting for doneCalls is how this returns only once the job
  // has finished.
  ASSERT_TRUE(test::PumpUntil([&] { return printable.doneCalls.load() > 0; }));
  job.reset();
}

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseFrameworkResources();
    // The user's documents folder, where a PDF file is offered, lies in this test's folder.
    const std::string config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    ASSERT_FALSE(config.empty());
    // XDG_CONFIG_HOME must be set for the test process; user-dirs.dirs there is what names the
    // documents folder, here the fixture's temporary one.
    std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "XDG_DOCUMENTS_DIR=\"%s\"\n", documents.Path().c_str());
    std::fclose(f);
  }
  // Waits for PrintDone, then deletes the job (which waits for its thread).
  void Finish(std::unique_ptr<CPrintJob>& job, const std::atomic<int>& doneCalls) {
    ASSERT_TRUE(test::PumpUntil([&] { return doneCalls.load() > 0; }));
    job.reset();
  }

  test::TempDir documents;
};

TEST_F(PrintJobTest, WithoutAPrinterTheDocumentGoesToAPdfFileAndDoneIsReported) {
  TestPrintable printable;
  SetupSeen seen;
  std::string offered;
  AnswerPrinterSetup(DID_OK, &seen);
  AnswerPdfFileDialog(true, &offered);
  auto job = std::make_unique<CPrintJob>(&printable, nullptr);
  // Checked straight after construction: the printable already knows its job, so PrintPage may
  // call PrintJob() from the print thread.
  EXPECT_EQ(printable.PrintJob(), job.get());  // set before the thread could print
  Finish(job, printable.doneCalls);

  // The list holds the machine's queues and the PDF file last; the default queue is chosen,
  // or the PDF file when there is none.
  ASSERT_FALSE(seen.entries.empty());
  EXPECT_EQ(seen.entries.back(), "PDF file");
  const std::vector<PrintQueue> queues = QueryPrintQueues();
  const int defaultQueue = DefaultPrintQueue(queues);
  // With 3 queues and no default, the expected choice is index 3, the PDF entry after them.
  EXPECT_EQ(seen.preselected, defaultQueue >= 0 ? defaultQueue : static_cast<int>(queues.size()));

  const std::string pdf = documents.File("Test Report.pdf");
  EXPECT_EQ(offered, pdf);  // named after the document, in the documents folder
  EXPECT_EQ(printable.doneCalls, 1);
  EXPECT_EQ(printable.pagesCalls, 1);
  EXPECT_EQ(printable.frames, 1);
  // The snapshot is taken on the GUI thread, while printing and PrintDone run together on a
  // separate thread.
  EXPECT_EQ(printable.snapshotThread, QApplication::instance()->thread());
  EXPECT_NE(printable.printThread, QApplication::instance()->thread());
  EXPECT_EQ(printable.doneThread, printable.printThread);
  const std::vector<std::string> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("Page 1"), std::string::npos);
  EXPECT_NE(pages[1].find("Page 2"), std::string::npos);
}

TEST_F(PrintJobTest, ThePageIsTheFormLessOneInchMarginsInTwips) {
  TestPrintable printable;
  AnswerPrinterSetup(DID_OK);
  AnswerPdfFileDialog(true);
  auto job = std::make_unique<CPrintJob>(&printable, nullptr);
  Finish(job, printable.doneCalls);
  auto printer = OpenPdfPrinter(documents.File("form.pdf"));
  ASSERT_NE(printer, nullptr);
  const PageForm form = QueryCurrentForm(*printer);
  // 1440 twips per inch and 25.4 mm per inch, truncated: 210 mm gives 11905.5, so 11905.
  auto twips = [](double mm) { return static_cast<int>(std::trunc(mm / 25.4 * 1440)); };
  // The rectangle is in the printable area's coordinates, so each one-inch margin is offset by
  // that side's clip. The width is twips(width) - 1440 - left - (1440 - left) = twips(width) -
  // 2880.
  const Rect expected{1440 - twips(form.leftClipMm), 1440 - twips(form.bottomClipMm),
                      twips(form.widthMm) - 1440 - twips(form.leftClipMm),
                      twips(form.lengthMm) - 1440 - twips(form.bottomClipMm)};
  EXPECT_EQ(printable.pageRect, expected);
  // One inch in from every edge of the sheet, whatever the paper.
  EXPECT_EQ(printable.pageRect.Width(), twips(form.widthMm) - 2880);
  // More than eight inches of height is left after the two vertical margins.
  EXPECT_GT(printable.pageRect.Height(), 8 * 1440);
}

TEST_F(PrintJobTest, ACallerRectangleIsThePageInArbitraryUnits) {
  TestPrintable printable;
  AnswerPrinterSetup(DID_OK);
  AnswerPdfFileDialog(true);
  const Rect rect{0, 0, 1000, 500};
  auto job = std::make_unique<CPrintJob>(&printable, &rect);
  Finish(job, printable.doneCalls);
  EXPECT_EQ(printable.pageRect, rect);
  // The 1000 x 500 units fill the page's printable area in one direction.
  EXPECT_GE(printable.spaceWidth, 1000);
  EXPECT_GE(printable.spaceHeight, 500);
  // The units keep their proportions: one side fills exactly and the other gets room to spare.
  EXPECT_TRUE(printable.spaceWidth == 1000 || printable.spaceHeight == 500);
}

TEST_F(PrintJobTest, CancelInPrinterSetupCancelsThePrintAndStillReportsDone) {
  TestPrintable printable;
  AnswerPrinterSetup(DID_CANCEL);
  auto job = std::make_unique<CPrintJob>(&printable, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return printable.doneCalls.load() > 0; }));
  EXPECT_EQ(job->GetOutcome(), CPrintJob::Outcome::Cancelled);
  job.reset();
  EXPECT_EQ(printable.doneCalls, 1);
  EXPECT_EQ(printable.pagesCalls, 0);
  // A cancel in Printer Setup comes before any snapshot, so TakePrintSnapshot is never called.
  EXPECT_EQ(printable.snapshotThread, nullptr);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(documents.File("Test Report.pdf"))));
}

// The job has no window: the dialog opens centred on the window whose Print started it.
TEST_F(PrintJobTest, PrinterSetupOpensCentredOnTheWindowThatPrints) {
  // A window class with only default handling, so the active window is plain and its frame is
  // known.
  RegisterWindowClass("WC_PRINTING", [](QWidget* w, Msg msg, MParam mp1, MParam mp2) { return DefWindowProc(w, msg, mp1, mp2); });
  QWidget* printing = CreateWindow(nullptr, nullptr, "WC_PRINTING", 1, "", {20, 30, 400, 300});
  ASSERT_NE(printing, nullptr);
  printing->show();
  printing->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(printing));
  // Starts non-empty, so if `look` never runs the comparison fails with "not shown";
  // CentreMismatch gives "" when the centres agree.
  std::string mismatch = "not shown";
  PrintCancellingSetup([&mismatch, printing](QWidget* setup) { mismatch = test::CentreMismatch(setup, printing); });
  EXPECT_EQ(mismatch, "");
  DestroyWindow(printing);
}

// In a translated client the dialog speaks the client's language: its title, its heading and
// its buttons come from the client's language file, as the PDF file's entry does.
TEST_F(PrintJobTest, PrinterSetupSpeaksTheClientsLanguage) {
  QFile shipped(QStringLiteral(":/gw/frameworktest/client.lng"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  test::TempDir languages;
  // The shipped language file is copied into a fresh folder that SetTranslationFolder then points
  // at.
  languages.Write("client.lng", shipped.readAll().toStdString());
  // The current folder is kept so the end of the test can restore it for later tests.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(languages.Path());
  struct Case {
    const char* language;
    std::vector<std::string> texts;  // title, heading, Ok, Job Properties, Cancel, the PDF entry
  };
  const Case cases[] = {
      {"EN", {"Printer Setup", "Defined Printer Queues", "Ok", "Job Properties", "Cancel", "PDF file"}},
      {"FR",
       {"Configuration de l'imprimante", "Files d'impression définies", "OK", "Propriétés du travail", "Annuler",
        "Fichier PDF"}},
      {"GE",
       {"Druckereinrichtung", "Definierte Druckerwarteschlangen", "OK", "Auftragseigenschaften", "Abbrechen",
        "PDF-Datei"}},
      {"SP",
       {"Configuración de la impresora", "Colas de impresión definidas", "Aceptar", "Propiedades del trabajo",
        "Cancelar", "Archivo PDF"}},
  };
  for (const Case& c : cases) {
    SetCurrentLanguage(c.language);
    std::vector<std::string> seen;
    PrintCancellingSetup([&seen](QWidget* setup) {
      seen.push_back(QueryWindowText(setup));
      // Every child's text except the list box, in child order, gives the heading and the three
      // buttons; the title comes before them and the PDF entry after.
      for (QWidget* control : QueryChildWindows(setup)) {
        if (QueryClassName(control) != "listbox") seen.push_back(QueryWindowText(control));
      }
      QWidget* list = WindowFromId(setup, kQueueList);
      seen.push_back(ListItemText(list, ListItemCount(list) - 1));
    });
    EXPECT_EQ(seen, c.texts) << c.language;
  }
  // English and the old folder are restored, since the language and folder settings outlast this
  // test.
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(PrintJobTest, CancelInTheFileDialogCancelsThePrint) {
  TestPrintable printable;
  AnswerPrinterSetup(DID_OK);
  AnswerPdfFileDialog(false);
  auto job = std::make_unique<CPrintJob>(&printable, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return printable.doneCalls.load() > 0; }));
  EXPECT_EQ(job->GetOutcome(), CPrintJob::Outcome::Cancelled);
  job.reset();
  EXPECT_EQ(printable.pagesCalls, 0);
  EXPECT_EQ(printable.doneCalls, 1);
}

TEST_F(PrintJobTest, AnUnwritablePdfFileIsRefusedAndDoneIsStillReported) {
  TestPrintable printable;
  AnswerPrinterSetup(DID_OK);
  AnswerWhen([this] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return false;
    // The folder does not exist, so the dialog accepts a path that cannot be written.
    dialog->selectFile(QString::fromStdString(documents.File("no-such-folder/x.pdf")));
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
  });
  auto job = std::make_unique<CPrintJob>(&printable, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return printable.doneCalls.load() > 0; }));
  // A file that cannot be opened gives Refused, not Cancelled, yet PrintDone still follows and no
  // page is printed.
  EXPECT_EQ(job->GetOutcome(), CPrintJob::Outcome::Refused);
  job.reset();
  EXPECT_EQ(printable.pagesCalls, 0);
  EXPECT_EQ(printable.doneCalls, 1);
}

// A container dialog to print from.
class ContainerPrintTest : public PrintJobTest {
 protected:
  void SetUp() override {
    PrintJobTest::SetUp();
    // Dialog 920 holds the container control 921; Attach must answer 1 or the test stops here.
    dialog.Create(920, nullptr, nullptr);
    ASSERT_NE(dialog.Handle(), nullptr);
    ASSERT_EQ(container.Attach(WindowFromId(dialog.Handle(), 921), {}), 1);
  }
  // Prints the container to a PDF file and returns its pages.
  std::vector<std::string> Print() {
    AnswerPrinterSetup(DID_OK);
    AnswerPdfFileDialog(true);
    auto job = std::make_unique<CPrintJob>(&container, nullptr);
    // Runs straight after the job starts, while the print thread may already be at work.
    afterStart();
    // Polls the outcome instead of doneCalls because the container is its own printable; after a
    // timeout no pages are read.
    if (!test::PumpUntil([&] { return job->GetOutcome() != CPrintJob::Outcome::Running; })) return {};
    job.reset();
    // The accepted file is the one the dialog offered in the documents folder, named after the
    // container's document.
    return PdfPages(documents.File("Gridwarden.pdf"));
  }

  CDialog dialog;
  CContainer container;
  std::function<void()> afterStart = [] {};
};

// A text about `share` of a printed page's width in 8-point type.
std::string WideText(const std::string& tag, double share) {
  // 6.5 inches is 468 points, or 58.5 ems of 8 points; at two characters per em, a share of 0.6
  // gives 70 characters.
  const int characters = static_cast<int>(share * 6.5 * 72 / 8 * 2);  // about two per em
  std::string text = tag;
  while (static_cast<int>(text.size()) < characters) text += " wide";
  return text;
}

TEST_F(ContainerPrintTest, ThreeColumnsTooWideToShareAPagePrintThreePages) {
  // Each column takes about 0.6 of the width, so no two share a page and each gets one.
  container.SetColumns(3);
  container.SetRecordCount(4);
  for (int c = 1; c <= 3; ++c) {
    container.SetColumnTitle(c, "Column" + std::to_string(c));
    for (int r = 1; r <= 4; ++r) container.SetCellText(c, r, WideText("C" + std::to_string(c) + "R" + std::to_string(r), 0.6));
  }
  container.SetPrintTitles("Event Log", "01/01/1999 - 01/31/1999");
  const std::vector<std::string> pages = Print();
  ASSERT_EQ(pages.size(), 3u);
  for (int c = 1; c <= 3; ++c) {
    const std::string& page = pages[static_cast<size_t>(c - 1)];
    EXPECT_NE(page.find("Event Log"), std::string::npos) << c;
    EXPECT_NE(page.find("01/01/1999 - 01/31/1999"), std::string::npos) << c;
    // Each page repeats the print titles but carries only its own column's heading.
    EXPECT_EQ(Occurrences(page, "Column"), 1u) << c;
    EXPECT_NE(page.find("Column" + std::to_string(c)), std::string::npos) << c;
    for (int r = 1; r <= 4; ++r) {
      EXPECT_EQ(Occurrences(page, "C" + std::to_string(c) + "R" + std::to_string(r)), 1u) << c << " " << r;
    }
  }
}

TEST_F(ContainerPrintTest, RowsRunOnOverFollowingPagesOnceEachInOrder) {
  const int rows = 150;
  container.SetColumns(2);
  container.SetColumnTitle(1, "Time");
  container.SetColumnTitle(2, "Event");
  container.SetRecordCount(rows);
  for (int r = 1; r <= rows; ++r) {
    container.SetCellText(1, r, "T" + std::to_string(1000 + r));
    container.SetCellText(2, r, "E" + std::to_string(1000 + r));
  }
  // An empty first title: only the second is printed, once on each page.
  container.SetPrintTitles("", "Second title only");
  const std::vector<std::string> pages = Print();
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const std::string& page : pages) {
    // The second title and both headings repeat on every page; the cell tags ("T1001", "E1001")
    // cannot be mistaken for "Time" or "Event".
    EXPECT_EQ(Occurrences(page, "Second title only"), 1u);
    EXPECT_EQ(Occurrences(page, "Time"), 1u);
    EXPECT_EQ(Occurrences(page, "Event"), 1u);
    all += page;
  }
  size_t last = 0;
  for (int r = 1; r <= rows; ++r) {
    const std::string time = "T" + std::to_string(1000 + r);
    ASSERT_EQ(Occurrences(all, time), 1u) << time;
    EXPECT_EQ(Occurrences(all, "E" + std::to_string(1000 + r)), 1u);
    const size_t at = all.find(time);
    // The positions of the rows in the joined pages rise strictly, so no row is printed out of
    // order across a page break.
    EXPECT_GT(at, last) << time;  // in order across the pages
    last = at;
  }
}

TEST_F(ContainerPrintTest, WideColumnsAndManyRowsPrintColumnPagesForEachBandOfRows) {
  const int rows = 120;
  container.SetColumns(2);
  container.SetRecordCount(rows);
  for (int r = 1; r <= rows; ++r) {
    container.SetCellText(1, r, WideText("A" + std::to_string(1000 + r), 0.6));
    container.SetCellText(2, r, WideText("B" + std::to_string(1000 + r), 0.6));
  }
  const std::vector<std::string> pages = Print();
  ASSERT_GE(pages.size(), 4u);
  // Two wide columns cannot share a page, so each band of rows gives one page per column.
  ASSERT_EQ(pages.size() % 2, 0u);
  int firstRow = 1;
  for (size_t p = 0; p < pages.size(); p += 2) {
    // A page of column 1 and then a page of column 2, both for the same rows.
    EXPECT_EQ(Occurrences(pages[p], "B1"), 0u) << p;
    EXPECT_EQ(Occurrences(pages[p + 1], "A1"), 0u) << p;
    const std::string first = std::to_string(1000 + firstRow);
    EXPECT_NE(pages[p].find("A" + first), std::string::npos) << p;
    EXPECT_NE(pages[p + 1].find("B" + first), std::string::npos) << p;
    // Every row's tag on column 1 starts with "A1" and the padding never does, so the count is the
    // number of rows in this band.
    firstRow += static_cast<int>(Occurrences(pages[p], "A1"));
  }
  EXPECT_EQ(firstRow, rows + 1);  // every row once
}

TEST_F(ContainerPrintTest, AColumnWiderThanThePagePrintsOnceCutOff) {
  container.SetColumns(2);
  container.SetRecordCount(2);
  // Three page widths (351 characters) still print on one page, cut at the edge, instead of
  // running over more pages.
  container.SetCellText(1, 1, WideText("Overlong", 3.0));
  container.SetCellText(1, 2, "short");
  container.SetCellText(2, 1, "next column");
  const std::vector<std::string> pages = Print();
  // Column 2 has only row 1 filled; its page follows the cut-off column.
  ASSERT_EQ(pages.size(), 2u);  // the wide column, then the one after it; never a run of blank pages
  EXPECT_NE(pages[0].find("Overlong"), std::string::npos);
  EXPECT_NE(pages[0].find("short"), std::string::npos);
  EXPECT_NE(pages[1].find("next column"), std::string::npos);
}

TEST_F(ContainerPrintTest, HiddenAndBitmapColumnsAreNotPrinted) {
  container.SetColumns(4);
  container.SetRecordCount(1);
  container.SetColumnTitle(1, "Shown");
  container.SetColumnTitle(2, "Hidden");
  container.SetColumnTitle(3, "Lamp");
  container.SetColumnTitle(4, "Pictured");
  container.SetCellText(1, 1, "visible text");
  container.SetCellText(2, 1, "hidden text");
  container.SetCellText(3, 1, CellValue(container.GetCategoryBitmap(1, 0)));
  container.SetCellText(4, 1, "under a picture title");
  // Column 2's data is hidden and column 3's data is drawn as bitmaps, so neither is printed as
  // text.
  container.SetColumnDataAttributes(2, CFA_INVISIBLE, 1);
  container.SetColumnDataAttributes(3, CFA_BITMAPORICON, 1);
  // With only its title drawn as a bitmap, column 4 is still left out whole, its data text
  // included.
  container.SetColumnTitleAttributes(4, CFA_BITMAPORICON, 1);
  const std::vector<std::string> pages = Print();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Shown"), std::string::npos);
  EXPECT_NE(pages[0].find("visible text"), std::string::npos);
  for (const char* absent : {"Hidden", "hidden text", "Lamp", "Pictured", "under a picture title"}) {
    EXPECT_EQ(pages[0].find(absent), std::string::npos) << absent;
  }
}

TEST_F(ContainerPrintTest, ThePrintShowsTheRowsAsTheyWereWhenItStarted) {
  container.SetColumns(1);
  container.SetRecordCount(3);
  for (int r = 1; r <= 3; ++r) container.SetCellText(1, r, "before " + std::to_string(r));
  // The rows are changed and removed after the job has started; the print must still show the rows
  // as they were when it began.
  afterStart = [this] {
    // The dialog goes on changing its rows while the print thread works.
    for (int r = 1; r <= 3; ++r) container.SetCellText(1, r, "CHANGED");
    container.RemoveRecords(1, 2);
  };
  const std::vector<std::string> pages = Print();
  ASSERT_EQ(pages.size(), 1u);
  for (int r = 1; r <= 3; ++r) EXPECT_NE(pages[0].find("before " + std::to_string(r)), std::string::npos);
  // Not one changed row reaches the page, so printing reads the rows as they stood at the start,
  // not the live container.
  EXPECT_EQ(pages[0].find("CHANGED"), std::string::npos);
}

TEST_F(ContainerPrintTest, AnEmptyContainerPrintsItsTitlesOnOnePage) {
  // No record count is set, so there are no rows; the print still produces one page with its title
  // and column heading.
  container.SetColumns(1);
  container.SetColumnTitle(1, "Nothing yet");
  container.SetPrintTitles("Alarms", "");
  const std::vector<std::string> pages = Print();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Alarms"), std::string::npos);
  EXPECT_NE(pages[0].find("Nothing yet"), std::string::npos);
}

}  // namespace
