// The dialog templates of every program built offscreen as the programs build them, in English or
// in a shipped translation, and what a user would see cut in them: a control that leaves its
// dialog, a title wider than the window frame's title bar can show, a text wider or taller than
// its control at the control's font, a spin button too narrow
// for its widest value and its arrows, a control of a group box with the box's title or frame
// painted under it (looked at on the box's painting, as the style draws it). The
// dialog-pictures tool and the layout test share it.
// GUI thread; a QApplication must exist.
#pragma once

#include "platform/gui/Resources.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gw::dialogwalk {

struct Program {
  std::string name;     // its folder under resources/ ("gward")
  int translationKind;  // the TRANSLATE_* kind of its dialog texts; -1: it shows English only
  std::string languageFolder;  // under resources/: where its language file of that kind lies
  // The dialogs whose title the program ends with " - " and the system it watches.
  std::vector<int> titledWithSystem = {};
};

// gward, svconfig, install, vledit and the server window (gwserver).
const std::vector<Program>& Programs();

// The language codes the shipped language files translate into ("FR", "GE", "SP").
const std::vector<std::string>& ShippedLanguages();

// Every template of <resourcesDir>/<program>; a control of a registered class (gauge, chart,
// month) becomes a plain frame of its size, since only its place is looked at here, unless
// `keepRegistered` holds for its dialog and control id. Null with the reason in `error` when a
// script is malformed.
std::unique_ptr<ResourceSet> LoadTemplates(const std::string& resourcesDir, const Program& program,
                                           std::string& error,
                                           const std::function<bool(int dialog, int control)>& keepRegistered = {});

// Makes `language` current for TranslateText, reading the program's language files from the
// source tree ("EN": no translation).
void UseLanguage(const std::string& resourcesDir, const Program& program, const std::string& language);

// Dialog `id` built from `set`, hidden, its title and control texts translated as the program
// does at WM_INITDLG; a title the program ends with the system's name ends with the longest
// such name a user commonly reads ("127.0.0.1", or the translated "(Local System)" or
// "(Not Connected)"). Null when it cannot be built. The caller destroys it (DestroyWindow).
QWidget* BuildDialog(const ResourceSet& set, int id, const Program& program);

// One line per fault ("control 283 "Delay Before First Broadcast": text needs 140 px, has 138",
// "title "Shutdown Clients - 127.0.0.1": needs 260 px, has 239"); empty when everything fits.
std::vector<std::string> LayoutProblems(QWidget* dialog);

}  // namespace gw::dialogwalk
