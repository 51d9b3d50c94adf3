// The user manager (dialog 132) and the user dialog (133) driven as a user would, with every
// message box recorded; and users they add, change and delete logging in to a running headless
// gwserver on the simulated UPS with the SCRAM exchange.
#include "ServerProcess.h"
#include "SetupFixture.h"
#include "SimulatedUpsProcess.h"

#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "platform/gui/Menu.h"
#include "server/model/AuthFile.h"
#include "server/model/Scram.h"
#include "setup/UserFile.h"
#include "setup/window/PasswordDlg.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"
#include "setup/window/UserListDlg.h"

#include <QLineEdit>
#include <QTest>

#include <arpa/inet.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gw::setup::UserManager;
using Lines = std::vector<std::string>;
using gw::setup::test::Command;
using gw::setup::test::Script;
using gw::setup::test::VisibleDialog;

namespace {

constexpr int kFast = gw::scram::kMinIterations;

// Every message box, answered from a queue (the default button when it is empty).
class RecordingBoxes {
 public:
  // One recorded request: its text, its caption and the style bits, whose icon and button parts
  // IconOf and ButtonsOf split apart.
  struct Box {
    std::string text;
    std::string caption;
    unsigned style = 0;
  };
  // The box is appended to `boxes` before it is answered, so a step can see it while the dialog
  // that raised it is still running. Answers are used in order: with `answers` set to {MBID_NO,
  // MBID_YES}, the first question gets No and the second gets Yes. After that, each box gets the
  // default answer for its style.
  RecordingBoxes() {
    m_previous = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& box) {
      boxes.push_back({box.text, box.caption, box.style});
      if (answers.empty()) return gw::DefaultMessageBoxAnswer(box.style);
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  // Puts back the sink that was active before. As a fixture member, the recorder therefore spans
  // every dialog a test opens.
  ~RecordingBoxes() { gw::SetMessageBoxSink(m_previous); }
  // The installed sink captures `this`, so a copy would still record into the original object.
  // Copying is deleted for that reason.
  RecordingBoxes(const RecordingBoxes&) = delete;
  RecordingBoxes& operator=(const RecordingBoxes&) = delete;

  // The texts shown since the last Take, and forgets them.
  std::vector<std::string> Take() {
    // Keeps only the texts and drops captions and styles. Tests that check a caption or icon read
    // `boxes` directly before calling Take.
    std::vector<std::string> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    boxes.clear();
    return texts;
  }

  // Public so that steps can inspect and count the boxes. DeleteThroughDialog waits for the count
  // to grow past a snapshot.
  std::vector<Box> boxes;
  std::deque<int> answers;

 private:
  gw::MessageBoxSink m_previous;
};

// The low byte of a style holds the icon in its upper four bits and the buttons in its lower four.
// The two masks compare each part on its own against gw::MB_WARNING, gw::MB_YESNO and the like.
unsigned IconOf(unsigned style) { return style & 0x00F0u; }
unsigned ButtonsOf(unsigned style) { return style & 0x000Fu; }

QWidget* Item(QWidget* dialog, int id) { return gw::WindowFromId(dialog, id); }

// Reads the list box in display order. Listed compares whole vectors, so order matters, and an
// empty list gives an empty vector.
Lines ListedNames(QWidget* dialog) {
  Lines names;
  QWidget* list = Item(dialog, ID_USER_LIST);
  for (int i = 0; i < gw::ListItemCount(list); ++i) names.push_back(gw::ListItemText(list, i));
  return names;
}

using Step = Script::Step;

// A step on the user manager while no user dialog is open.
Step OnList(std::function<void(QWidget*)> action) {
  // Reports false without acting until the user manager is shown and no user dialog sits over it.
  // Then it runs the action once and reports the step done, even when an ASSERT inside the action
  // returned early.
  return [action] {
    QWidget* list = VisibleDialog(IDD_USER_LIST);
    if (!list || VisibleDialog(IDD_PASSWORD)) return false;
    action(list);
    return true;
  };
}

// Waits until the user manager lists `names`.
Step Listed(Lines names) {
  // Also requires the user dialog to be closed. The match can therefore only succeed after that
  // dialog has ended and the manager has refilled its list.
  return [names] {
    QWidget* list = VisibleDialog(IDD_USER_LIST);
    return list && !VisibleDialog(IDD_PASSWORD) && ListedNames(list) == names;
  };
}

// Needs only the user dialog, whether it was opened by Add or by Password.
Step OnUserDialog(std::function<void(QWidget*)> action) {
  return [action] {
    QWidget* dialog = VisibleDialog(IDD_PASSWORD);
    if (!dialog) return false;
    action(dialog);
    return true;
  };
}

// Password and confirmation are separate arguments so that tests can type a mismatch.
void Fill(QWidget* dialog, const std::string& name, const std::string& password, const std::string& confirmation) {
  gw::SetWindowText(Item(dialog, ID_USER_NAME), name);
  gw::SetWindowText(Item(dialog, ID_USER_PASSWORD_FIELD), password);
  gw::SetWindowText(Item(dialog, ID_USER_CONFIRM), confirmation);
}

// Opens the user dialog with Add and fills it, then presses OK.
std::vector<Step> AddThroughDialog(const std::string& name, const std::string& password) {
  // Two steps: pressing Add on the manager, then filling the dialog it opens. The second step
  // reports false until that dialog appears.
  return {OnList([](QWidget* list) { Command(list, ID_USER_ADD); }), OnUserDialog([=](QWidget* dialog) {
            Fill(dialog, name, password, password);
            Command(dialog, gw::DID_OK);
          })};
}

// Selects `name` in the list.
Step Select(const std::string& name) {
  // An ASSERT may stand here only because the action returns void. If the name is missing, the
  // assert ends the action, nothing is selected, and later steps act on whatever is selected.
  return OnList([name](QWidget* list) {
    QWidget* box = Item(list, ID_USER_LIST);
    const int index = gw::ListSearch(box, name, true);
    ASSERT_NE(index, gw::LIT_NONE) << name;
    gw::ListSelectItem(box, index);
  });
}

std::vector<Step> ChangeThroughDialog(const std::string& name, const std::string& password) {
  // The name field is left alone, because in change mode the dialog fills it from the selection.
  // Only password and confirmation are typed, and they are typed equal.
  return {Select(name), OnList([](QWidget* list) { Command(list, ID_USER_PASSWORD); }),
          OnUserDialog([=](QWidget* dialog) {
            gw::SetWindowText(Item(dialog, ID_USER_PASSWORD_FIELD), password);
            gw::SetWindowText(Item(dialog, ID_USER_CONFIRM), password);
            Command(dialog, gw::DID_OK);
          })};
}

// Selects `name`, presses Delete and waits for the question.
std::vector<Step> DeleteThroughDialog(const RecordingBoxes& boxes, const std::string& name) {
  // The steps are copied into the Script, so the count lives on the heap and the step that records
  // it and the step that waits on it share it. Suppose one box was shown before Delete is pressed:
  // the snapshot is 1, and the wait passes once the question makes 2. `boxes` is captured by
  // reference, so the recorder must outlive the script.
  auto shown = std::make_shared<std::size_t>(0);
  return {Select(name), OnList([&boxes, shown](QWidget* list) {
            *shown = boxes.boxes.size();
            Command(list, ID_USER_DELETE);
          }),
          [&boxes, shown] { return boxes.boxes.size() > *shown && !VisibleDialog(IDD_PASSWORD); }};
}

// Pressing OK ends the manager's DoModal. Every script passed to RunUserManager ends with this
// step.
Step CloseList() {
  return OnList([](QWidget* list) { Command(list, gw::DID_OK); });
}

// Concatenates the step lists in the order given, so helper sequences and single steps can be
// mixed.
std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs the user manager on `users` through `steps`; the last step must end it.
int RunUserManager(const UserManager& users, std::vector<Step> steps) {
  // The script exists before the modal loop starts and is checked after it returns. If the dialog
  // closed with steps still left, Finished fails the test.
  Script script(std::move(steps));
  CUserListDlg dialog(nullptr, users);
  const int result = dialog.DoModal();
  EXPECT_TRUE(script.Finished());
  return result;
}

// Whether `line` is the user line of `name` for `password`.
bool Verifies(const std::string& line, const std::string& name, const std::string& password) {
  // Returns false if the line does not parse or names another user. The name comparison is exact,
  // so case matters. Otherwise it rebuilds the verifier from `password`, using the salt and
  // iteration count stored in the line itself, and compares stored keys. This lets a line made
  // with any iteration count be checked.
  std::string parsed;
  gw::scram::Verifier verifier;
  if (!gw::ParseAuthLine(line, parsed, verifier) || parsed != name) return false;
  return gw::scram::KeysEqual(gw::scram::MakeVerifier(password, verifier.salt, verifier.iterations).storedKey,
                              verifier.storedKey);
}

unsigned ModeOf(const std::string& path) {
  // Masking with 07777 keeps the permission and special bits, so a result such as 0600u compares
  // only those. If stat fails, the zeroed struct yields 0 and the mode check fails too.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class UserWindowTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite: the Qt application, the svconfig resources the dialogs load,
  // and the setup utility copy.
  static void SetUpTestSuite() {
    gw::test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(gw::LoadProgramResources("svconfig", &error)) << error;
    SelectUtilityCopy(UtilityCopy::Setup);
  }
  // `m_dir` is a member, so each test gets its own directory and its own user file.
  std::string Path() const { return m_dir.File("AuthFile.dat"); }
  UserManager Users() const { return UserManager(Path(), kFast); }
  Lines FileLines() const {
    Lines lines;
    EXPECT_TRUE(gw::ReadTextLines(Path(), lines));
    return lines;
  }

  // A step on the user dialog once a message box was shown.
  Step OnUserDialogAfterBox(std::function<void(QWidget*)> action) {
    // Waits until a box has been recorded as well as the dialog being shown. Earlier boxes must
    // therefore be cleared with Take first, or this step fires at once.
    return [this, action] {
      QWidget* dialog = VisibleDialog(IDD_PASSWORD);
      if (!dialog || m_boxes.boxes.empty()) return false;
      action(dialog);
      return true;
    };
  }

  // Declared before `m_boxes`, so the recorder is destroyed first and the previous sink is
  // restored before the directory goes.
  gw::test::TempDir m_dir;
  // Each test starts with no answers queued, so every box gets its style's default answer unless
  // the test fills `answers`.
  RecordingBoxes m_boxes;
};

TEST_F(UserWindowTest, NoUserFileShowsTheMessageGreysDeleteAndPasswordAndTheFirstAddCreatesIt) {
  // The manager the main dialog opens: "AuthFile.dat" in the working directory, the real
  // iteration count.
  gw::test::ScopedWorkingDirectory cwd(m_dir.Path());
  // The first step runs with the warning already recorded. That shows the warning comes before the
  // empty list is shown.
  Script script(Join({
      {OnList([this](QWidget* list) {
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].text, "No users currently available.");
        EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden Server Setup");
        EXPECT_EQ(IconOf(m_boxes.boxes[0].style), unsigned(gw::MB_WARNING));
        m_boxes.Take();
        EXPECT_EQ(gw::QueryWindowText(list), "Server Setup User Manager");
        EXPECT_EQ(ListedNames(list), Lines{});
        EXPECT_FALSE(gw::IsWindowEnabled(Item(list, ID_USER_DELETE)));
        EXPECT_FALSE(gw::IsWindowEnabled(Item(list, ID_USER_PASSWORD)));
        EXPECT_TRUE(gw::IsWindowEnabled(Item(list, ID_USER_ADD)));
      })},
      AddThroughDialog("operator", "battery backup"),
      {Listed({"operator"}), OnList([](QWidget* list) {
         EXPECT_EQ(gw::ListSelection(Item(list, ID_USER_LIST)), 0);
         EXPECT_TRUE(gw::IsWindowEnabled(Item(list, ID_USER_DELETE)));
         EXPECT_TRUE(gw::IsWindowEnabled(Item(list, ID_USER_PASSWORD)));
       }),
       CloseList()},
  }));
  // SetupUsers opens its manager on "AuthFile.dat" in the working directory, which is why the
  // directory is changed above.
  SetupUsers users;
  users.ShowUsers(nullptr);
  EXPECT_TRUE(script.Finished());
  // Adding the first user raises no further box.
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{});

  const Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Verifies(lines[0], "operator", "battery backup"));
  // A user file the manager creates gets owner-only read and write.
  EXPECT_EQ(ModeOf(Path()), 0600u);
}

TEST_F(UserWindowTest, TheMainDialogsMenuItemOpensTheUserListOfTheServerFolder) {
  // A driver and a Server.ini naming it are written so the main dialog has a configuration to
  // load. The user file is written under Server, and the list it produces shows where the manager
  // looks.
  gw::setup::test::SetupFolder folder;  // the working directory while it lives
  folder.Write("Drivers/velmora.drv",
               gw::setup::test::Driver("Velmora", "PowerWall 1500", "velmora", "Smart", "2400", 1500, 2));
  folder.Write("Server/Server.ini", "[Driver]\nDriverFile=velmora\n");
  ASSERT_TRUE(gw::WriteAuthFile(folder.File("Server/AuthFile.dat"), {gw::MakeAuthLine("alice", "pw", kFast)}));
  Script script({
      Script::OnDialog(IDD_SETUP,
                       [](QWidget* d) {
                         QMenuBar* menu = gw::QueryMenuBar(d);
                         ASSERT_NE(menu, nullptr);
                         EXPECT_TRUE(gw::IsMenuItemEnabled(menu, IDM_USER_MANAGER));
                         Command(d, IDM_USER_MANAGER, gw::CMDSRC_MENU);
                       }),
      Listed({"alice"}),
      OnList([](QWidget* list) {
        // The manager is owned by the main dialog, not opened without a parent.
        EXPECT_EQ(gw::QueryOwner(list), VisibleDialog(IDD_SETUP));
        Command(list, gw::DID_OK);
      }),
      [] { return !VisibleDialog(IDD_USER_LIST); },
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, gw::DID_CANCEL); }),
  });
  SetupUsers users;
  SetupPlugins plugins;
  plugins.users = &users;
  CSetupDlg dialog(nullptr, plugins);
  EXPECT_EQ(dialog.DoModal(), gw::DID_CANCEL);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{});
}

TEST_F(UserWindowTest, TheUserDialogHidesThePasswordAndKeepsItsLimits) {
  // The stored name is longer than the 11 characters the name field accepts.
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {gw::MakeAuthLine("a-longer-name-than-eleven", "pw", kFast)}));
  const int result = RunUserManager(
      Users(), {OnList([](QWidget* list) { Command(list, ID_USER_ADD); }), OnUserDialog([](QWidget* dialog) {
                  EXPECT_EQ(gw::QueryWindowText(dialog), "Update User Information");
                  const auto* name = qobject_cast<QLineEdit*>(Item(dialog, ID_USER_NAME));
                  const auto* password = qobject_cast<QLineEdit*>(Item(dialog, ID_USER_PASSWORD_FIELD));
                  const auto* confirmation = qobject_cast<QLineEdit*>(Item(dialog, ID_USER_CONFIRM));
                  ASSERT_TRUE(name && password && confirmation);
                  EXPECT_EQ(name->echoMode(), QLineEdit::Normal);
                  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
                  EXPECT_EQ(confirmation->echoMode(), QLineEdit::Password);
                  // The limits are 11 characters for the name and 64 for each password field.
                  EXPECT_EQ(name->maxLength(), 11);
                  EXPECT_EQ(password->maxLength(), 64);
                  EXPECT_EQ(confirmation->maxLength(), 64);
                  EXPECT_EQ(dialog->focusWidget(), name);
                  Command(dialog, DID_PASSWORD_CANCEL);  // ends the dialog with its id
                }),
                // A name longer than the field is still changed under its whole name.
                OnList([](QWidget* list) { Command(list, ID_USER_PASSWORD); }), OnUserDialog([](QWidget* dialog) {
                  // The field shows only the first 11 characters. Yet the file line below is
                  // rewritten under the full stored name, so a change follows the selection and
                  // not the field's truncated text.
                  EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_NAME)), "a-longer-na");
                  EXPECT_EQ(dialog->focusWidget(), Item(dialog, ID_USER_PASSWORD_FIELD));
                  Fill(dialog, "a-longer-na", "new", "new");
                  Command(dialog, gw::DID_OK);
                }),
                Listed({"a-longer-name-than-eleven"}), CloseList()});
  // DoModal returns the id that CloseList sent.
  EXPECT_EQ(result, gw::DID_OK);
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{});
  const Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Verifies(lines[0], "a-longer-name-than-eleven", "new"));
}

TEST_F(UserWindowTest, NamesDifferingInLetterCaseOrWithWildcardsAreNewUsersAnExactOneIsADuplicate) {
  // The only stored user is the lower-case "ab".
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {gw::MakeAuthLine("ab", "pw", kFast)}));
  RunUserManager(Users(), Join({
                              AddThroughDialog("AB", "pw1"),
                              {Listed({"ab", "AB"})},
                              AddThroughDialog("a*", "pw2"),
                              {Listed({"ab", "AB", "a*"})},
                              AddThroughDialog("ab", "pw3"),
                              // Refused: the dialog stays open with the typed texts.
                              {OnUserDialogAfterBox([this](QWidget* dialog) {
                                 // "AB" and "a*" were accepted as new users. Only the exact name
                                 // produced a box, and the dialog kept both the name and the
                                 // password typed.
                                 ASSERT_EQ(m_boxes.boxes.size(), 1u);
                                 EXPECT_EQ(m_boxes.boxes[0].text, "Cannot add duplicate username : ab");
                                 EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden Server Setup");
                                 EXPECT_EQ(IconOf(m_boxes.boxes[0].style), unsigned(gw::MB_WARNING));
                                 m_boxes.Take();
                                 EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_NAME)), "ab");
                                 EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_PASSWORD_FIELD)), "pw3");
                                 Command(dialog, gw::DID_CANCEL);
                               }),
                               Listed({"ab", "AB", "a*"}), CloseList()},
                          }));
  // New users are appended after the existing line, in the order they were added.
  const Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(Verifies(lines[0], "ab", "pw"));
  EXPECT_TRUE(Verifies(lines[1], "AB", "pw1"));
  EXPECT_TRUE(Verifies(lines[2], "a*", "pw2"));
}

TEST_F(UserWindowTest, AConfirmationThatDiffersInAnyCharacterIsRefused) {
  const struct {
    const char* password;
    const char* confirmation;
  } cases[] = {{"Secret", "secret"}, {"secret", "secreT"}, {"secret", "secret "}, {"secret", "secre"}, {"s*", "sx"}};
  // An empty user file means no warning box about missing users comes before the one each case
  // expects.
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " / " + c.confirmation);
    // Each case opens a fresh manager on the same file. Because every case is refused, the file is
    // still empty when the next case starts.
    RunUserManager(Users(),
                   {OnList([](QWidget* list) { Command(list, ID_USER_ADD); }), OnUserDialog([&](QWidget* dialog) {
                      Fill(dialog, "carol", c.password, c.confirmation);
                      Command(dialog, gw::DID_OK);
                    }),
                    OnUserDialogAfterBox([this](QWidget* dialog) {
                      ASSERT_EQ(m_boxes.boxes.size(), 1u);
                      EXPECT_EQ(m_boxes.boxes[0].text, "Password not confirmed, please retry.");
                      // The caption here is "Gridwarden", unlike the "Gridwarden Server Setup"
                      // caption on the other warnings.
                      EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden");
                      EXPECT_EQ(IconOf(m_boxes.boxes[0].style), unsigned(gw::MB_WARNING));
                      m_boxes.Take();
                      // Both password fields emptied, the name kept, the focus on the password.
                      EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_NAME)), "carol");
                      EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_PASSWORD_FIELD)), "");
                      EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_CONFIRM)), "");
                      EXPECT_EQ(dialog->focusWidget(), Item(dialog, ID_USER_PASSWORD_FIELD));
                      Command(dialog, gw::DID_CANCEL);
                    }),
                    Listed({}), CloseList()});
    EXPECT_EQ(m_dir.Read("AuthFile.dat"), "");
  }
}

TEST_F(UserWindowTest, BlanksAroundNameAndPasswordAreDroppedANameOfBlanksIsRefused) {
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {}));
  RunUserManager(Users(),
                 Join({{OnList([](QWidget* list) { Command(list, ID_USER_ADD); }), OnUserDialog([](QWidget* dialog) {
                          // A name made only of blanks counts as empty. It draws the information
                          // box, not the warning, and the field still holds the three blanks.
                          Fill(dialog, "   ", "pw", "pw");
                          Command(dialog, gw::DID_OK);
                        }),
                        OnUserDialogAfterBox([this](QWidget* dialog) {
                          ASSERT_EQ(m_boxes.boxes.size(), 1u);
                          EXPECT_EQ(m_boxes.boxes[0].text, "Please fill in username and password.");
                          EXPECT_EQ(IconOf(m_boxes.boxes[0].style), unsigned(gw::MB_INFORMATION));
                          m_boxes.Take();
                          EXPECT_EQ(gw::QueryWindowText(Item(dialog, ID_USER_NAME)), "   ");
                          // The same dialog, now with blanks around both.
                          Fill(dialog, "  carol ", " pass word  ", " pass word  ");
                          Command(dialog, gw::DID_OK);
                        })},
                       {Listed({"carol"}), CloseList()}}));
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{});
  const Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Verifies(lines[0], "carol", "pass word"));
}

TEST_F(UserWindowTest, EmptyFieldsTakeTheFocusAndANameTheListCannotHoldIsRefused) {
  const struct {
    const char* name;
    const char* password;
    const char* confirmation;
    int focus;
  } cases[] = {
      {"", "pw", "pw", ID_USER_NAME}, {"dave", "", "pw", ID_USER_PASSWORD_FIELD}, {"dave", "pw", "", ID_USER_CONFIRM}};
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {}));
  // The user dialog opens once. Every refused OK below leaves the same dialog open for the next
  // case.
  std::vector<Step> steps = {OnList([](QWidget* list) { Command(list, ID_USER_ADD); })};
  for (const auto& c : cases) {
    steps.push_back(OnUserDialog([&c](QWidget* dialog) {
      Fill(dialog, c.name, c.password, c.confirmation);
      // Moves the focus away from the expected field before pressing OK: to the name when
      // confirmation is expected, to confirmation otherwise. The dialog therefore has to move the
      // focus itself.
      gw::SetFocus(Item(dialog, ID_USER_CONFIRM == c.focus ? ID_USER_NAME : ID_USER_CONFIRM));
      Command(dialog, gw::DID_OK);
    }));
    // Waits until the focus reaches the field named by the case. `c` refers into `cases`, which
    // outlives the modal run.
    steps.push_back([&c] {
      QWidget* dialog = VisibleDialog(IDD_PASSWORD);
      return dialog && dialog->focusWidget() == Item(dialog, c.focus);
    });
  }
  // Names containing either of these characters are refused with a single message, and the dialog
  // stays open.
  for (const char* name : {"da:ve", "da|ve"}) {
    steps.push_back(OnUserDialog([name](QWidget* dialog) {
      Fill(dialog, name, "pw", "pw");
      Command(dialog, gw::DID_OK);
    }));
    steps.push_back(OnUserDialogAfterBox([this, name](QWidget*) {
      EXPECT_EQ(m_boxes.Take(),
                std::vector<std::string>{"A user name cannot hold a colon, a vertical bar or a control character."})
          << name;
    }));
  }
  steps.push_back(OnUserDialog([](QWidget* dialog) { Command(dialog, gw::DID_CANCEL); }));
  steps.push_back(CloseList());
  RunUserManager(Users(), steps);
  // Nothing was written, so the file is still empty.
  EXPECT_EQ(m_dir.Read("AuthFile.dat"), "");
}

TEST_F(UserWindowTest, DeletingLeavesEmptyLinesInPlaceAddingAndChangingDropThem) {
  const std::string alice = gw::MakeAuthLine("alice", "pw", kFast);
  const std::string bob = gw::MakeAuthLine("bob", "pw", kFast);
  // CRLF endings, empty lines, and a line that is not a user record. Mode 0644 shows the rewrite
  // resets the permissions.
  m_dir.Write("AuthFile.dat", "\r\n" + alice + "\r\n\r\nold-form-record\r\n" + bob + "\r\n\r\n");
  ASSERT_EQ(::chmod(Path().c_str(), 0644), 0);

  // The first Delete question is answered No and the second Yes, so bob survives once and is then
  // removed.
  m_boxes.answers = {gw::MBID_NO, gw::MBID_YES};
  RunUserManager(Users(), Join({{Listed({"alice", "bob"})},
                                DeleteThroughDialog(m_boxes, "bob"),  // No
                                DeleteThroughDialog(m_boxes, "bob"),  // Yes
                                {Listed({"alice"}), CloseList()}}));
  ASSERT_EQ(m_boxes.boxes.size(), 2u);
  for (const auto& box : m_boxes.boxes) {
    EXPECT_EQ(box.text, "Delete bob?");
    EXPECT_EQ(IconOf(box.style), unsigned(gw::MB_QUERY));
    EXPECT_EQ(ButtonsOf(box.style), unsigned(gw::MB_YESNO));
  }
  m_boxes.Take();
  // Deletion rewrites the file with LF endings and removes only bob's line. The lines before it,
  // the record that is not a user, and the trailing empty line stay in place. The mode becomes
  // 0600 even though the file started at 0644.
  EXPECT_EQ(m_dir.Read("AuthFile.dat"), "\n" + alice + "\n\nold-form-record\n\n");
  EXPECT_EQ(ModeOf(Path()), 0600u);

  // A password change rewrites the file without its empty lines. It keeps the record that is not a
  // user, which the list never showed.
  RunUserManager(Users(), Join({ChangeThroughDialog("alice", "new"), {Listed({"alice"}), CloseList()}}));
  Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Verifies(lines[0], "alice", "new"));
  EXPECT_EQ(lines[1], "old-form-record");

  // An add to a file with empty lines around bob also drops them, leaving two lines.
  m_dir.Write("AuthFile.dat", "\n" + bob + "\n\n");
  RunUserManager(Users(), Join({AddThroughDialog("carol", "pw"), {Listed({"bob", "carol"}), CloseList()}}));
  EXPECT_EQ(FileLines().size(), 2u);
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{});
}

TEST_F(UserWindowTest, ChangingThePasswordOfAUserNoLongerInTheFileSaysSoAndRefillsTheList) {
  const std::string bob = gw::MakeAuthLine("bob", "pw", kFast);
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {gw::MakeAuthLine("alice", "pw", kFast), bob}));
  // The user file is replaced after alice was selected but before Password is pressed. The dialog
  // still opens with alice filled in.
  RunUserManager(Users(), {Listed({"alice", "bob"}), Select("alice"), OnList([this, bob](QWidget* list) {
                             // Someone else takes alice out meanwhile.
                             ASSERT_TRUE(gw::WriteAuthFile(Path(), {bob}));
                             Command(list, ID_USER_PASSWORD);
                           }),
                           OnUserDialog([](QWidget* dialog) {
                             gw::SetWindowText(Item(dialog, ID_USER_PASSWORD_FIELD), "new");
                             gw::SetWindowText(Item(dialog, ID_USER_CONFIRM), "new");
                             Command(dialog, gw::DID_OK);
                           }),
                           Listed({"bob"}), CloseList()});
  // On OK the manager reports the missing user, writes nothing, and refills the list from the
  // file. That leaves only bob.
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{"This user is no longer in the authorization file : alice"});
  EXPECT_EQ(FileLines(), Lines{bob});
}

TEST_F(UserWindowTest, ChangeModeKeepsTheFocusOffTheName) {
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {gw::MakeAuthLine("alice", "pw", kFast)}));
  RunUserManager(Users(), {OnList([](QWidget* list) { Command(list, ID_USER_PASSWORD); }),
                           [] {
                             // Clicking into the name field sends the focus on to the password.
                             QWidget* dialog = VisibleDialog(IDD_PASSWORD);
                             if (!dialog) return false;
                             // The focus only settles in an active window. The step reports false
                             // and is tried again until activation succeeds within the 100 ms
                             // wait.
                             dialog->activateWindow();
                             if (!QTest::qWaitForWindowActive(dialog, 100)) return false;
                             gw::SetFocus(Item(dialog, ID_USER_NAME));
                             return QApplication::focusWidget() == Item(dialog, ID_USER_PASSWORD_FIELD);
                           },
                           OnUserDialog([](QWidget* dialog) { Command(dialog, gw::DID_CANCEL); }), CloseList()});
  // Cancel kept the old password.
  EXPECT_TRUE(Verifies(FileLines().at(0), "alice", "pw"));
}

TEST_F(UserWindowTest, MessagesAreTranslatedNamesAreNot) {
  std::string language;
  // The real language file is copied into a folder of the test's own, and the translation settings
  // are pointed there. They are restored right after the run.
  ASSERT_TRUE(gw::ReadTextFile(std::string(GW_RESOURCES_DIR) + "/gward/client.lng", language));
  m_dir.Write("lng/client.lng", language);
  // A user named like the word "Delete" shows that names are passed through untranslated, both in
  // the message and in the question.
  ASSERT_TRUE(gw::WriteAuthFile(Path(), {gw::MakeAuthLine("Delete", "pw", kFast)}));
  const std::string folder = TranslationFolder();
  SetTranslationFolder(m_dir.File("lng"));
  SetCurrentLanguage("GE");
  // The Delete question is answered No, so the user stays. The duplicate warning from the
  // attempted add is the first box.
  m_boxes.answers = {gw::MBID_NO};
  RunUserManager(Users(), Join({AddThroughDialog("Delete", "pw"),
                                {OnUserDialog([](QWidget* dialog) { Command(dialog, gw::DID_CANCEL); })},
                                DeleteThroughDialog(m_boxes, "Delete"),
                                {CloseList()}}));
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
  ASSERT_EQ(m_boxes.boxes.size(), 2u);
  // The translated texts are compared as UTF-8 bytes.
  EXPECT_EQ(m_boxes.boxes[0].text, "Doppelter Benutzername kann nicht hinzugef\xC3\xBCgt werden : Delete");
  EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden-Server-Einrichtung");
  EXPECT_EQ(m_boxes.boxes[1].text, "L\xC3\xB6schen Delete?");
}

// --- A user the dialogs add, change and delete, against a running server ---

// A raw protocol client on the loopback address: sends text, reads messages ("||"-ended).
class ProtocolClient {
 public:
  // Connects in the constructor and records failure in `m_connected`. The descriptor is closed in
  // the destructor even when the connect failed. SOCK_CLOEXEC keeps it from being inherited by
  // processes started afterwards.
  explicit ProtocolClient(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~ProtocolClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ProtocolClient(const ProtocolClient&) = delete;
  ProtocolClient& operator=(const ProtocolClient&) = delete;

  bool Connected() const { return m_connected; }
  bool Send(const std::string& text) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A partial send
    // counts as failure.
    return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // The next message without its "||"; "" when none comes whole within 30 s.
  std::string Next() {
    // The deadline is set once per call, so all rounds of polling together stay within 30 s.
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      // Checks what is already buffered before reading again. With "101,x||102,y|" buffered, the
      // call returns "101,x" and keeps "102,y|" for the next one.
      const auto end = m_pending.find("||");
      if (end != std::string::npos) {
        std::string message = m_pending.substr(0, end);
        m_pending.erase(0, end + 2);
        return message;
      }
      // The remaining time is recomputed each round. A timeout, a poll error, an orderly close
      // (recv returns 0) or a receive error all yield "".
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd ready{m_fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
      char buffer[4096];
      const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (count <= 0) return {};
      m_pending.append(buffer, static_cast<std::size_t>(count));
    }
  }
  // Skips other messages (the status notices every connection receives) up to one that begins
  // with one of `prefixes`; "" when none comes.
  std::string NextOf(std::initializer_list<const char*> prefixes) {
    // The prefix test is rfind at position 0. An empty result ends the search as if nothing came,
    // which includes an empty message between two separators.
    for (;;) {
      const std::string message = Next();
      if (message.empty()) return message;
      for (const char* prefix : prefixes) {
        if (message.rfind(prefix, 0) == 0) return message;
      }
    }
  }

 private:
  int m_fd = -1;
  bool m_connected = false;
  // Bytes received but not yet ended by "||". They may hold the start of the next message.
  std::string m_pending;
};

// One login on a fresh connection: "105" with the server's signature checked, "106", or what
// went wrong.
std::string LogIn(int port, const std::string& name, const std::string& password) {
  // A new connection per login, so each attempt starts the exchange afresh and earlier refusals do
  // not carry over.
  ProtocolClient client(port);
  if (!client.Connected()) return "no connection";
  // Sends the client hello and waits for the "101," reply, skipping other messages. Only then is
  // the SCRAM start sent as a "104" message.
  client.Send("100,10,1,3,SETUPTEST||");
  if (client.NextOf({"101,"}).empty()) return "no hello";
  gw::scram::ClientExchange exchange(name, password);
  client.Send("104," + exchange.Start() + "||");
  // Both rounds accept a success, a refusal or a challenge. A refusal to the first message ends
  // the login at once.
  auto answer = [&client] { return client.NextOf({"105", "106", "108,"}); };
  const std::string challenge = answer();
  if (challenge.rfind("106,", 0) == 0) return "106";
  if (challenge.rfind("108,", 0) != 0) return "no challenge: " + challenge;
  // Removes the "108," prefix before the challenge reaches the exchange. An empty optional means
  // the exchange rejected the challenge.
  const auto proof = exchange.Finish(challenge.substr(4));
  if (!proof) return "bad challenge: " + challenge;
  client.Send("104," + *proof + "||");
  const std::string verdict = answer();
  // Only this exact refusal text counts as "106" at the second round. Any other message is
  // reported with its text.
  if (verdict == "106,Invalid username/password") return "106";
  if (verdict.rfind("105,", 0) != 0) return "no verdict: " + verdict;
  // "105" counts only when the server's final message also verifies, so a server that accepts
  // without knowing the key is caught.
  return exchange.Verify(verdict.substr(4)) ? "105" : "105 with a wrong server signature";
}

TEST_F(UserWindowTest, UsersTheDialogsKeepLogInToARunningServer) {
  const std::string server = m_dir.File("install/Server");
  // The install tree holds the Server folder, a NETCHIME folder and the driver named in
  // Server.ini. The profile points the server at it through InstallDirectory.
  fs::create_directories(server);
  fs::create_directories(m_dir.File("install/NETCHIME"));
  m_dir.Write("install/Drivers/q1line.drv", gw::setup::test::ReadResource("Drivers/q1line.drv"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.File("install")));
  // Nothing reaches beyond the test: the LAN software and the shutdown command are stand-ins.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", "/bin/true"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", "/bin/true"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", "/bin/true"));
  // The simulated UPS supplies the port written into Server.ini. ListingPort=0 leaves the server
  // to choose its TCP port, which is read from its output below.
  gw::test::SimulatedUpsProcess ups;
  ASSERT_FALSE(ups.Port().empty());
  m_dir.Write("install/Server/Server.ini",
              "[Driver]\r\nDriverFile=q1line\r\n\r\n[Application]\r\nListeningPort=0\r\n\r\n"
              "[Communications]\r\nPort=" +
                  ups.Port() + "\r\nPollInterval=250\r\n\r\n");

  // The user is added in the server folder, as the setup program runs there.
  {
    // Here the manager gets the relative file name, so the file lands in the server folder. The
    // later runs use the full path to the same file.
    gw::test::ScopedWorkingDirectory cwd(server);
    RunUserManager(UserManager(gw::setup::kUserFileName),
                   Join({AddThroughDialog("operator", "battery backup"), {Listed({"operator"}), CloseList()}}));
  }
  // The file does not exist yet, so the manager warns before the add.
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{"No users currently available."});

  gw::test::ServerProcess process(server);
  ASSERT_TRUE(process.WaitForOutput(")."));
  const auto at = process.Output().find("clients on TCP port ");
  ASSERT_NE(at, std::string::npos) << process.Output();
  // 20 is the length of "clients on TCP port ". std::stoi reads the digits that follow and stops
  // at the first other character.
  const int port = std::stoi(process.Output().substr(at + 20));

  // The right password logs in, while a wrong password and a name differing only in case are
  // refused.
  EXPECT_EQ(LogIn(port, "operator", "battery backup"), "105");
  EXPECT_EQ(LogIn(port, "operator", "battery"), "106");
  EXPECT_EQ(LogIn(port, "Operator", "battery backup"), "106");

  // A new password: the server reads the list at the next login.
  RunUserManager(UserManager(server + "/AuthFile.dat"),
                 Join({ChangeThroughDialog("operator", "mains restored"), {Listed({"operator"}), CloseList()}}));
  // The new password works without restarting the server, and the old one no longer does.
  EXPECT_EQ(LogIn(port, "operator", "mains restored"), "105");
  EXPECT_EQ(LogIn(port, "operator", "battery backup"), "106");

  // The Delete question is answered Yes, so the user is removed and its next login is refused.
  m_boxes.answers = {gw::MBID_YES};
  RunUserManager(UserManager(server + "/AuthFile.dat"),
                 Join({DeleteThroughDialog(m_boxes, "operator"), {Listed({}), CloseList()}}));
  EXPECT_EQ(LogIn(port, "operator", "mains restored"), "106");
  EXPECT_EQ(m_boxes.Take(), std::vector<std::string>{"Delete operator?"});

  // The profile keys written at the start are removed so that later tests do not see them.
  for (const char* key : {"InstallDirectory", "ShutdownCommand"}) gw::ProfileDeleteKey("Gridwarden", key);
  for (const char* key : {"NetProgram", "MessageCommand"}) gw::ProfileDeleteKey("Gridwarden LAN", key);
}

}  // namespace
