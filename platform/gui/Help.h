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
// window or no such panel. With a language file's code ("GE") the panel is shown in that
// language where the program holds it, as the panel's file with the code before its extension
// ("help/100.GE.html"), and so are the panels its links lead to.
bool DisplayHelpPanel(int panelId, std::string_view language = {});
// The panel shown last (0 when none) and the help window itself, for tests and pictures.
int CurrentHelpPanel();
QWidget* HelpWindow();
void DestroyHelpInstance();

}  // namespace gw
