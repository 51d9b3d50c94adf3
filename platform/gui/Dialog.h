// Dialogs from templates. LoadDialog builds a dialog window and its controls from a template
// of the program's resources (dialog units converted through the template's font), runs the
// given dialog procedure for it and sends WM_INITDLG with the creation parameters; controls
// are then reached by id (WindowFromId). ProcessDialog shows a dialog and runs its modal loop
// until DismissDialog; while it runs the dialog blocks its owner's window only, never the
// whole program. GUI thread only.
#pragma once

#include "platform/gui/Message.h"
#include "platform/gui/Window.h"

class QWidget;

namespace gw {

class ResourceSet;

// `parent` null makes a top-level dialog (owned by `owner`'s window, if any); otherwise the
// dialog is a child window of `parent` (a notebook page). Null when the template is missing
// or one of its controls cannot be made (an unregistered class).
QWidget* LoadDialog(QWidget* parent, QWidget* owner, WindowProc proc, int dialogId, void* createParams = nullptr,
                    const ResourceSet* resources = nullptr);
// Shows the dialog, makes it active and runs its modal loop; returns the value it was
// dismissed with, or DID_ERROR when the loop ended otherwise (WM_QUIT, the dialog destroyed).
int ProcessDialog(QWidget* dialog);
// Hides the dialog and ends its modal loop with `result`.
bool DismissDialog(QWidget* dialog, int result);
// Load, process, destroy.
int DialogBox(QWidget* parent, QWidget* owner, WindowProc proc, int dialogId, void* createParams = nullptr,
              const ResourceSet* resources = nullptr);
// The default processing of a dialog procedure: a WM_COMMAND that is not from a menu
// dismisses the dialog with its command id; WM_CLOSE posts WM_COMMAND(DID_CANCEL); SC_CLOSE
// sends WM_CLOSE; everything else answers 0.
MResult DefDialogProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2);

}  // namespace gw
