/*
 * Saves and restores the main frame's place, size and state as one binary profile value of 20
 * bytes: five 32-bit fields, least significant byte first, holding x, distance from the screen's
 * bottom, width, height and state. StoreWindowPosition records the normal geometry even while the
 * frame is minimised or maximised. RestoreWindowPosition first applies the place and size, then
 * re-applies the saved state.
 */
#include "WindowPosition.h"

#include "platform/Profile.h"
#include "platform/gui/Window.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kFields = 5;
constexpr std::int32_t kNormal = 0;
constexpr std::int32_t kMinimised = 1;
constexpr std::int32_t kMaximised = 2;

void Put(std::vector<std::uint8_t>& bytes, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Least significant byte first; -1 becomes ff ff ff ff.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

std::int32_t Get(const std::vector<std::uint8_t>& bytes, std::size_t field) {
  std::uint32_t bits = 0;
  // Reads the four bytes of field `field` back from the highest, rebuilding what Put wrote.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes[field * 4 + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(bits);
}

}  // namespace

bool StoreWindowPosition(QWidget* frame, const std::string& app, const std::string& key) {
  if (!gw::IsWindow(frame)) return false;
  // The normal geometry, so that a maximised window comes back maximised over its old place.
  const QRect normal = frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
  const std::int32_t state = frame->isMinimized() ? kMinimised : frame->isMaximized() ? kMaximised : kNormal;
  // The frame is placed by its outer edge (gw::SetWindowPos): the title bar and border above
  // and left of its inside count.
  const QPoint outer = normal.topLeft() - (frame->geometry().topLeft() - frame->pos());
  std::vector<std::uint8_t> bytes;
  Put(bytes, outer.x());
  // Screen 1080 high, outer top 100, height 600: stored as 380, the distance from the screen's
  // bottom to the window's lower edge, which the restore hands straight to gw::SetWindowPos.
  Put(bytes, gw::ScreenHeight() - outer.y() - normal.height());
  Put(bytes, normal.width());
  Put(bytes, normal.height());
  Put(bytes, state);
  return gw::ProfileWriteBinary(app, key, bytes);
}

bool RestoreWindowPosition(QWidget* frame, const std::string& app, const std::string& key) {
  if (!gw::IsWindow(frame)) return false;
  const auto bytes = gw::ProfileReadBinary(app, key);
  // A missing value or one of any other length leaves the frame untouched.
  if (!bytes || bytes->size() != kFields * 4) return false;
  const gw::WindowPos pos{Get(*bytes, 0), Get(*bytes, 1), Get(*bytes, 2), Get(*bytes, 3)};
  // A zero or negative width or height is refused before anything moves.
  if (pos.cx <= 0 || pos.cy <= 0) return false;
  gw::SetWindowPos(frame, pos, gw::SWP_MOVE | gw::SWP_SIZE);
  switch (Get(*bytes, 4)) {
    case kMinimised: gw::SetWindowPos(frame, {}, gw::SWP_MINIMIZE); break;
    case kMaximised: gw::SetWindowPos(frame, {}, gw::SWP_MAXIMIZE); break;
    // An unknown state shows the frame normally.
    default: gw::SetWindowPos(frame, {}, gw::SWP_SHOW); break;
  }
  return true;
}
