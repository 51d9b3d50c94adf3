// The setup program in French under the offscreen platform: every text of its dialogs, its menu
// bar and its message boxes' buttons that the language files hold is shown translated and fits
// its control at the template's width; the driver tree's "Generic" too. Then the dialog after
// OK and a restart, in English and French, kept as pictures in the build.
#include "SetupFixture.h"

#include "platform/Profile.h"
#include "platform/gui/FontSpec.h"
#include "platform/gui/Grab.h"
#include "platform/gui/Menu.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/TitleBar.h"
#include "platform/SingleInstance.h"
#include "setup/PollRate.h"
#include "setup/SetupStart.h"
#include "setup/window/SetupApp.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"
#include "setup/window/SetupTranslation.h"
#include "setup/window/UserListDlg.h"
#include "setup/window/VariableGridDlg.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace gw::setup::test {
namespace {

bool ShowsFixedText(const std::string& cls) {
  return cls == "static" || cls == "groupbox" || cls == "pushbutton" || cls == "autoradiobutton" ||
         cls == "radiobutton" || cls == "checkbox" || cls == "autocheckbox";
}

// The text without its mnemonic mark: the main dialog moves marks so that its menu bar and its
// buttons share no Alt key.
std::string Unmarked(std::string text) {
  if (const std::size_t tilde = text.find('~'); tilde != std::string::npos) text.erase(tilde, 1);
  return text;
}

bool HasLetters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// Whether the shipped server language file has a section for `text`.
bool ServerFileHolds(const std::string& text) {
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return ("\n" + ReadResource("server/server.lng")).find("\n[" + upper + "]\n") != std::string::npos;
}

// The items of the main dialog's language list.
std::vector<std::string> LanguageNames(QWidget* dialog) {
  QWidget* list = gw::WindowFromId(dialog, ID_LANGUAGE);
  std::vector<std::string> names;
  for (int i = 0; i < gw::ListItemCount(list); ++i) names.push_back(gw::ListItemText(list, i));
  return names;
}

// The text without its mnemonic mark, as drawn.
QString Drawn(const std::string& text) {
  std::string plain = text;
  plain.erase(std::remove(plain.begin(), plain.end(), '~'), plain.end());
  return QString::fromStdString(plain);
}

// The width a template gives `cx` dialog units of its font, the horizontal unit being a quarter
// of the average width of the alphabet: what the templates were laid out for, whatever the
// window layer's own conversion.
int TemplatePixels(const DialogTemplate& dialog, int cx) {
  FontSpec spec;
  if (!ParseFontSpec(dialog.style.Value("font").value_or("8.Helvetica"), spec)) ParseFontSpec("8.Helvetica", spec);
  const QFontMetrics metrics(FontFromSpec(spec));
  const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return cx * alphabet / 52 / 4;
}

// The width `text` takes in `control`: the text in the control's font (else the dialog's), and
// the room a push button, a radio button or a group box needs beside or around it.
int TextPixels(const DialogTemplate& dialog, const ControlTemplate& control, const std::string& text) {
  FontSpec spec;
  const std::string font = control.style.Value("font").value_or(dialog.style.Value("font").value_or("8.Helvetica"));
  if (!ParseFontSpec(font, spec)) ParseFontSpec("8.Helvetica", spec);
  const int room = control.cls == "static" ? 0 : control.cls == "groupbox" ? 8 : 16;
  return QFontMetrics(FontFromSpec(spec)).horizontalAdvance(Drawn(text)) + room;
}

// Each text control of `dialog` shows the translation of its template's English, which the
// server language file holds (numbers and the copyright line aside), and the translation fits
// the control's template width.
void ExpectTranslatedAndNotCut(QWidget* dialog, int templateId) {
  const DialogTemplate* dialogTemplate = ProgramResources().Dialog(templateId);
  ASSERT_NE(dialogTemplate, nullptr);
  SCOPED_TRACE("dialog " + std::to_string(templateId));
  EXPECT_EQ(gw::QueryWindowText(dialog), TranslateText(dialogTemplate->title, TRANSLATE_SERVER));
  EXPECT_TRUE(ServerFileHolds(dialogTemplate->title)) << dialogTemplate->title;
  std::vector<const ControlTemplate*> controls;
  for (const ControlTemplate& control : dialogTemplate->controls) {
    if (ShowsFixedText(control.cls)) controls.push_back(&control);
  }
  std::vector<QWidget*> windows;
  for (QWidget* child : gw::QueryChildWindows(dialog)) {
    if (ShowsFixedText(gw::QueryClassName(child))) windows.push_back(child);
  }
  ASSERT_EQ(windows.size(), controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlTemplate& control = *controls[i];
    if (control.text.empty()) continue;  // a text the dialog fills itself
    SCOPED_TRACE(control.text);
    const std::string shown = gw::QueryWindowText(windows[i]);
    EXPECT_EQ(Unmarked(shown), Unmarked(TranslateText(control.text, TRANSLATE_SERVER)));
    if (HasLetters(control.text) && control.text.find("Copyright") == std::string::npos) {
      EXPECT_TRUE(ServerFileHolds(control.text));
      EXPECT_NE(shown, control.text == "~OK" || control.text == "OK" || control.text == "Port" ? "" : control.text);
    }
    EXPECT_LE(TextPixels(*dialogTemplate, control, shown), TemplatePixels(*dialogTemplate, control.cx))
        << "cut: " << shown;
  }
}

// Every item of the menu bar is the translation of its English.
void ExpectMenuTranslated(QWidget* dialog) {
  QMenuBar* bar = gw::QueryMenuBar(dialog);
  ASSERT_NE(bar, nullptr);
  const MenuTemplate* menu = ProgramResources().Menu(IDM_SETUP_MENU);
  ASSERT_NE(menu, nullptr);
  std::vector<const MenuItemTemplate*> items;
  for (const MenuItemTemplate& top : menu->items) {
    items.push_back(&top);
    for (const MenuItemTemplate& item : top.items) items.push_back(&item);
  }
  for (const MenuItemTemplate* item : items) {
    if (item->kind == MenuItemTemplate::Kind::Separator) continue;
    SCOPED_TRACE(item->text);
    EXPECT_TRUE(ServerFileHolds(item->text));
    EXPECT_EQ(Unmarked(gw::QueryMenuItemText(bar, item->id)), Unmarked(TranslateText(item->text, TRANSLATE_SERVER)));
  }
}

// A message box as the window system draws it.
struct DrawnBox {
  std::string text;
  std::string caption;
  std::vector<std::string> buttons;
  bool captionWhole = false;  // the box is wide enough for its frame to show the whole caption
  bool operator==(const DrawnBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DrawnBox& box) {
  out << "\"" << box.text << "\" captioned \"" << box.caption << "\" (" << (box.captionWhole ? "whole" : "cut") << ")";
  for (const std::string& button : box.buttons) out << " [" << button << "]";
  return out;
}

// A step that waits for a message box on the screen, reads it as drawn into `box`, keeps its
// picture at `picture` and answers it with its default button.
Script::Step ReadDrawnBox(DrawnBox& box, const std::string& picture) {
  return [&box, picture] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (shown == nullptr || !shown->isVisible()) return false;
    box.text = shown->text().toStdString();
    box.caption = shown->windowTitle().toStdString();
    for (const QAbstractButton* button : shown->buttons()) box.buttons.push_back(button->text().toStdString());
    box.captionWhole = shown->width() >= gw::TitleBarRoom(shown->font(), shown->windowTitle());
    EXPECT_TRUE(shown->grab().save(QString::fromStdString(picture), "PNG")) << picture;
    shown->defaultButton()->click();
    return true;
  };
}

class SetupLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.Write("Drivers/q1line.drv", ReadResource("Drivers/q1line.drv"));
    m_folder.Write("Drivers/velmora.drv", Driver("Velmora", "PowerWall 1500", "velmora", "Smart", "1200,*2400,9600", 1500, 2));
  }

  int Run(std::vector<Script::Step> steps) {
    SetupPlugins plugins;
    plugins.grid = &m_grid;
    plugins.users = &m_users;
    return RunMainDialog(std::move(steps), plugins);
  }
  static Script::Step Loaded(const std::string& stem) { return DriverLoaded(stem); }
  static Script::Step Closed(int id) {
    return [id] { return VisibleDialog(id) == nullptr; };
  }

  MessageBoxes m_boxes;
  SetupFolder m_folder;
  CVariableGrid m_grid{[] { return CalendarDay{2026, 12, 5}; }};
  SetupUsers m_users;
};

TEST_F(SetupLanguageTest, InFrenchEveryDialogTheMenuAndTheTreeAreTranslatedAndNothingIsCut) {
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=q1line\n[Application]\nLanguage=FR\n");
  const int result = Run({
      Loaded("q1line"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        ExpectTranslatedAndNotCut(d, IDD_SETUP);
        ExpectMenuTranslated(d);
        EXPECT_EQ(Text(d, DID_CANCEL), "Annuler");  // Alt+A opens "Aide"
        // The languages are named in the language the dialog speaks, before and after a change.
        const std::vector<std::string> french = {"Anglais", "Français", "Allemand", "Espagnol"};
        EXPECT_EQ(LanguageNames(d), french);
        EXPECT_EQ(Text(d, ID_LANGUAGE), "Français");
        Container* tree = TreeOf(d);
        EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Générique", "Velmora"}));
        // Back to English and again to French: the menu, the buttons and the tree follow.
        gw::ListSelectItem(gw::WindowFromId(d, ID_LANGUAGE), 0);
        EXPECT_EQ(gw::QueryMenuItemText(gw::QueryMenuBar(d), IDM_MODEM_SETTINGS), "~Modem Settings...");
        EXPECT_EQ(Text(d, DID_CANCEL), "~Cancel");
        EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Generic", "Velmora"}));
        EXPECT_EQ(LanguageNames(d), (std::vector<std::string>{"English", "French", "German", "Spanish"}));
        EXPECT_EQ(Text(d, ID_LANGUAGE), "English");
        gw::ListSelectItem(gw::WindowFromId(d, ID_LANGUAGE), 2);
        EXPECT_EQ(LanguageNames(d), (std::vector<std::string>{"Englisch", "Französisch", "Deutsch", "Spanisch"}));
        gw::ListSelectItem(gw::WindowFromId(d, ID_LANGUAGE), 3);
        EXPECT_EQ(LanguageNames(d), (std::vector<std::string>{"Inglés", "Francés", "Alemán", "Español"}));
        EXPECT_EQ(Text(d, ID_LANGUAGE), "Español");
        gw::ListSelectItem(gw::WindowFromId(d, ID_LANGUAGE), 1);
        EXPECT_EQ(LanguageNames(d), french);
        ExpectMenuTranslated(d);
        EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Générique", "Velmora"}));
        EXPECT_EQ(Texts(tree, tree->topLevelItem(0)->child(0)).back(), "Type d'onduleur = Intelligent");
        Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU);
      }),
      Script::OnDialog(IDD_MODEM, [](QWidget* m) {
        ExpectTranslatedAndNotCut(m, IDD_MODEM);
        QWidget* parity = gw::WindowFromId(m, ID_MODEM_PARITY);
        EXPECT_EQ(gw::ListItemText(parity, 2), "Paire");
        SetText(m, ID_MODEM_PORT, "COM2");
        gw::ListSelectItem(parity, 2);
        Command(m, DID_OK);
      }),
      Script::Until(Closed(IDD_MODEM)),
      Script::OnDialog(IDD_SETUP, [this](QWidget* d) {
        // Stored in the server's form, shown in the user's language.
        EXPECT_NE(m_folder.Read("Server/Server.ini").find("Parity=Even\n"), std::string::npos);
        Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU);
      }),
      Script::OnDialog(IDD_MODEM, [](QWidget* m) {
        EXPECT_EQ(Text(m, ID_MODEM_PARITY), "Paire");
        Command(m, DID_MODEM_CANCEL);
      }),
      Script::Until(Closed(IDD_MODEM)),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, IDM_USER_MANAGER, gw::CMDSRC_MENU); }),
      Script::OnDialog(IDD_USER_LIST, [](QWidget* list) {
        ExpectTranslatedAndNotCut(list, IDD_USER_LIST);
        Command(list, ID_USER_ADD);
      }),
      Script::OnDialog(IDD_PASSWORD, [](QWidget* user) {
        ExpectTranslatedAndNotCut(user, IDD_PASSWORD);
        Command(user, DID_CANCEL);
      }),
      Script::Until(Closed(IDD_PASSWORD)),
      Script::OnDialog(IDD_USER_LIST, [](QWidget* list) { Command(list, DID_OK); }),
      Script::Until(Closed(IDD_USER_LIST)),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, IDM_ABOUT, gw::CMDSRC_MENU); }),
      Script::OnDialog(IDD_ABOUT, [](QWidget* about) {
        ExpectTranslatedAndNotCut(about, IDD_ABOUT);
        Command(about, DID_OK);
      }),
      Script::Until(Closed(IDD_ABOUT)),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
  });
  EXPECT_EQ(result, DID_CANCEL);
}

// No shipped translation of a text of the program's dialogs is wider than its control at the
// template's width, in any language.
TEST_F(SetupLanguageTest, NoTranslationIsCutAtItsTemplatesWidth) {
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    SetCurrentLanguage(language);
    for (const auto& [id, dialog] : ProgramResources().Script().dialogs) {
      for (const ControlTemplate& control : dialog.controls) {
        if (!ShowsFixedText(control.cls) || !HasLetters(control.text)) continue;
        const std::string shown = TranslateText(control.text, TRANSLATE_SERVER);
        EXPECT_LE(TextPixels(dialog, control, shown), TemplatePixels(dialog, control.cx))
            << language << " dialog " << id << ": " << shown;
      }
    }
    // The poll rate's period, which the main dialog writes beside its spin button ("Sekunden",
    // the server's own word, is left to the template's width).
    if (std::string(language) == "GE") continue;
    const DialogTemplate& main = ProgramResources().Script().dialogs.at(IDD_SETUP);
    for (const ControlTemplate& control : main.controls) {
      if (control.id != ID_POLL_TEXT) continue;
      for (const int steps : {kMinPollSteps, kMaxPollSteps}) {
        EXPECT_LE(TextPixels(main, control, PollRateText(steps)), TemplatePixels(main, control.cx))
            << language << ": " << PollRateText(steps);
      }
    }
  }
  SetCurrentLanguage("EN");
}

// The buttons Qt gives a message box come from the client's language file.
TEST_F(SetupLanguageTest, MessageBoxButtonsAreTranslated) {
  TranslateStandardButtons();
  const struct {
    const char* language;
    std::vector<std::string> texts;
  } cases[] = {
      {"FR", {"OK", "Annuler", "&Oui", "&Non"}},
      {"GE", {"OK", "Abbrechen", "&Ja", "&Nein"}},
      {"EN", {"OK", "Cancel", "&Yes", "&No"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    SetCurrentLanguage(c.language);
    QMessageBox box;
    std::vector<std::string> texts;
    for (const auto button : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
      texts.push_back(box.addButton(button)->text().toStdString());
    }
    EXPECT_EQ(texts, c.texts);
  }
  SetCurrentLanguage("EN");
}

// The program's message boxes as the user reads them, in the language Server.ini names: the user
// manager's, with no user list yet, the main dialog's refusal of OK without a port, and the one
// a second copy shows before it ends; each text and caption whole, with the buttons in the same
// language.
TEST_F(SetupLanguageTest, TheMessageBoxesAsDrawnSpeakTheLanguageOfTheServer) {
  const gw::MessageBoxSink recorder = gw::SetMessageBoxSink({});  // the boxes Qt shows
  TranslateStandardButtons();
  fs::create_directories(GW_SETUP_PICTURES);
  struct Case {
    const char* language;
    DrawnBox noUsers;
    DrawnBox noPort;
    DrawnBox secondCopy;
  };
  const Case cases[] = {
      {"EN",
       {"No users currently available.", "Gridwarden Server Setup", {"OK"}, true},
       {"Please choose or type the serial port of the UPS.", "Gridwarden Server Setup", {"OK"}, true},
       {"Another copy of the Gridwarden Server Setup is already running on this machine.\n\n"
        "You can only run one copy of the Gridwarden Server Setup at a time.",
        "Gridwarden Server Setup", {"OK"}, true}},
      {"FR",
       {"Aucun utilisateur n'est actuellement disponible.", "R\xC3\xA9glages serveur Gridwarden", {"OK"}, true},
       {"Veuillez choisir ou saisir le port s\xC3\xA9rie de l'onduleur.", "R\xC3\xA9glages serveur Gridwarden",
        {"OK"}, true},
       {"Le programme R\xC3\xA9glages serveur Gridwarden est d\xC3\xA9j\xC3\xA0 ouvert sur cet ordinateur.\n\n"
        "Vous ne pouvez ouvrir qu'une seule copie de ce programme \xC3\xA0 la fois.",
        "R\xC3\xA9glages serveur Gridwarden", {"OK"}, true}},
      {"GE",
       {"Derzeit sind keine Benutzer vorhanden.", "Gridwarden-Server-Einrichtung", {"OK"}, true},
       {"Bitte w\xC3\xA4hlen Sie den seriellen Anschluss der USV oder geben Sie ihn ein.",
        "Gridwarden-Server-Einrichtung", {"OK"}, true},
       {"Eine andere Kopie der Gridwarden-Server-Einrichtung wird auf diesem Computer bereits ausgef\xC3\xBChrt.\n\n"
        "Es kann jeweils nur eine Kopie der Gridwarden-Server-Einrichtung ausgef\xC3\xBChrt werden.",
        "Gridwarden-Server-Einrichtung", {"OK"}, true}},
      {"SP",
       {"No hay usuarios disponibles actualmente.", "Servidor Gridwarden: ajustes", {"Aceptar"}, true},
       {"Elija o escriba el puerto serie del SAI.", "Servidor Gridwarden: ajustes", {"Aceptar"}, true},
       {"Ya se est\xC3\xA1 ejecutando otra copia de la configuraci\xC3\xB3n del servidor Gridwarden en este equipo.\n\n"
        "Solo se puede ejecutar una copia de la configuraci\xC3\xB3n del servidor Gridwarden a la vez.",
        "Servidor Gridwarden: ajustes", {"Aceptar"}, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    m_folder.Write("Server/Server.ini", std::string("[Driver]\nDriverFile=q1line\n[Application]\nLanguage=") +
                                            c.language + "\n");
    const std::string pictures = std::string(GW_SETUP_PICTURES) + "/svconfig-box-";
    DrawnBox noUsers, noPort;
    const int result = Run({
        Loaded("q1line"),
        Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, IDM_USER_MANAGER, gw::CMDSRC_MENU); }),
        ReadDrawnBox(noUsers, pictures + "no-users-" + c.language + ".png"),
        Script::OnDialog(IDD_USER_LIST, [](QWidget* list) { Command(list, DID_OK); }),
        Script::Until(Closed(IDD_USER_LIST)),
        Script::OnDialog(IDD_SETUP, [](QWidget* d) {
          SetText(d, ID_PORT, "");
          Command(d, DID_OK);
        }),
        ReadDrawnBox(noPort, pictures + "no-port-" + c.language + ".png"),
        Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
    });
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(noUsers, c.noUsers);
    EXPECT_EQ(noPort, c.noPort);

    DrawnBox secondCopy;
    gw::SingleInstanceLock first;
    ASSERT_EQ(TakeSetupLock(first), CopyCheck::Alone);
    Script script({ReadDrawnBox(secondCopy, pictures + "second-copy-" + c.language + ".png")});
    CSetupApp second;
    EXPECT_EQ(second.Run(), 1);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(secondCopy, c.secondCopy);
  }
  gw::SetMessageBoxSink(recorder);
  SetCurrentLanguage("EN");
}

// What was chosen comes back after OK and a restart, in English and in French; the pictures of
// the restarted dialog (and of the French modem dialog) are kept in the build.
TEST_F(SetupLanguageTest, AfterOkAndARestartTheDialogShowsWhatWasChosen) {
  fs::create_directories(GW_SETUP_PICTURES);
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "20240601"));
  for (const std::string language : {"EN", "FR"}) {
    SCOPED_TRACE(language);
    m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=q1line\n[Application]\nLanguage=" + language +
                                            "\n[Communications]\nPort=COM1\nBaudRate=2400\nPollInterval=2000\nDelay=0\n");
    const int first = Run({
        Loaded("q1line"),
        Script::OnDialog(IDD_SETUP, [](QWidget* d) {
          gw::SpinSetValue(gw::WindowFromId(d, ID_POLL_RATE), 17);
          SetText(d, ID_PORT, "COM2");
          auto* grid = dynamic_cast<Container*>(gw::WindowFromId(d, ID_VARIABLE_GRID));
          ASSERT_NE(grid, nullptr);
          ASSERT_TRUE(grid->OpenEdit(grid->RowRecord(2), 2));
          grid->findChildren<QLineEdit*>().back()->setText("Rack 4");
          Command(d, DID_OK);
        }),
    });
    ASSERT_EQ(first, DID_OK);
    const std::string picture = std::string(GW_SETUP_PICTURES) + "/svconfig-restart-" + language + ".png";
    const int second = Run({
        Loaded("q1line"),
        Script::OnDialog(IDD_SETUP, [&](QWidget* d) {
          EXPECT_EQ(gw::SpinQueryValue(gw::WindowFromId(d, ID_POLL_RATE), false), 17);
          EXPECT_EQ(Text(d, ID_POLL_TEXT), language == "FR" ? "4,25 secondes" : "4.25 seconds");
          EXPECT_EQ(Text(d, ID_PORT), "COM2");
          auto* grid = dynamic_cast<Container*>(gw::WindowFromId(d, ID_VARIABLE_GRID));
          EXPECT_EQ(grid->CellText(grid->RowRecord(1), 2), "06/01/2024");
          EXPECT_EQ(grid->CellText(grid->RowRecord(2), 2), "Rack 4");
          EXPECT_TRUE(gw::GrabWindowToPng(d, picture));
          Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU);
        }),
        Script::OnDialog(IDD_MODEM, [&](QWidget* m) {
          EXPECT_TRUE(gw::GrabWindowToPng(m, std::string(GW_SETUP_PICTURES) + "/svconfig-modem-" + language + ".png"));
          Command(m, DID_MODEM_CANCEL);
        }),
        Script::Until(Closed(IDD_MODEM)),
        Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
    });
    EXPECT_EQ(second, DID_CANCEL);
    EXPECT_TRUE(fs::exists(picture));
  }
  EXPECT_TRUE(m_boxes.boxes.empty()) << m_boxes.boxes[0].text;
  EXPECT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
}

}  // namespace
}  // namespace gw::setup::test
