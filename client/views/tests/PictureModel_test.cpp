// The picture page's choice of picture and the place of its picture control.
#include "client/views/PictureModel.h"

#include <gtest/gtest.h>

namespace {

using gw::PowerPicture;

// PictureToShow returns the picture to switch to: Utility for state 0 and Battery for state 1, but
// only when it differs from the one shown. Any other state, or the same picture, gives None,
// meaning leave it.
TEST(PictureModel, OnlyStates0And1ChangeThePictureAndOnlyWhenItDiffers) {
  struct Case {
    int state;
    PowerPicture shown;
    PowerPicture expected;
  };
  const Case cases[] = {
      {0, PowerPicture::None, PowerPicture::Utility},      {0, PowerPicture::Battery, PowerPicture::Utility},
      {0, PowerPicture::Utility, PowerPicture::None},      {1, PowerPicture::Utility, PowerPicture::Battery},
      {1, PowerPicture::None, PowerPicture::Battery},      {1, PowerPicture::Battery, PowerPicture::None},
      {7, PowerPicture::Utility, PowerPicture::None},      {-1, PowerPicture::Battery, PowerPicture::None},
      {2, PowerPicture::None, PowerPicture::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gw::PictureToShow(c.state, c.shown), c.expected) << c.state << " " << static_cast<int>(c.shown);
  }
}

TEST(PictureModel, ALargerControlShrinksToTheBitmapAndIsCentred) {
  struct Case {
    int pageW, pageH, controlW, controlH, bitmapW, bitmapH;
    gw::Rect expected;
  };
  const Case cases[] = {
      {800, 400, 800, 400, 580, 290, {110, 55, 690, 345}},  // shrunk both ways
      {801, 401, 801, 401, 580, 290, {110, 55, 690, 345}},  // integer halves
      {500, 250, 500, 250, 580, 290, {0, 0, 500, 250}},     // never enlarged
      {800, 250, 800, 250, 580, 290, {110, 0, 690, 250}},   // only the width shrinks
  };
  // The bitmap never enlarges the control: a side smaller than the bitmap keeps its size and
  // starts at 0.
  for (const Case& c : cases) {
    EXPECT_EQ(gw::PictureControlRect(c.pageW, c.pageH, c.controlW, c.controlH, c.bitmapW, c.bitmapH), c.expected)
        << c.pageW << "x" << c.pageH;
  }
}

}  // namespace
