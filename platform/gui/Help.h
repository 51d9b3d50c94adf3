// Help: the program's HTML help panels (help <id> "<file>" in its resource script), shown by
// id in one help window per program. Links between panels are ordinary relative links or
// "panel:<id>". Escape puts the window away (it stays for the next request); it is a window
// handle for the geometry functions, so that the caller can place it. GUI thread only.
#pragma once

#include <string_view>

class QWidget;

namespace gw {

// Creates the program's help window (hidden) with `title`; false when the program's
// resources hold no help panel. A second call keeps the window and changes nothing.
bool CreateHelpInstance(std::string_view title);
bool HelpInstanceExists();
// Shows the panel in the help window and brings the window up; false when there is no help
// window or no such panel.
bool DisplayHelpPanel(int panelId);
// The panel shown last (0 when none) and the help window itself, for tests and pictures.
int CurrentHelpPanel();
QWidget* HelpWindow();
void DestroyHelpInstance();

}  // namespace gw
