// The standard controls and what their owners do with them. Each class word of a template
// maps to a Qt widget with the behaviour dialogs rely on:
//
//   pushbutton       QPushButton   WM_COMMAND(id, CMDSRC_PUSHBUTTON) to the owner ("help": WM_HELP,
//                                  "syscommand": WM_SYSCOMMAND); text "#<id>" with "icon"/"bitmap"
//                                  shows that icon or bitmap
//   checkbox         QCheckBox     BN_CLICKED; "autocheckbox" toggles itself, "checkbox" leaves the
//                                  state to its owner
//   radiobutton      QRadioButton  BN_CLICKED; "autoradiobutton" checks itself and clears the other
//                                  radio buttons of its group (a group starts at a control with
//                                  the style "group")
//   entryfield       QLineEdit     EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS; "limit=<n>", "readonly",
//                                  "unreadable" (a password field), "margin" (a frame)
//   static           QLabel        text; alignment words, "wordbreak", "mnemonic"
//   bitmap, icon     QLabel        the bitmap or icon "#<id>" of the program's resources
//   groupbox         QGroupBox
//   listbox          QListWidget   LN_SELECT (also when selected by the program), LN_ENTER
//   combobox         QComboBox     CBN_LBSELECT then CBN_EFCHANGE when the selection changes,
//                                  CBN_EFCHANGE when the text is typed, CBN_SHOWLIST;
//                                  "dropdownlist" (choose only), "dropdown" (default), "simple"
//   spinbutton       QSpinBox      SPBN_CHANGE (525), SPBN_UPARROW/DOWNARROW; numeric limits or a
//                                  text array; wraps at its limits; "readonly" arrows only change it;
//                                  "arrows" shows only its arrows, at its left edge, and no field (the
//                                  text before it says what the value means)
//   slider           QSlider       SLN_CHANGE, SLN_SLIDERTRACK
//   progressbar      QProgressBar
//   mle              QPlainTextEdit MLN_CHANGE, MLN_SETFOCUS, MLN_KILLFOCUS
//   container        Container.h
//   notebook         Notebook.h
//
// Static texts, bitmaps and group boxes let mouse clicks through to the window beneath, as a
// dialog expects when it hit-tests its own children. GUI thread only. Every function answers
// false, -1 (LIT_NONE) or an empty value for a window that is not a control of the right class.
// The functions of list boxes and combo boxes are in ListControls.h, included here.
#pragma once

#include "platform/gui/ListControls.h"
#include "platform/gui/Message.h"

#include <QColor>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIcon;
class QPixmap;
class QWidget;

namespace gw {

// Check boxes and radio buttons: 0 unchecked, 1 checked.
int QueryCheck(const QWidget* button);
// Sets the state and answers the previous one (-1 for a window that is no button).
int SetCheck(QWidget* button, int state);
// The 0-based position of the checked radio button in `radio`'s group, or -1 when none is.
int QueryCheckIndex(const QWidget* radio);

// The image of a push button, a static bitmap or a static icon.
bool SetControlImage(QWidget* control, const QPixmap& image);
bool SetControlImage(QWidget* control, const QIcon& icon);

// Entry fields (and the text part of a combo box).
bool SetTextLimit(QWidget* field, int limit);
int QueryTextLimit(const QWidget* field);
bool SetReadOnly(QWidget* control, bool readOnly);
// Selects the characters from `start` to `end` (the caret at `start` when equal).
bool SetTextSelection(QWidget* field, int start, int end);

// Spin buttons.
bool SpinSetLimits(QWidget* spin, long upper, long lower);
bool SpinSetValue(QWidget* spin, long value);
// The spin button's value. With `commitTyped` false the text being typed is read as it
// stands (a number beyond the limits included) and the control is left as it is.
std::optional<long> SpinQueryValue(QWidget* spin, bool commitTyped);
// A text array: the spin button then shows these texts and its value is the index.
bool SpinSetArray(QWidget* spin, const std::vector<std::string>& items);

// Sliders and progress bars.
bool SetSliderRange(QWidget* slider, int minimum, int maximum);
bool SetSliderPosition(QWidget* slider, int value);
std::optional<int> QuerySliderPosition(const QWidget* slider);

// Where a group box's inside begins, in its own coordinates: below its title and the top edge
// of its frame (the edge alone without a title). A control of the box that starts higher has the
// frame or the title over it.
// -1 for a window that is no group box.
int GroupBoxContentsTop(const QWidget* box);

// Presentation parameters: a control's font ("8.Courier") and colours.
bool SetWindowFont(QWidget* window, std::string_view fontSpec);
std::string QueryWindowFont(const QWidget* window);
enum class ColourRole { Foreground, Background, HiliteForeground, HiliteBackground };
bool SetWindowColour(QWidget* window, ColourRole role, const QColor& colour);

}  // namespace gw
