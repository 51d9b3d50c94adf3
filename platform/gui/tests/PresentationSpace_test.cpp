/*
 * Checks a drawing surface that works in window coordinates, with y counting up from the bottom
 * edge, by reading the pixels it leaves in a QImage or a grabbed control. The fixture image is 20
 * by 10 and starts white. At turns a window y into Qt's row counted from the top, while IsColour
 * takes Qt's row directly. The tests pin down which pixels each call covers: both ends of lines
 * and boxes, neither the right nor the top edge of a filled rectangle, the lower-left corner of
 * borders and bitmaps, and where text lands and ends. A space built from a font alone only
 * measures.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"

#include <QImage>

#include <cstdlib>

#include <gtest/gtest.h>

namespace gw {
namespace {

// A small custom control that draws one filled box through the presentation space.
MResult BoxControlProc(QWidget* w, Msg msg, MParam mp1, MParam mp2) {
  // Only painting is handled here, and every other message goes to DefWindowProc.
  if (msg == WM_PAINT) {
    Rect update;
    // BeginPaint can give no space, in which case drawing is skipped but EndPaint is still
    // reached.
    PresentationSpace* ps = BeginPaint(w, &update);
    if (ps) {
      ps->FillRect(QueryWindowRect(w), CLR_WHITE);
      ps->SetColor(CLR_RED);
      // Box runs from the current position set by Move to the given corner, and the test below
      // expects both corners inside the filled area.
      ps->Move({2, 3});
      ps->Box({5, 6}, true);
    }
    EndPaint(ps);
    return 0;
  }
  return DefWindowProc(w, msg, mp1, mp2);
}

// Compares rgb() alone, so the alpha channel does not count.
bool IsColour(const QImage& image, int qtX, int qtY, QColor colour) {
  return image.pixelColor(qtX, qtY).rgb() == colour.rgb();
}

// Pixel (x, y) in window coordinates of an image of height h.
QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

class PresentationSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseTestResources();
    image = QImage(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  QImage image;
};

TEST_F(PresentationSpaceTest, ACustomControlPutsItsBoxAtTheExpectedPixels) {
  RegisterWindowClass("TestBox", BoxControlProc);
  QWidget* control = CreateWindow(nullptr, nullptr, "TestBox", 1, "", {0, 0, 20, 10});
  ASSERT_NE(control, nullptr);
  control->show();
  const QImage shot = control->grab().toImage();
  // The grab must be exactly 20 by 10 for the row flip below to hit the intended pixels.
  ASSERT_EQ(shot.size(), QSize(20, 10));
  const QColor red(255, 0, 0);
  // Window rows 3..6 are Qt rows 10-1-6 = 3 .. 10-1-3 = 6; columns 2..5, corners included.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Window columns 2..5 and rows 3..6 are inside. For example, window (2,3) is Qt row 10-1-3 =
      // 6.
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 6;
      EXPECT_EQ(IsColour(shot, x, 10 - 1 - y, red), inside) << "pixel " << x << "," << y;
    }
  }
  DestroyWindow(control);
}

TEST_F(PresentationSpaceTest, LinesIncludeBothEndsInEveryDirection) {
  PresentationSpace ps(&image);
  ps.SetColor(CLR_BLACK);
  ps.Move({1, 1});
  ps.Line({6, 1});   // horizontal
  // Line starts from the current position, which the previous Line left at (6,1).
  ps.Line({6, 8});   // vertical, from where the last ended
  ps.Move({10, 0});
  ps.Line({14, 4});  // diagonal
  EXPECT_EQ(ps.CurrentPosition(), (Point{14, 4}));
  const QColor black(0, 0, 0), white(255, 255, 255);
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(At(image, x, 1), black) << x;
  // The pixels just past each end stay white, so the ends are included and nothing beyond them.
  EXPECT_EQ(At(image, 0, 1), white);
  EXPECT_EQ(At(image, 7, 1), white);
  for (int y = 1; y <= 8; ++y) EXPECT_EQ(At(image, 6, y), black) << y;
  EXPECT_EQ(At(image, 6, 9), white);
  // A 45-degree line steps one pixel each way: (10,0), (11,1) and on up to (14,4).
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(At(image, 10 + i, i), black) << i;
  EXPECT_EQ(At(image, 15, 5), white);
}

// Smoothed, a slanted line touches only pixels within one pixel of the stepped line's, ends
// included; straight lines stay exact cells.
TEST_F(PresentationSpaceTest, SmoothLinesStayWithinAPixelOfTheSteppedOnes) {
  struct Case {
    Point from, to;
  };
  // The cases run in different directions, including a steep downward line and one drawn right to
  // left.
  const Case cases[] = {{{10, 0}, {14, 4}}, {{2, 1}, {17, 6}}, {{3, 8}, {5, 1}}, {{18, 9}, {1, 2}}};
  const QColor white(255, 255, 255), black(0, 0, 0);
  for (const Case& c : cases) {
    QImage stepped(20, 10, QImage::Format_RGB32), smooth(20, 10, QImage::Format_RGB32);
    stepped.fill(Qt::white);
    smooth.fill(Qt::white);
    {
      // Both spaces end with this scope, before any pixel is read.
      PresentationSpace a(&stepped), b(&smooth);
      a.SetColor(CLR_BLACK);
      b.SetColor(CLR_BLACK);
      b.SetSmoothLines(true);
      a.Move(c.from);
      a.Line(c.to);
      b.Move(c.from);
      b.Line(c.to);
      EXPECT_TRUE(b.SmoothLines());
    }
    int touched = 0, grey = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        if (At(smooth, x, y) == white) continue;
        ++touched;
        // A pixel neither white nor black is a blended one, and at least one is needed to show
        // that smoothing took place.
        grey += At(smooth, x, y) != black;
        // Every inked smooth pixel needs a black stepped pixel at itself or among its eight
        // neighbours, and neighbours off the image are skipped.
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            near = near || (nx >= 0 && nx < 20 && ny >= 0 && ny < 10 && At(stepped, nx, ny) == black);
          }
        }
        EXPECT_TRUE(near) << x << "," << y;
      }
    }
    EXPECT_GT(grey, 0) << "smoothed";
    // Both ends show.
    EXPECT_LT(At(smooth, c.from.x, c.from.y).lightness(), 200);
    EXPECT_LT(At(smooth, c.to.x, c.to.y).lightness(), 200);
    // A line covers at least one pixel per column, so (2,1) to (17,6) needs at least 16.
    EXPECT_GE(touched, std::abs(c.to.x - c.from.x) + 1);
  }
  // A straight line stays exact.
  QImage straight(20, 10, QImage::Format_RGB32);
  straight.fill(Qt::white);
  {
    PresentationSpace ps(&straight);
    ps.SetSmoothLines(true);
    ps.SetColor(CLR_BLACK);
    ps.Move({2, 3});
    ps.Line({12, 3});
  }
  for (int x = 2; x <= 12; ++x) EXPECT_EQ(At(straight, x, 3), black) << x;
  EXPECT_EQ(At(straight, 1, 3), white);
  EXPECT_EQ(At(straight, 13, 3), white);
  // The row below a smoothed horizontal line stays white, so no blending spreads onto it.
  EXPECT_EQ(At(straight, 5, 2), white);
}

TEST_F(PresentationSpaceTest, OutlineBoxesAndFilledRectanglesKeepTheirEdges) {
  PresentationSpace ps(&image);
  ps.SetColor(CLR_BLUE);
  ps.Move({1, 1});
  ps.Box({8, 6}, false);  // outline, corners included
  // Rect is given as left, bottom, right, top, so green covers columns 10..13 and rows 2..4.
  ps.FillRect({10, 2, 14, 5}, CLR_GREEN);  // right and top edges outside
  const QColor blue(0, 0, 255), green(0, 255, 0), white(255, 255, 255);
  EXPECT_EQ(At(image, 1, 1), blue);
  EXPECT_EQ(At(image, 8, 6), blue);
  EXPECT_EQ(At(image, 8, 1), blue);
  EXPECT_EQ(At(image, 4, 6), blue);
  EXPECT_EQ(At(image, 4, 3), white);  // inside stays
  EXPECT_EQ(At(image, 10, 2), green);
  EXPECT_EQ(At(image, 13, 4), green);
  EXPECT_EQ(At(image, 14, 4), white);
  EXPECT_EQ(At(image, 13, 5), white);

  // A thicker outline grows inward.
  QImage other(20, 10, QImage::Format_RGB32);
  other.fill(Qt::white);
  PresentationSpace thick(&other);
  thick.SetColor(CLR_BLACK);
  // With width 2 the extra line falls inside the box, so (2,2) turns black while (3,3) stays
  // white.
  thick.SetLineWidth(2);
  thick.Move({1, 1});
  thick.Box({8, 8}, false);
  EXPECT_EQ(At(other, 2, 2), QColor(0, 0, 0));
  EXPECT_EQ(At(other, 1, 8), QColor(0, 0, 0));
  EXPECT_EQ(At(other, 3, 3), white);
}

TEST_F(PresentationSpaceTest, BordersAndBitmapsUseTheLowerLeftCorner) {
  PresentationSpace ps(&image);
  // The checks expect a dark band two pixels wide on the left and one pixel high at the bottom.
  // The inside, white before, comes out pale grey.
  ps.DrawBorder({0, 0, 20, 10}, 2, 1, ColourFromIndex(CLR_DARKGRAY), ColourFromIndex(CLR_PALEGRAY), true);
  EXPECT_EQ(At(image, 0, 5), ColourFromIndex(CLR_DARKGRAY));
  EXPECT_EQ(At(image, 1, 5), ColourFromIndex(CLR_DARKGRAY));
  EXPECT_EQ(At(image, 2, 5), ColourFromIndex(CLR_PALEGRAY));
  EXPECT_EQ(At(image, 5, 0), ColourFromIndex(CLR_DARKGRAY));
  EXPECT_EQ(At(image, 5, 1), ColourFromIndex(CLR_PALEGRAY));

  QImage lamp = ProgramResources().BitmapImage(150);
  ASSERT_EQ(lamp.size(), QSize(10, 10));
  QImage canvas(30, 30, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  PresentationSpace bps(&canvas);
  // The bitmap's lower-left pixel goes to (3,4), so its 10 by 10 pixels cover columns 3..12 and
  // rows 4..13.
  ASSERT_TRUE(bps.DrawBitmap(lamp, {3, 4}));
  EXPECT_EQ(At(canvas, 3, 4), QColor(255, 0, 0));
  EXPECT_EQ(At(canvas, 12, 13), QColor(255, 0, 0));
  EXPECT_EQ(At(canvas, 2, 4), QColor(255, 255, 255));
  EXPECT_EQ(At(canvas, 3, 14), QColor(255, 255, 255));
  EXPECT_EQ(At(canvas, 13, 4), QColor(255, 255, 255));
}

// The rows of window coordinates that hold any dark pixel.
std::pair<int, int> InkRows(const QImage& image) {
  // Both stay -1 when no pixel is darker than lightness 128.
  int low = -1, high = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (At(image, x, y).lightness() < 128) {
        if (low < 0) low = y;
        high = y;
        // One dark pixel is enough to mark a row, so the rest of that row is skipped.
        break;
      }
    }
  }
  return {low, high};
}

TEST_F(PresentationSpaceTest, TextAlignsOnItsReferencePointAndReportsWhereItEnds) {
  QImage canvas(200, 60, QImage::Format_RGB32);
  struct Case {
    int horizontal;
    int vertical;
  };
  for (const Case c : {Case{TA_LEFT, TA_BASE}, Case{TA_CENTER, TA_TOP}, Case{TA_RIGHT, TA_BOTTOM}, Case{TA_LEFT, TA_HALF}}) {
    canvas.fill(Qt::white);
    PresentationSpace ps(&canvas);
    ASSERT_TRUE(ps.SetFont("10.Helvetica"));
    ps.SetColor(CLR_BLACK);
    ps.SetTextAlignment(c.horizontal, c.vertical);
    const int width = ps.TextWidth("Heaven");
    // The returned point is where the text ends. It keeps the reference y and becomes the current
    // position.
    const Point end = ps.CharStringAt({100, 30}, "Heaven");
    EXPECT_EQ(end.y, 30);
    EXPECT_EQ(ps.CurrentPosition(), end);
    const auto [low, high] = InkRows(canvas);
    ASSERT_GE(low, 0);
    switch (c.horizontal) {
      case TA_LEFT: EXPECT_EQ(end.x, 100 + width); break;
      // Centred text ends half its width right of the point, allowing 1 for rounding, so a width
      // of 41 gives 120.
      case TA_CENTER: EXPECT_NEAR(end.x, 100 + width / 2, 1); break;
      case TA_RIGHT: EXPECT_EQ(end.x, 100); break;
    }
    // Window rows count upward, so text hanging below the point has all its rows at or under 30.
    switch (c.vertical) {
      case TA_BASE: EXPECT_GE(low, 30); break;                     // "Heaven" has no descender
      case TA_TOP: EXPECT_LE(high, 30); break;                     // everything below the point
      case TA_BOTTOM: EXPECT_GE(low, 30); break;                   // everything above it
      case TA_HALF: EXPECT_TRUE(low < 30 && high > 30); break;     // across it
    }
  }
  // A fresh space on the same canvas, measured in its default font.
  const FontMetrics m = PresentationSpace(&canvas).QueryFontMetrics();
  EXPECT_GT(m.maxBaselineExt, 0);
  EXPECT_GT(m.averageCharWidth, 0);
  // The ascender and descender together make the full line height.
  EXPECT_EQ(m.maxBaselineExt, m.maxAscender + m.maxDescender);
}

TEST_F(PresentationSpaceTest, WordBrokenTextReportsTheBytesOfTheLineItDrew) {
  QImage canvas(300, 40, QImage::Format_RGB32);
  PresentationSpace ps(&canvas);
  ASSERT_TRUE(ps.SetFont("10.Helvetica"));
  const std::string text = "one two three";
  // A rectangle upToTwo + 2 wide leaves room for "one two" but not for "three".
  const int upToTwo = ps.TextWidth("one two");
  const int all = ps.TextWidth(text);
  // Room for "one two" but not for "three": the line takes "one two " (blank included).
  EXPECT_EQ(ps.DrawText({0, 0, upToTwo + 2, 20}, text, DT_WORDBREAK), 8);
  // With room for every word, the count is the full 13 bytes.
  EXPECT_EQ(ps.DrawText({0, 0, all + 2, 20}, text, DT_WORDBREAK), static_cast<int>(text.size()));
  // A first word too wide draws nothing and says so, so a caller's loop ends.
  EXPECT_EQ(ps.DrawText({0, 0, 3, 20}, text, DT_WORDBREAK), 0);
  // A line break ends the line.
  EXPECT_EQ(ps.DrawText({0, 0, 300, 20}, "ab\ncd", DT_WORDBREAK), 3);
  // Without word breaks the whole text counts.
  EXPECT_EQ(ps.DrawText({0, 0, 3, 20}, text, DT_LEFT), static_cast<int>(text.size()));
}

TEST_F(PresentationSpaceTest, AMeasuringSpaceDrawsNothing) {
  // Built from a font with no image, so it can measure but cannot draw.
  PresentationSpace ps(QFont("Helvetica", 10));
  EXPECT_FALSE(ps.CanDraw());
  EXPECT_GT(ps.TextWidth("abc"), 0);
  // Drawing calls report false instead of drawing.
  EXPECT_FALSE(ps.Box({3, 3}, true));
  EXPECT_FALSE(ps.FillRect({0, 0, 2, 2}, CLR_RED));
  int w = 0, h = 0;
  // The char box that is set is what QueryCharBox gives back.
  ps.SetCharBox(12, 12);
  ps.QueryCharBox(w, h);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(w, 12);
}

}  // namespace
}  // namespace gw
