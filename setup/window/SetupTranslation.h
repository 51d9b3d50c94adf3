// The setup program's texts in the user's language: the texts of a dialog's controls and of the
// menu bar (the server's language file), and the buttons of every message box (the client's).
// A text without a translation stays as it is. GUI thread only.
#pragma once

class QWidget;

// The dialog's title and the text of each of its labels, group boxes, push buttons, radio
// buttons and check boxes, translated as they stand (at the dialog's start, while they are the
// template's English).
void TranslateControlTexts(QWidget* dialog);

// Every item and submenu title of the menu bar of `window`, translated from the English of
// menu `menuId` in the program's resources (so a second call in another language works too).
void TranslateMenuBar(QWidget* window, int menuId);

// From now on the buttons Qt gives message boxes ("OK", "Cancel", "&Yes", "&No", ...) are
// translated with the client's language file in the language current when each box is made.
// Once per program; later calls change nothing.
void TranslateStandardButtons();
