// The message boxes of the user manager and its password dialog: a UserMessage
// (setup/UserManager.h) shown owned by the dialog that raises it. GUI thread only.
#pragma once

#include "setup/UserManager.h"

class QWidget;

// The text translated with the client's language file and the untranslated tail after it; the
// caption likewise; one OK button (Yes and No for a question); moveable. Returns the answer
// (MBID_OK, MBID_YES, MBID_NO).
int ShowUserMessage(QWidget* owner, const gw::setup::UserMessage& message);
