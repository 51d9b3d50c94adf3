// What every dialog of the setup program shares: the program's help, push buttons with an icon
// and a text, reading and setting a control's text, the about box and the program's message
// boxes. GUI thread only.
#pragma once

#include "platform/gui/Message.h"

#include <string>
#include <string_view>

class QWidget;

// The program's help: one help window for every dialog, made on the first request; panel 100.
// It comes up centred on `window` (the screen without one); one already up stays where it is.
// When there is no help, "Help is not available" (captioned "Gridwarden", both translated with
// the client's language file); the next request tries again.
void DisplayHelp(QWidget* window);

// Gives push button `buttonId` of `dialog` the icon `iconId` of the program's resources and
// `text`.
void SetButtonIconText(QWidget* dialog, int buttonId, int iconId, std::string_view text);

// A control's whole text, and setting it.
void GetDlgItemString(QWidget* dialog, int controlId, std::string& text);
void SetDlgItemString(QWidget* dialog, int controlId, const std::string& text);

// The about box (dialog 142): centred, its system menu cut to Move and Close; OK ends it.
gw::MResult SetupAboutDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

// A message of the setup program, owned by `owner` (it blocks that dialog only): the text, the
// caption "Gridwarden Server Setup" (translated with the client's language file), an OK
// button, the warning icon; moveable.
void ShowSetupMessage(QWidget* owner, const std::string& text);
