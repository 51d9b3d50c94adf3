// What the picture page of a contact-closure UPS decides: which of its two pictures to show
// for the power source, and where the picture control stands in the page. Pure functions.
#pragma once

#include "platform/gui/Geometry.h"

#include <cstdint>

namespace gw {

inline constexpr int kPictureDialog = 179;
inline constexpr int kPictureControl = 537;
inline constexpr int kBatteryPictureBitmap = 181;
inline constexpr int kUtilityPictureBitmap = 182;

enum class PowerPicture { None, Utility, Battery };

// The picture to give the control, or None to leave it as it is: state 0 (utility power) wants
// the utility picture and state 1 (on battery) the battery picture, each only when the control
// does not show it already; any other state changes nothing.
PowerPicture PictureToShow(std::int32_t onBattery, PowerPicture shown);

// The picture control's rectangle in the page (window coordinates, origin bottom-left): the
// control's size cut down to the bitmap's where it is larger, never enlarged, centred in the
// page with integer halves.
Rect PictureControlRect(int pageWidth, int pageHeight, int controlWidth, int controlHeight, int bitmapWidth,
                        int bitmapHeight);

}  // namespace gw
