/*
 * Makes two pure decisions for the picture page: which bitmap to swap in for a power state, and a
 * centred rectangle for the picture control.
 */
#include "client/views/PictureModel.h"

#include <algorithm>

namespace gw {

PowerPicture PictureToShow(std::int32_t onBattery, PowerPicture shown) {
  if (onBattery == 0 && shown != PowerPicture::Utility) return PowerPicture::Utility;
  if (onBattery == 1 && shown != PowerPicture::Battery) return PowerPicture::Battery;
  return PowerPicture::None;
}

Rect PictureControlRect(int pageWidth, int pageHeight, int controlWidth, int controlHeight, int bitmapWidth,
                        int bitmapHeight) {
  const int width = std::min(controlWidth, bitmapWidth);
  const int height = std::min(controlHeight, bitmapHeight);
  const int left = (pageWidth - width) / 2;
  // Integer halves round down for positive room: a page 300 wide and a picture 101 wide give left
  // 99.
  const int bottom = (pageHeight - height) / 2;
  return {left, bottom, left + width, bottom + height};
}

}  // namespace gw
