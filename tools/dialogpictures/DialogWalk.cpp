#include "DialogWalk.h"

#include "common/TranslateText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/TitleBar.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace gw::dialogwalk {
namespace {

std::string Describe(QWidget* control) {
  return "control " + std::to_string(QueryWindowId(control)) + " \"" + QueryWindowText(control) + "\"";
}

std::string Needs(int needed, int has) {
  return "needs " + std::to_string(needed) + " px, has " + std::to_string(has);
}

// The room a static text takes: its lines side by side, or wrapped at the control's width.
QSize TextExtent(const QLabel& label) {
  const QFontMetrics fm(label.font());
  if (label.wordWrap()) {
    int widestWord = 0;
    for (const QString& word : label.text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
      widestWord = std::max(widestWord, fm.horizontalAdvance(word));
    }
    const QRect wrapped = fm.boundingRect(QRect(0, 0, label.width(), 1 << 20), Qt::TextWordWrap, label.text());
    return {widestWord, wrapped.height()};
  }
  const QStringList lines = label.text().split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  return {widest, fm.height() + static_cast<int>(lines.size() - 1) * fm.lineSpacing()};
}

void CheckText(QWidget* control, std::vector<std::string>& problems) {
  const std::string cls = QueryClassName(control);
  const QSize has = control->size();
  QSize needs;
  if (auto* label = qobject_cast<QLabel*>(control); label && cls == "static") {
    if (label->text().isEmpty()) return;
    needs = TextExtent(*label);
  } else if (auto* button = qobject_cast<QPushButton*>(control)) {
    if (button->text().isEmpty()) return;
    // The text inside the button's frame, a pixel clear of it on either side.
    const QFontMetrics fm(button->font());
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 1;
    needs = {fm.horizontalAdvance(button->text().remove(QLatin1Char('&'))) + 2 * frame, fm.height() + 2 * frame};
  } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
    if (static_cast<QAbstractButton*>(control)->text().isEmpty()) return;
    needs = {control->sizeHint().width(), QFontMetrics(control->font()).height()};
  } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
    if (box->title().isEmpty()) return;
    needs = {box->minimumSizeHint().width(), QFontMetrics(box->font()).height()};
  } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
    // A line of text inside the field's border, or with a pixel above and below it without one.
    needs = {0, field->hasFrame() ? field->minimumSizeHint().height() : QFontMetrics(field->font()).height() + 2};
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
    // Its widest value and its arrows; a line of text inside its frame.
    const int frame = spin->style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, nullptr, spin);
    needs = {spin->minimumSizeHint().width(), QFontMetrics(spin->font()).height() + 2 * frame};
  } else {
    return;
  }
  if (needs.width() > has.width()) problems.push_back(Describe(control) + ": width " + Needs(needs.width(), has.width()));
  if (needs.height() > has.height()) {
    problems.push_back(Describe(control) + ": height " + Needs(needs.height(), has.height()));
  }
}

// The colour most of a painting has: what a group box leaves plain (the dialog's background,
// or the style's fill inside the frame).
QRgb PlainColour(const QImage& painted) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) ++counts[painted.pixel(x, y)];
  }
  QRgb plain = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) plain = colour, most = count;
  }
  return plain;
}

// Whether a pixel carries something drawn (a frame's line, a letter) rather than the plain colour.
bool Drawn(QRgb pixel, QRgb plain) {
  constexpr int kVisible = 12;  // grey levels: the faintest line a style draws stands out further
  return std::abs(qRed(pixel) - qRed(plain)) > kVisible || std::abs(qGreen(pixel) - qGreen(plain)) > kVisible ||
         std::abs(qBlue(pixel) - qBlue(plain)) > kVisible;
}

// The first row of `area` across which `painted` has a line: a run of drawn pixels side by side
// (a frame's edge, a stroke of a letter). -1 when there is none. The box's upright edges, which a
// control at the box's side may touch, are no run.
int FirstLineRow(const QImage& painted, const QRect& area, QRgb plain) {
  constexpr int kRun = 4;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int run = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
      run = Drawn(painted.pixel(x, y), plain) ? run + 1 : 0;
      if (run >= kRun) return y;
    }
  }
  return -1;
}

// A group box's own painting (its frame's lines and its title, as the style draws them) never
// lies under a control it holds, nor touches it from above or below: the box is grabbed as it is
// painted on screen and each of its controls' rectangles, with a clear row above and below, is
// looked at for drawn pixels.
void CheckGroupBoxes(QWidget* dialog, std::vector<std::string>& problems) {
  const std::vector<QWidget*> controls = QueryChildWindows(dialog);
  for (QWidget* group : controls) {
    if (!qobject_cast<QGroupBox*>(group) || group->isHidden() || group->width() <= 0 || group->height() <= 0) continue;
    const QImage painted = group->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb plain = PlainColour(painted);
    const QRect box = group->geometry();
    for (QWidget* control : controls) {
      // Boxes stacked edge to edge (the Summary page's rows) share their lines.
      if (control == group || control->isHidden() || qobject_cast<QGroupBox*>(control)) continue;
      const QRect at = control->geometry();
      // Inside: its top edge lies within the box (a combination box's list may hang below it).
      if (!box.contains(at.topLeft()) || !box.contains(at.topRight())) continue;
      constexpr int kClearRows = 2;  // a frame line right against a control reads as one with it
      const QRect under =
          at.adjusted(0, -kClearRows, 0, kClearRows).translated(-box.topLeft()).intersected(painted.rect());
      const int row = FirstLineRow(painted, under, plain);
      if (row < 0) continue;
      problems.push_back(Describe(control) + ": " + Describe(group) + " paints its frame or title across it, " +
                         std::to_string(row - (at.top() - box.top())) + " px below its top edge");
    }
  }
}

}  // namespace

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"gward", TRANSLATE_CLIENT, "gward", {103, 124, 133, 134, 137, 139, 143, 150, 159, 163, 165, 167, 168, 170, 175, 176, 184}},
      {"svconfig", TRANSLATE_SERVER, "server"},
      {"install", -1, ""},
      {"vledit", -1, ""},
      {"gwserver", -1, ""},
  };
  return programs;
}

const std::vector<std::string>& ShippedLanguages() {
  static const std::vector<std::string> languages = {"FR", "GE", "SP"};
  return languages;
}

std::unique_ptr<ResourceSet> LoadTemplates(const std::string& resourcesDir, const Program& program,
                                           std::string& error,
                                           const std::function<bool(int dialog, int control)>& keepRegistered) {
  const QString root = QString::fromStdString(resourcesDir + "/" + program.name);
  auto loaded = ResourceSet::Load(root, &error);
  if (!loaded) return nullptr;
  ResourceScript script = loaded->Script();
  for (auto& [id, dialog] : script.dialogs) {
    for (ControlTemplate& control : dialog.controls) {
      if (!control.custom || (keepRegistered && keepRegistered(id, control.id))) continue;
      StyleSet frame;
      if (control.style.Has("hidden")) frame.flags.push_back("hidden");
      control = ControlTemplate{"groupbox", false, control.id, "", control.x, control.y, control.cx, control.cy,
                                frame, control.line};
    }
  }
  return ResourceSet::FromScript(std::move(script), root);
}

void UseLanguage(const std::string& resourcesDir, const Program& program, const std::string& language) {
  if (program.translationKind < 0 || language == "EN") {
    SetCurrentLanguage("EN");
    return;
  }
  // The language files lie in the source tree as installed: <kind's file> in the folder, the
  // driver language file in ../Drivers.
  SetTranslationFolder((std::filesystem::path(resourcesDir) / program.languageFolder).string());
  SetCurrentLanguage(language);
}

QWidget* BuildDialog(const ResourceSet& set, int id, const Program& program) {
  QWidget* dialog = LoadDialog(nullptr, nullptr, &DefDialogProc, id, nullptr, &set);
  if (!dialog || program.translationKind < 0) return dialog;
  const auto translate = [&](QWidget* window) {
    const std::string text = QueryWindowText(window);
    if (!text.empty()) SetWindowText(window, TranslateText(text, program.translationKind));
  };
  translate(dialog);
  for (QWidget* child : QueryChildWindows(dialog)) {
    if (QueryClassName(child) != "combobox") translate(child);
  }
  if (std::find(program.titledWithSystem.begin(), program.titledWithSystem.end(), id) != program.titledWithSystem.end()) {
    std::string longest = "127.0.0.1";
    for (const char* name : {"(Local System)", "(Not Connected)"}) {
      const std::string shown = TranslateText(name, program.translationKind);
      if (QString::fromStdString(shown).size() > QString::fromStdString(longest).size()) longest = shown;
    }
    SetWindowText(dialog, QueryWindowText(dialog) + " - " + longest);
  }
  return dialog;
}

std::vector<std::string> LayoutProblems(QWidget* dialog) {
  std::vector<std::string> problems;
  const QRect inside = dialog->rect();
  // The title as the window frame shows it above the dialog's width.
  if (const QString title = dialog->windowTitle(); !title.isEmpty()) {
    const int needed = TitleBarRoom(dialog->font(), title);
    if (needed > dialog->width()) {
      problems.push_back("title \"" + title.toStdString() + "\": " + Needs(needed, dialog->width()));
    }
  }
  for (QWidget* control : QueryChildWindows(dialog)) {
    const QRect at = control->geometry();
    if (!inside.contains(at)) {
      problems.push_back(Describe(control) + ": lies at " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
                         " " + std::to_string(at.width()) + "x" + std::to_string(at.height()) + ", outside the " +
                         std::to_string(inside.width()) + "x" + std::to_string(inside.height()) + " dialog");
    }
    CheckText(control, problems);
  }
  CheckGroupBoxes(dialog, problems);
  return problems;
}

}  // namespace gw::dialogwalk
