// The window utilities every program links: message boxes by style code from a text or the
// program's string table, centring a window on the screen or its owner, cutting a system menu down, and
// taking a frame's controls away and back. The programs' copies differ in their caption and in
// a few details; a program picks its copy once at start-up with SelectUtilityCopy (the
// server's is the default). GUI thread only, like the windows they work on.
#pragma once

#include <cstdint>

class QWidget;

enum class UtilityCopy {
  Server,     // caption "Gridwarden Server"
  Client,     // CenterDialog only
  Setup,      // CenterDialog; SetTheSysMenu without a Close text
  Installer,  // caption "Gridwarden Installation"; the system menu keeps Move only;
              // HideControls moves the menu alone
  Viewer,     // caption "Velmora Gridwarden Readme"
};

void SelectUtilityCopy(UtilityCopy copy);
UtilityCopy SelectedUtilityCopy();

// The box's answer: 1 OK, 6 Yes, 7 No. Style codes: 48 error (OK, system modal), 64
// information (OK), 80 question (Yes, No), 96 warning (OK); every box is moveable, window id
// 999, captioned with the program's title. With a nonzero string id the text is that entry of
// the program's string table (at most 260 bytes); when it cannot be loaded there is a beep and
// the box shows the given text, or, without one, which message is missing. Any other style
// code shows nothing and answers 0xFFFF.
std::uint16_t DisplayMessages(std::uint32_t stringId, const char* text, int style);
// The installer's form: the box is owned by `owner` (its parent stays the desktop).
std::uint16_t DisplayMessages(QWidget* owner, std::uint32_t stringId, const char* text, int style);
// The question box (style 80) for a question whose No gives work up: Escape and closing the
// box choose nothing and answer 2 (Cancel); only the No button answers 7.
std::uint16_t DisplayWorkQuestion(std::uint32_t stringId, const char* text);

// Moves the window, keeping its size, to x = (W - cx) / 2, y = (H - cy) / 2 of a W x H screen.
bool CenterDialog(QWidget* window);
// Moves the window, keeping its size, to the centre of `owner`'s window (the top-level window
// that holds `owner`), as far as the screen lets it; CenterDialog when there is no visible owner.
bool CenterDialogOn(QWidget* window, const QWidget* owner);

// Cuts the system menu of a frame or dialog down to Move and Close (Move alone in the
// installer's copy), in their old order; with a new Close text, the Close item takes it.
void SetTheSysMenu(QWidget* frame, const char* newCloseText);
void SetTheSysMenu(QWidget* window);  // the setup program's form: no new Close text

// Takes the frame's title bar, system menu, menu and minimise/maximise buttons away (the
// installer's copy: the menu alone); the next call gives them back. Returns 1 when the frame
// was updated, 0 for a window that is no frame.
std::intptr_t HideControls(QWidget* frame);
