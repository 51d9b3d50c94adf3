// dialogpictures [folder]: every dialog template of every program (gward, svconfig, install,
// vledit and the server window) built offscreen as the layout test builds it, filled with the
// data a user meets, in English and, for the programs with a language file, in each shipped
// translation; each saved as <program>-<dialog id>-<language>.png in the folder (default
// "dialog-pictures"). The threshold dialog's gauge is drawn as the client draws it; the other
// registered controls (meters, chart, calendar, status bar) show as frames of their size:
// controlpictures draws those. Also each pull-down menu of every program, opened, as
// <program>-menu-<menu id>-<submenu id>-<language>.png, and Qt's own print and file dialogs as
// the client shows them in each language (qt-print-dialog-<language>.png,
// qt-file-dialog-<language>.png). A sample "delay:<position>" is the client's delay text for
// that spin-button position, in the dialog's language.
#include "DialogWalk.h"

#include "client/app/ClientTexts.h"
#include "client/app/Translate.h"
#include "client/config/ThresholdDlg.h"
#include "common/TranslateText.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gw::dialogwalk::Program;

// What a control shows in use: a list's items (the first selected), a field's or label's text,
// a spin button's value, "1" for a checked button.
struct Sample {
  const char* program;
  // The dialog template id; the sample is only looked at while that dialog of that program is
  // being built.
  int dialog;
  // Found in the built dialog through WindowFromId; when the dialog has no such control, the
  // sample is skipped without a message.
  int control;
  // Scalar controls read only the first value. Lists take every value. A container reads its first
  // value as column titles and each further value as a row.
  std::vector<std::string> values;
};

// Built once, on the first call, as a function-local static; main scans the whole table for every
// dialog in every language.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      // gward: Event Manager, Shutdown Clients, thresholds, logging, display options, scale, schedule.
      {"gward", 163, 195, {"Utility Power Failure", "Low Battery", "UPS Overload", "Utility Power Restored"}},
      {"gward", 163, 238, {"1"}},
      {"gward", 163, 285, {"delay:5"}},
      {"gward", 163, 290, {"5"}},
      {"gward", 163, 292, {"delay:735"}},
      {"gward", 163, 295, {"735"}},
      {"gward", 163, 245, {"1"}},
      {"gward", 163, 614, {"delay:1"}},
      {"gward", 163, 618, {"1"}},
      {"gward", 163, 327, {"/opt/gridwarden/bin/notify-admins.sh"}},
      {"gward", 163, 252, {"1"}},
      {"gward", 163, 304, {"delay:8"}},
      {"gward", 163, 308, {"8"}},
      {"gward", 163, 310, {"delay:12"}},
      {"gward", 163, 314, {"12"}},
      {"gward", 163, 705, {"delay:4"}},
      {"gward", 163, 706, {"4"}},
      {"gward", 163, 340, {"delay:2"}},
      {"gward", 163, 344, {"2"}},
      {"gward", 176, 192, {"fileserver.example.lan", "mail.example.lan", "192.168.10.24", "build-07.example.lan"}},
      {"gward", 710, 727, {"280"}},
      {"gward", 710, 723, {"253"}},
      {"gward", 710, 726, {"244"}},
      {"gward", 710, 725, {"216"}},
      {"gward", 710, 722, {"207"}},
      {"gward", 710, 724, {"180"}},
      {"gward", 710, 718, {"1"}},
      {"gward", 159, 420, {"1"}},
      {"gward", 159, 431, {"1"}},
      {"gward", 159, 447, {"delay:25"}},
      {"gward", 159, 446, {"25"}},
      {"gward", 159, 442, {"1"}},
      {"gward", 159, 444, {"Enabled", "Disabled"}},
      {"gward", 161, 313, {"English", "Français", "Deutsch", "Español"}},
      {"gward", 161, 316, {"MM/DD/YY", "DD/MM/YY", "YY/MM/DD"}},
      {"gward", 161, 617, {"1"}},
      {"gward", 161, 471, {"1"}},
      {"gward", 145, 349, {"1"}},
      {"gward", 145, 374, {"0"}},
      {"gward", 145, 377, {"280"}},
      {"gward", 145, 379, {"30 de septiembre de 2026"}},
      {"gward", 145, 397, {"08"}},
      {"gward", 145, 357, {"8"}},
      {"gward", 145, 400, {"00"}},
      {"gward", 145, 361, {"0"}},
      {"gward", 145, 380, {"30 de septiembre de 2026"}},
      {"gward", 145, 398, {"05"}},
      {"gward", 145, 366, {"17"}},
      {"gward", 145, 401, {"30"}},
      {"gward", 145, 369, {"30"}},
      {"gward", 145, 405, {"PM"}},
      {"gward", 141, 232, {"Shut Down UPS", "UPS Self-Test", "Operating System Shutdown"}},
      {"gward", 141, 284, {"1"}},
      {"gward", 141, 237, {"11"}},
      {"gward", 141, 244, {"23"}},
      {"gward", 141, 251, {"00"}},
      {"gward", 141, 256, {"0"}},
      {"gward", 141, 326, {"1"}},
      {"gward", 173, 445, {"ups-room.example.lan", "localhost"}},
      // gward: the About box, the notebook's pages, the logs and lists (a container's first value
      // holds its column titles, each further value a row; cells are separated by "|").
      {"gward", 101, 530, {"Gridwarden"}},
      {"gward", 101, 531, {"Version 10.1"}},
      {"gward", 101, 536, {"UPS Type : Smart\nDriver : q1line\nFirmware : 2.14\nSerial Number : QS0823117"}},
      {"gward", 117, 229, {"Variable|Value|Units", "Input Voltage|231|V", "Output Voltage|230|V",
                           "Battery Capacity|100|%", "UPS Load|27|%", "Temperature|31.5|C", "Frequency|50.0|Hz"}},
      {"gward", 119, 268, {"Event|State|Time", "Utility Power Failure|Clear|12/14/2026 23:10:05",
                           "Low Battery|Clear|12/14/2026 23:10:05", "UPS Overload|Clear|12/14/2026 23:10:05"}},
      {"gward", 111, 275, {"Alarm|Date|Time", "Utility Power Failure|12/14/2026|22:41:17",
                           "Utility Power Restored|12/14/2026|22:43:02"}},
      {"gward", 124, 481, {"Date|Time|Input Voltage|Battery Capacity|UPS Load", "12/14/2026|22:00:00|231|100|27",
                           "12/14/2026|22:10:00|229|100|28", "12/14/2026|22:20:00|196|87|29"}},
      {"gward", 165, 478, {"|Date|Time|Event", "|12/14/2026|22:41:17|Utility Power Failure",
                           "|12/14/2026|22:43:02|Utility Power Restored", "|12/14/2026|23:00:00|Communication lost"}},
      {"gward", 175, 484, {"Date|Time|System|Message", "12/14/2026|22:41:18|fileserver|Utility Power Failure",
                           "12/14/2026|22:43:03|fileserver|Utility Power Restored"}},
      {"gward", 110, 189, {"System|Port", "ups-room.example.lan|63333", "localhost|63333"}},
      {"gward", 700, 701, {"Office laser (lp0)", "PDF file"}},
      // svconfig: the main dialog, users, modem.
      {"svconfig", 102, 1001, {"Line-interactive (Q1)", "Smart signalling", "Contact closure"}},
      {"svconfig", 102, 1033, {"Description|Value|Minimum|Maximum", "Low Battery Warning|2|1|30",
                               "Shutdown Delay|180|0|600", "Self-Test Interval|14|0|28"}},
      {"svconfig", 102, 1017, {"English", "French", "German", "Spanish"}},
      {"svconfig", 102, 1025, {"MM/DD/YY", "DD/MM/YY", "YY/MM/DD"}},
      {"svconfig", 102, 1008, {"63333"}},
      {"svconfig", 102, 1018, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}},
      {"svconfig", 102, 1019, {"2400", "9600", "19200"}},
      {"svconfig", 102, 1030, {"4"}},
      {"svconfig", 102, 1031, {"2 seconds"}},
      {"svconfig", 102, 1034, {"A"}},
      {"svconfig", 132, 1035, {"admin", "operator", "nightshift"}},
      {"svconfig", 133, 1037, {"operator"}},
      {"svconfig", 133, 1038, {"secret12"}},
      {"svconfig", 133, 1042, {"secret12"}},
      {"svconfig", 141, 1034, {"/dev/ttyS1", "/dev/ttyS0"}},
      {"svconfig", 141, 1038, {"9600", "2400", "19200"}},
      {"svconfig", 141, 1040, {"None", "Even", "Odd"}},
      {"svconfig", 141, 1043, {"1"}},
      {"svconfig", 141, 1045, {"1"}},
      {"svconfig", 141, 1041, {"ATDT"}},
      {"svconfig", 141, 1044, {"AT&F E0 V1 S0=0"}},
      // install: components, directories, running programs.
      {"install", 151, 702, {"1"}},
      {"install", 151, 113, {"4,812 KB"}},
      {"install", 151, 703, {"1"}},
      {"install", 151, 114, {"6,230 KB"}},
      {"install", 151, 705, {"1"}},
      {"install", 151, 116, {"96 KB"}},
      {"install", 151, 112, {"11,138 KB"}},
      {"install", 151, 111, {"18,402,116 KB"}},
      {"install", 153, 603, {"/media/cdrom/gridwarden"}},
      {"install", 153, 604, {"/opt/gridwarden"}},
      {"install", 160, 721, {"gward (pid 2214)", "gwserver (pid 1187)"}},
      // vledit: the search dialog in use.
      {"vledit", 55, 81, {"battery"}},
      {"vledit", 55, 82, {"Battery"}},
      {"vledit", 55, 91, {"1"}},
  };
  // Returned by reference; the table lives until the program ends.
  return samples;
}

// A sample value as the dialog shows it: "delay:<position>" becomes the client's delay text.
std::string Shown(const std::string& value) {
  // The prefix marks a value that is computed from a spin-button position rather than shown as
  // written.
  constexpr std::string_view kDelay = "delay:";
  // rfind at position 0 only tests whether the value starts with the prefix; any other value, "1"
  // or a path, comes back unchanged.
  if (value.rfind(kDelay, 0) != 0) return value;
  // For example, "delay:735" gives 735. Text after the prefix that is not a number gives 0 through
  // atoi.
  const int position = std::atoi(value.c_str() + kDelay.size());
  // The duration words are the translated ones, so this depends on the language UseLanguage made
  // current before the dialog was built.
  return gw::DurationText(position, false, gw::TranslatedDurationWords());
}

// Takes the values by copy so each can be rewritten through Shown without changing the shared
// sample table.
void Fill(QWidget* control, std::vector<std::string> values) {
  // An empty sample leaves the control as the template built it.
  if (values.empty()) return;
  for (std::string& value : values) value = Shown(value);
  // The class name is needed only by the branches after the container check; a container is
  // recognised by its C++ type instead.
  const std::string cls = gw::QueryClassName(control);
  if (auto* container = dynamic_cast<gw::Container*>(control)) {
    // In tree view each value becomes one top-level record (no parent), with no column splitting.
    if (container->CurrentView() == gw::Container::View::Tree) {
      for (const std::string& value : values) container->AppendRecord(nullptr, value);
      return;
    }
    // The first value, split on '|', gives the column titles. For example, "Variable|Value|Units"
    // gives three columns, and "|Date|Time|Event" gives four, the first with an empty title.
    const QStringList titles = QString::fromStdString(values.front()).split(QLatin1Char('|'));
    container->SetColumnCount(static_cast<int>(titles.size()));
    // Container columns are numbered from 1, so title index c goes to column c + 1.
    for (int c = 0; c < titles.size(); ++c) container->SetColumnTitle(c + 1, titles[c].toStdString());
    for (size_t r = 1; r < values.size(); ++r) {
      // Each further value adds one row after the rows already there, so rows appear in the order
      // of the sample.
      gw::ContainerRecord* row = container->InsertRows(1, container->RowCount() + 1);
      const QStringList cells = QString::fromStdString(values[r]).split(QLatin1Char('|'));
      // A row with fewer cells than titles leaves its last cells unset.
      for (int c = 0; c < cells.size(); ++c) container->SetCell(row, c + 1, cells[c].toStdString());
    }
    // Run over every column from 1 to ColumnCount after the rows are filled.
    for (int c = 1; c <= container->ColumnCount(); ++c) container->SetColumnWidth(c, 0);  // as the viewers do
    return;
  }
  // Every value is appended in order, and item 0 is selected so the first value is the one a combo
  // box shows.
  if (cls == "listbox" || cls == "combobox") {
    for (const std::string& value : values) gw::ListInsertItem(control, gw::LIT_END, value);
    gw::ListSelectItem(control, 0);
  } else if (cls == "spinbutton") {
    // Only the first value counts; text that is not a number sets 0 through atol.
    gw::SpinSetValue(control, std::atol(values.front().c_str()));
  } else if (cls.find("checkbox") != std::string::npos || cls.find("radiobutton") != std::string::npos) {
    // Only "1" checks the button; "0" or any other text clears it.
    gw::SetCheck(control, values.front() == "1" ? 1 : 0);
  } else {
    // Every other class (edit fields, labels, group titles) shows the first value as its window
    // text; further values are ignored.
    gw::SetWindowText(control, values.front());
  }
}

// The threshold dialog's sample gauge, as the client shows it for the layout "danger, warning,
// normal, warning, danger" in the dialog's language.
void AttachThresholdGauge(QWidget* dialog, CGauge& gauge) {
  // The three words are translated with the client's kind, so they follow the language made
  // current by UseLanguage before this call.
  const gw::ThresholdSample sample = gw::ThresholdSampleFor(3, TranslateText("Normal", TRANSLATE_CLIENT),
                                                    TranslateText("Warning", TRANSLATE_CLIENT),
                                                    TranslateText("Danger", TRANSLATE_CLIENT));
  // Control 207 of dialog 710 is the one main keeps as a registered gauge (keepGauge); every other
  // registered control is a plain frame and could not host it.
  gauge.Attach(gw::WindowFromId(dialog, 207));
  // Draws the sample into the attached gauge, so the picture shows its bands rather than an empty
  // frame.
  ShowThresholdSample(gauge, sample);
}

// Returns false without a message when the file cannot be written; the caller reports the path and
// stops.
bool Save(QWidget* dialog, const QString& path) {
  // BuildDialog returns the dialog hidden; it has to be shown before its layout and painting take
  // place.
  gw::SetWindowPos(dialog, {}, gw::SWP_SHOW);
  // Five rounds of posting and processing events let the show, the layout and the repaints settle
  // before the grab.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  // grab renders the widget into a pixmap; the image format follows the ".png" suffix of the path.
  if (!dialog->grab().toImage().save(path)) return false;
  // Each written picture is listed on stdout, one path per line.
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Each pull-down of each menu template, opened, its texts as the program shows them ("~" marks
// the mnemonic, drawn underlined).
bool SaveMenus(const gw::ResourceSet& set, const Program& program, const std::string& language,
               const QString& folder) {
  // Translates the text unless the program shows English only (kind -1). It then turns the
  // template's "~" into Qt's mnemonic "&" and doubles a literal "&" so that Qt shows it. For
  // example, "~Save & Exit" becomes "&Save && Exit".
  const auto shown = [&](const std::string& text) {
    const std::string translated =
        program.translationKind < 0 ? text : TranslateText(text, program.translationKind);
    QString qt;
    for (const QChar c : QString::fromStdString(translated)) {
      if (c == u'~') qt += u'&';
      else if (c == u'&') qt += QStringLiteral("&&");
      else qt += c;
    }
    return qt;
  };
  // Walks every menu template of the program's script, each with its id.
  for (const auto& [menuId, menu] : set.Script().menus) {
    for (const gw::MenuItemTemplate& pull : menu.items) {
      // Only top-level items that open a submenu become pictures; a top-level command has no
      // pull-down to show.
      if (pull.kind != gw::MenuItemTemplate::Kind::Submenu) continue;
      QMenu shownMenu;
      for (const gw::MenuItemTemplate& item : pull.items) {
        if (item.kind == gw::MenuItemTemplate::Kind::Separator) {
          shownMenu.addSeparator();
        } else {
          QString text = shown(item.text);
          // The template holds a backslash followed by "t"; as a real tab it makes Qt draw the
          // shortcut text in the menu's right column.
          text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
          QAction* action = shownMenu.addAction(text);
          action->setEnabled(!item.style.Has("disabled"));
          // A nested submenu gets an empty child menu only so its arrow is drawn; its own items
          // are not shown.
          if (item.kind == gw::MenuItemTemplate::Kind::Submenu) action->setMenu(new QMenu(&shownMenu));
        }
      }
      // The menu is shown at the screen origin and given five event rounds to lay itself out
      // before the grab.
      shownMenu.popup(QPoint(0, 0));
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      const QString path = folder + QStringLiteral("/%1-menu-%2-%3-%4.png")
                                        .arg(QString::fromStdString(program.name))
                                        .arg(menuId)
                                        .arg(pull.id)
                                        .arg(QString::fromStdString(language));
      // Grabbed while still open; the result is kept so the menu is hidden before the failure
      // check.
      const bool saved = shownMenu.grab().toImage().save(path);
      shownMenu.hide();
      // The first file that cannot be written stops all further menus and makes main exit with 1.
      if (!saved) {
        std::fprintf(stderr, "dialogpictures: cannot write %s\n", qPrintable(path));
        return false;
      }
      std::printf("%s\n", qPrintable(path));
    }
  }
  return true;
}

// Qt's own print dialog (Job Properties) and file dialog (the PDF's file) as the client shows
// them in each of its languages.
bool SaveQtDialogs(const QString& folder) {
  // English comes first, then every shipped language. The list does not depend on any program,
  // since these dialogs belong to the client.
  std::vector<std::string> languages = {"EN"};
  const auto& shipped = gw::dialogwalk::ShippedLanguages();
  languages.insert(languages.end(), shipped.begin(), shipped.end());
  for (const std::string& language : languages) {
    // Both Qt dialogs are constructed after this call, anew in each iteration, so each picture
    // shows the language just set.
    gw::SetClientLanguage(language);
    QPrinter printer(QPrinter::HighResolution);
    // PDF output is chosen for the printer the print dialog works on.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog print(&printer);
    QFileDialog file(nullptr, QStringLiteral("Print to File"));
    // Qt's widget-based dialog rather than the platform's native one, so that grab can draw it
    // offscreen.
    file.setOption(QFileDialog::DontUseNativeDialog);
    file.setAcceptMode(QFileDialog::AcceptSave);
    // The temporary folder is removed when it goes out of scope at the end of each language's
    // iteration.
    const QTemporaryDir empty;  // a folder of its own: the picture shows no files of the machine
    file.setDirectory(empty.path());
    // Both dialogs go through the same show, grab and hide steps, each under its own file name.
    const std::pair<QWidget*, const char*> dialogs[] = {{&print, "qt-print-dialog"}, {&file, "qt-file-dialog"}};
    for (const auto& [dialog, name] : dialogs) {
      dialog->show();
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      // For example, the file dialog in French becomes "<folder>/qt-file-dialog-FR.png".
      const QString path = folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), QString::fromStdString(language));
      const bool saved = dialog->grab().toImage().save(path);
      dialog->hide();
      if (!saved) {
        std::fprintf(stderr, "dialogpictures: cannot write %s\n", qPrintable(path));
        return false;
      }
      std::printf("%s\n", qPrintable(path));
    }
  }
  // The client language is set back to English after the last picture; on an early return false it
  // stays at the failed language.
  gw::SetClientLanguage("EN");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is used only when the caller has not chosen one; it must be set before
  // QApplication is constructed, because the platform is chosen then.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The folder comes from the first argument; any further arguments are ignored.
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dialog-pictures");
  // mkpath also creates missing parent folders, and succeeds when the folder already exists.
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "dialogpictures: cannot make %s\n", qPrintable(folder));
    return 1;
  }
  // Registered before any template is loaded, so the kept gauge control at dialog 710, id 207 can
  // be created.
  RegisterGaugeClass();
  // Keeps exactly one registered control, the threshold dialog's gauge; every other registered
  // control stays a plain frame of its size.
  const std::function<bool(int, int)> keepGauge = [](int dialog, int control) { return dialog == 710 && control == 207; };
  for (const Program& program : gw::dialogwalk::Programs()) {
    std::string error;
    // Only gward gets keepGauge; the other programs pass an empty function, so all their
    // registered controls become frames.
    const auto set = gw::dialogwalk::LoadTemplates(GW_RESOURCES_DIR, program, error,
                                                   program.name == "gward" ? keepGauge : std::function<bool(int, int)>());
    // A malformed script of any program ends the whole run with exit code 1.
    if (!set) {
      std::fprintf(stderr, "dialogpictures: %s\n", error.c_str());
      return 1;
    }
    // The templates' bitmaps and icons come from the program's set.
    gw::SetProgramResources(gw::dialogwalk::LoadTemplates(GW_RESOURCES_DIR, program, error));
    // Every program is pictured in English; shipped translations are added only for programs with
    // a translation kind.
    std::vector<std::string> languages = {"EN"};
    if (program.translationKind >= 0) {
      const auto& shipped = gw::dialogwalk::ShippedLanguages();
      languages.insert(languages.end(), shipped.begin(), shipped.end());
    }
    for (const std::string& language : languages) {
      // Must come before the dialogs are built, since BuildDialog and the "delay:" samples
      // translate through the language made current here.
      gw::dialogwalk::UseLanguage(GW_RESOURCES_DIR, program, language);
      // Every dialog template of the script is built and pictured, whether or not it has samples.
      for (const auto& [id, tpl] : set->Script().dialogs) {
        QWidget* dialog = gw::dialogwalk::BuildDialog(*set, id, program);
        // A dialog that cannot be built ends the run with exit code 1, naming the program and the
        // dialog id.
        if (!dialog) {
          std::fprintf(stderr, "dialogpictures: %s dialog %d cannot be built\n", program.name.c_str(), id);
          return 1;
        }
        // Every sample of this program and dialog is applied; samples whose control is missing are
        // skipped.
        for (const Sample& sample : Samples()) {
          if (sample.program != program.name || sample.dialog != id) continue;
          if (QWidget* control = gw::WindowFromId(dialog, sample.control)) Fill(control, sample.values);
        }
        // Declared for every dialog but attached only for the threshold dialog; it stays alive
        // until after the picture is saved.
        CGauge gauge;
        if (program.name == "gward" && id == 710) AttachThresholdGauge(dialog, gauge);
        // For example, the Event Manager in French becomes "dialog-pictures/gward-163-FR.png".
        const QString path = folder + QStringLiteral("/%1-%2-%3.png")
                                          .arg(QString::fromStdString(program.name))
                                          .arg(id)
                                          .arg(QString::fromStdString(language));
        const bool saved = Save(dialog, path);
        // Destroyed before the saved flag is checked, so the dialog is freed on the failure path
        // too.
        gw::DestroyWindow(dialog);
        if (!saved) {
          std::fprintf(stderr, "dialogpictures: cannot write %s\n", qPrintable(path));
          return 1;
        }
      }
      // The menus of each language are pictured after all of its dialogs, while that language is
      // still current.
      if (!SaveMenus(*set, program, language, folder)) return 1;
    }
  }
  // Qt's dialogs are pictured once, after all the programs, in the client's languages.
  if (!SaveQtDialogs(folder)) return 1;
  // Puts TranslateText back to English; the last UseLanguage call left it at the last language
  // pictured.
  SetCurrentLanguage("EN");
  return 0;
}
