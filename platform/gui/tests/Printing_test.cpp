/*
 * Prints through a printer that writes a PDF file into a temporary folder, then reads the text
 * back with pdftotext, where page breaks come out as form feeds. PrintTwoPages draws two pages in
 * twips, 1440 to the inch, and runs both on the test thread and on a worker thread. Other tests
 * check arbitrary page units, the page form of the PDF printer, and how queues and their default
 * are found.
 */
#include "GuiTestSupport.h"

#include "TestSupport.h"
#include "platform/Process.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Printing.h"

#include <QFileInfo>
#include <QPrinter>

#include <thread>

#include <gtest/gtest.h>

namespace gw {
namespace {

// The text of a PDF file, page breaks as form feeds, through poppler's pdftotext.
std::string PdfText(const test::TempDir& dir, const std::string& pdf) {
  const std::string out = dir.File("out.txt");
  const pid_t pid = SpawnProgram("/usr/bin/pdftotext", {"-layout", pdf, out});
  // A failed start or a nonzero exit gives an empty text, in which no search below succeeds.
  if (pid <= 0 || WaitForProgram(pid) != 0) return {};
  return dir.Read("out.txt");
}

// gtest's ASSERT macros work only in a void function, so the result comes back through ended.
void PrintTwoPages(QPrinter& printer, bool& ended) {
  PrintDocument document(printer, "Gridwarden test");
  ASSERT_TRUE(document.IsOpen());
  PresentationSpace* ps = document.Space();
  const Rect page = document.PageRect();
  // A page of Letter or A4 less its margins: several inches each way, in twips.
  EXPECT_GT(page.Width(), 6 * 1440);
  EXPECT_GT(page.Height(), 8 * 1440);
  // 20 twips make a point, so 240 twips is the 12 points named.
  ps->SetCharBox(240, 240);  // 12 points
  ps->SetColor(CLR_BLACK);
  // y counts up, so page.yTop - 1440 is one inch below the top edge.
  ps->CharStringAt({1440, page.yTop - 1440}, "Gridwarden page one");
  ps->Move({1440, 1440});
  // The outline runs from one inch in on the left to one inch in on the right, and from one to two
  // inches up.
  ps->Box({page.xRight - 1440, 2880}, false);
  // NewFrame ends page one and starts page two on the same space.
  ASSERT_TRUE(document.NewFrame());
  ps->CharStringAt({1440, page.yTop - 1440}, "Gridwarden page two");
  ended = document.End();
}

TEST(Printing, APagePrintsToAPdfFileWithoutAPrinter) {
  test::UseTestResources();
  test::TempDir dir;
  const std::string pdf = dir.File("page.pdf");
  auto printer = OpenPdfPrinter(pdf);
  ASSERT_NE(printer, nullptr);
  bool ended = false;
  PrintTwoPages(*printer, ended);
  EXPECT_TRUE(ended);
  ASSERT_TRUE(QFileInfo(QString::fromStdString(pdf)).size() > 0);
  const std::string text = PdfText(dir, pdf);
  const size_t first = text.find("Gridwarden page one");
  // The first form feed has to fall between the two texts.
  const size_t feed = text.find('\f');
  const size_t second = text.find("Gridwarden page two");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, feed);  // on separate pages, in order
  EXPECT_LT(feed, second);
}

TEST(Printing, ADocumentCanBeDrawnOnAWorkerThread) {
  test::UseTestResources();
  test::TempDir dir;
  const std::string pdf = dir.File("thread.pdf");
  auto printer = OpenPdfPrinter(pdf);
  ASSERT_NE(printer, nullptr);
  bool ended = false;
  std::thread worker([&] { PrintTwoPages(*printer, ended); });
  // The worker writes ended, so it is read only after join.
  worker.join();
  EXPECT_TRUE(ended);
  EXPECT_NE(PdfText(dir, pdf).find("Gridwarden page two"), std::string::npos);
}

TEST(Printing, ArbitraryPageUnitsFitThePageAtOneScale) {
  test::UseTestResources();
  test::TempDir dir;
  auto printer = OpenPdfPrinter(dir.File("units.pdf"));
  ASSERT_NE(printer, nullptr);
  PrintDocument document(*printer, "units", PrintDocument::Units::Arbitrary, 1000, 500);
  ASSERT_TRUE(document.IsOpen());
  const Rect page = document.PageRect();
  // The 1000 x 500 area fits inside the page and touches it on one side.
  EXPECT_GE(page.Width(), 1000);
  EXPECT_GE(page.Height(), 500);
  // One scale for both axes keeps the shape, so one side fits exactly and the other has room to
  // spare.
  EXPECT_TRUE(std::abs(page.Width() - 1000) <= 1 || std::abs(page.Height() - 500) <= 1);
  // Scale is device pixels per page unit: a scale of 2.4 and a page width of 1000 give 2400
  // pixels, to within one scale step.
  EXPECT_NEAR(document.Space()->Scale() * page.Width(), printer->width(), document.Space()->Scale());
}

TEST(Printing, TheFormDescribesThePrintableArea) {
  test::UseTestResources();
  test::TempDir dir;
  auto printer = OpenPdfPrinter(dir.File("form.pdf"));
  ASSERT_NE(printer, nullptr);
  const PageForm form = QueryCurrentForm(*printer);
  // Letter at 215.9 by 279.4 mm and A4 at 210 by 297 mm both pass these bounds.
  EXPECT_GT(form.widthMm, 200);
  EXPECT_GT(form.lengthMm, 270);
  EXPECT_GE(form.leftClipMm, 0);
  EXPECT_GE(form.bottomClipMm, 0);
  EXPECT_LT(form.leftClipMm, form.rightClipMm);
  EXPECT_LT(form.bottomClipMm, form.topClipMm);
  EXPECT_LE(form.rightClipMm, form.widthMm);
  EXPECT_LE(form.topClipMm, form.lengthMm);
}

TEST(Printing, QueuesAndTheirDefault) {
  test::UseTestResources();
  std::vector<PrintQueue> queues = {{"a", "A", "", false}, {"b", "B", "", true}, {"c", "C", "", false}};
  // DefaultPrintQueue gives the index of the queue marked default, or -1 when none is.
  EXPECT_EQ(DefaultPrintQueue(queues), 1);
  queues[1].isDefault = false;
  EXPECT_EQ(DefaultPrintQueue(queues), -1);
  EXPECT_EQ(DefaultPrintQueue({}), -1);
  // Whatever this machine has, every queue has a name and at most one is the default.
  int defaults = 0;
  for (const PrintQueue& q : QueryPrintQueues()) {
    EXPECT_FALSE(q.name.empty());
    defaults += q.isDefault;
  }
  EXPECT_LE(defaults, 1);
  // A queue name unknown to the system and an empty file name both give no printer.
  EXPECT_EQ(OpenPrinter({"no-such-queue-here", "", "", false}), nullptr);
  EXPECT_EQ(OpenPdfPrinter(""), nullptr);
}

}  // namespace
}  // namespace gw
