// The frame's size, position and state kept in the user profile (application "Gridwarden",
// key "WindowPos"), so the window opens where the operator last saved it. The value is binary:
// x and y of the frame's outer edge, width and height of its inside (window coordinates of the
// screen, 32-bit little-endian each) and a state (0 normal, 1 minimised, 2 maximised), as
// gw::SetWindowPos places a frame. GUI thread.
#pragma once

#include <string>

class QWidget;

inline constexpr const char* kWindowPositionApp = "Gridwarden";
inline constexpr const char* kWindowPositionKey = "WindowPos";

// Stores the frame's normal geometry and state. False when the profile cannot be written.
bool StoreWindowPosition(QWidget* frame, const std::string& app = kWindowPositionApp,
                         const std::string& key = kWindowPositionKey);

// Restores and shows the frame as stored. False (the frame left as it was, hidden) when no
// usable value is stored: none, the wrong length, or a size that is not positive.
bool RestoreWindowPosition(QWidget* frame, const std::string& app = kWindowPositionApp,
                           const std::string& key = kWindowPositionKey);
