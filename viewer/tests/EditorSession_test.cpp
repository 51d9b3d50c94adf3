// The viewer's open, new, save, save-as and leave decisions against a recording host.
#include "viewer/EditorSession.h"

#include "TestSupport.h"
#include "viewer/ViewerTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace gw::viewer {
namespace {

// One message box as the session asked for it; tests read them back by style.
struct Box {
  std::uint32_t id;
  std::string text;
  int style;
};

// The edit window, message boxes and file dialog of a test: answers come from queues, and a
// box or dialog nobody scripted fails the test.
class FakeHost final : public EditorHost {
 public:
  // Boxes that are not questions are answered 1. An unscripted question fails the test and is
  // answered 7, the No answer, so the run can go on.
  int ShowMessage(std::uint32_t stringId, const std::string& text, int style) override {
    boxes.push_back({stringId, text, style});
    if (style != kStyleQuestion) return 1;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return 7;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Every choice is recorded so tests can check the title, button and initial path. An unscripted
  // dialog fails the test and answers as a cancelled dialog would.
  std::optional<std::string> ChooseFile(const FileChoice& choice) override {
    choices.push_back(choice);
    if (files.empty()) {
      ADD_FAILURE() << "unexpected file dialog: " << choice.title;
      return std::nullopt;
    }
    auto file = files.front();
    files.pop_front();
    return file;
  }
  bool IsModified() const override { return modified; }
  std::string Text() const override { return text; }
  // Loading clears the changed mark, as WindowHost does after setPlainText.
  void SetText(std::string_view t) override {
    text = std::string(t);
    modified = false;
  }
  void MarkUnchanged() override { modified = false; }
  void SetTitle(const std::string& frame, const std::string& taskList) override {
    frameTitle = frame;
    taskTitle = taskList;
  }
  void SetStatus(const std::string& t) override { status = t; }

  // Stands in for the user typing: the text is replaced and marked changed.
  void Type(const std::string& t) {
    text = t;
    modified = true;
  }
  // A box with a string id shows as that id and one without it as its text, so the overwrite
  // question appears as "907" and the save question as its words.
  std::vector<std::string> Questions() const {
    std::vector<std::string> q;
    for (const Box& b : boxes) {
      if (b.style == kStyleQuestion) q.push_back(b.id != 0 ? std::to_string(b.id) : b.text);
    }
    return q;
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> w;
    for (const Box& b : boxes) {
      if (b.style == kStyleWarning) w.push_back(b.text);
    }
    return w;
  }

  std::string text;
  bool modified = false;
  std::vector<Box> boxes;
  // Both queues are consumed from the front, one entry per question or dialog, in the order the
  // session asks.
  std::deque<int> answers;
  std::vector<FileChoice> choices;
  std::deque<std::optional<std::string>> files;
  std::string frameTitle;
  std::string taskTitle;
  std::string status;
};

// The same values as kAnswerYes and kAnswerNo.
constexpr int kYes = 6;
constexpr int kNo = 7;

class EditorSessionTest : public ::testing::Test {
 protected:
  // Writes the file into the temporary folder first, then opens it and expects the open to
  // succeed.
  std::string Open(const std::string& name, const std::string& bytes) {
    const std::string path = dir.Write(name, bytes);
    EXPECT_EQ(session.FileOpen(&path).outcome, Outcome::Done);
    return path;
  }

  test::TempDir dir;
  FakeHost host;
  // host is declared before session, so it is built first, and the session's reference to it is
  // valid from the start.
  EditorSession session{host};
};

TEST_F(EditorSessionTest, OpeningAFileShowsItsTextAndNamesItInTheTitle) {
  // The file's CRLF line ends reach the host as bare line feeds.
  const std::string path = Open("readme.txt", "one\r\ntwo\r\n");
  EXPECT_EQ(host.text, "one\ntwo\n");
  EXPECT_FALSE(host.modified);
  EXPECT_EQ(session.CurrentFile(), path);
  EXPECT_EQ(host.frameTitle, "VLEDIT - " + path);
  EXPECT_EQ(host.taskTitle, path);
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(EditorSessionTest, AFileThatCannotBeOpenedChangesNothing) {
  const std::string path = Open("first.txt", "first");
  fs::create_directory(dir.File("folder"));
  // The bytes of program.bin must still be as written after the failed open below.
  const std::string binary = dir.Write("program.bin", std::string("\x7f" "ELF\0\0\1", 7));
  struct Case {
    std::string path;
    int error;
  };
  // A missing file, a folder and a file the session will not take each fail with their own error
  // code and warning, while the text and the current file stay as they were.
  for (const Case& c : {Case{dir.File("missing.txt"), ENOENT}, Case{dir.File("folder"), EISDIR}, Case{binary, EINVAL}}) {
    SCOPED_TRACE(c.path);
    host.boxes.clear();
    const OpenOutcome result = session.OpenAndReport(&c.path);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(host.Warnings(), std::vector<std::string>{OpenErrorText(c.error)});
    EXPECT_EQ(host.text, "first");
    EXPECT_EQ(session.CurrentFile(), path);
  }
  EXPECT_EQ(dir.Read("program.bin"), std::string("\x7f" "ELF\0\0\1", 7));

  // The file dialog cancelled: nothing at all.
  host.boxes.clear();
  // nullopt is a cancelled dialog: no warning, and no open.
  host.files = {std::nullopt};
  EXPECT_EQ(session.OpenAndReport(nullptr).outcome, Outcome::Cancelled);
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_EQ(host.choices.size(), 1u);
  EXPECT_FALSE(host.choices[0].save);
  EXPECT_EQ(host.choices[0].title, "Open a Text File");
  EXPECT_EQ(host.choices[0].button, "~Open");
}

TEST_F(EditorSessionTest, OpeningOverChangedTextAsksAndACancelledSaveKeepsTheText) {
  Open("first.txt", "first");
  const std::string second = dir.Write("second.txt", "second");
  host.Type("changed");
  // Yes to the save question with no file name chosen cancels the whole open, keeping the changed
  // text and the current file.
  host.answers = {kYes};
  host.files = {std::nullopt};  // the Save As dialog is cancelled
  EXPECT_EQ(session.FileOpen(&second).outcome, Outcome::Cancelled);
  EXPECT_EQ(host.Questions(), std::vector<std::string>{"Do you want to save changes?"});
  EXPECT_EQ(host.text, "changed");
  EXPECT_TRUE(host.modified);
  EXPECT_EQ(session.CurrentFile(), dir.File("first.txt"));

  // No drops the change unsaved: the second file opens and the first is not written.
  host.answers = {kNo};
  EXPECT_EQ(session.FileOpen(&second).outcome, Outcome::Done);
  EXPECT_EQ(host.text, "second");
  EXPECT_EQ(dir.Read("first.txt"), "first");
}

TEST_F(EditorSessionTest, NewAsksAboutChangesAndStartsAnUntitledText) {
  const std::string path = Open("notes.txt", "notes");
  // Unchanged: no question.
  EXPECT_TRUE(session.FileNew(true));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.text, "");
  EXPECT_EQ(session.CurrentFile(), "");
  EXPECT_EQ(host.frameTitle, "Velmora Gridwarden Readme");
  EXPECT_EQ(host.taskTitle, "Velmora Gridwarden Readme");
  EXPECT_EQ(host.status, "Untitled");

  // Changed, Yes: the save asks for a name even when the text has a file.
  Open("notes.txt", "notes");
  host.Type("more notes");
  host.answers = {kYes};
  host.files = {dir.File("saved.txt")};
  EXPECT_TRUE(session.FileNew(true));
  ASSERT_EQ(host.choices.size(), 1u);
  EXPECT_TRUE(host.choices[0].save);
  EXPECT_EQ(host.choices[0].title, "Saving a File");
  EXPECT_EQ(host.choices[0].button, "~Save");
  // The save dialog starts at the current file's path.
  EXPECT_EQ(host.choices[0].initialPath, path);
  EXPECT_EQ(dir.Read("saved.txt"), "more notes");
  EXPECT_EQ(host.text, "");

  // Changed, No: the text goes and nothing is written.
  host.Type("dropped");
  host.answers = {kNo};
  EXPECT_TRUE(session.FileNew(true));
  EXPECT_EQ(host.text, "");
  EXPECT_FALSE(fs::exists(dir.File("dropped.txt")));
}

// A question closed without a choice (Escape, its window's Close) keeps the changed text
// wherever it is asked: nothing is written, nothing replaced, the program stays.
TEST_F(EditorSessionTest, TheSaveQuestionClosedWithoutAChoiceKeepsTheChangedText) {
  struct Case {
    const char* name;
    // true when the session lets the changed text go.
    std::function<bool(EditorSession&, const std::string& other)> run;  // true: the text may go
  };
  const std::vector<Case> cases = {
      {"New", [](EditorSession& s, const std::string&) { return s.FileNew(true); }},
      {"Open", [](EditorSession& s, const std::string& other) {
         return s.FileOpen(&other).outcome == Outcome::Done;
       }},
      {"Leave", [](EditorSession& s, const std::string&) { return s.ConfirmLeave(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir scratch;
    FakeHost h;
    EditorSession s(h);
    const std::string path = scratch.Write("file.txt", "old");
    const std::string other = scratch.Write("other.txt", "other");
    ASSERT_EQ(s.FileOpen(&path).outcome, Outcome::Done);
    h.Type("typed X");
    // The answer for a question closed without a choice.
    h.answers = {kAnswerCancel};
    EXPECT_FALSE(c.run(s, other));
    EXPECT_EQ(h.Questions(), std::vector<std::string>{"Do you want to save changes?"});
    EXPECT_EQ(h.text, "typed X");
    EXPECT_TRUE(h.modified);
    EXPECT_TRUE(h.choices.empty());
    EXPECT_EQ(s.CurrentFile(), path);
    EXPECT_EQ(scratch.Read("file.txt"), "old");
  }
}

TEST_F(EditorSessionTest, SaveWritesTheCurrentFileInItsOwnForm) {
  // Non-ASCII bytes and CRLF line ends: the save must write the file back in exactly this form.
  const std::string latin1Crlf = "Gr\xFC\xDF" "e\r\nzwei\r\n";
  const std::string path = Open("latin.txt", latin1Crlf);
  host.Type(host.text + "drei\n");
  EXPECT_EQ(session.FileSave(), Outcome::Done);
  // The appended line's line feed is written back as CRLF, matching the file.
  EXPECT_EQ(dir.Read("latin.txt"), latin1Crlf + "drei\r\n");
  EXPECT_FALSE(host.modified);
  EXPECT_EQ(host.status, "File has been saved");
  EXPECT_EQ(host.frameTitle, "VLEDIT - " + path);
  EXPECT_TRUE(host.choices.empty());
}

TEST_F(EditorSessionTest, SaveWithoutAFileAsksForOneAndCancelSavesNothing) {
  host.Type("new text");
  host.files = {std::nullopt};
  // Without a file, Save opens the file dialog; cancelling it leaves the text changed.
  EXPECT_EQ(session.FileSave(), Outcome::Cancelled);
  EXPECT_TRUE(host.modified);
  host.files = {dir.File("new.txt")};
  EXPECT_EQ(session.FileSave(), Outcome::Done);
  EXPECT_EQ(dir.Read("new.txt"), "new text");
  EXPECT_EQ(session.CurrentFile(), dir.File("new.txt"));
}

TEST_F(EditorSessionTest, DecliningTheOverwriteAndCancellingTheSecondDialogSavesNothing) {
  const std::string current = Open("current.txt", "current");
  const std::string other = dir.Write("other.txt", "other file");
  host.Type("edited");
  // The first dialog picks an existing file and the second, after the No below, is cancelled.
  host.files = {other, std::nullopt};
  host.answers = {kNo};
  EXPECT_EQ(session.FileSaveAs(), Outcome::Cancelled);
  // Only the overwrite question, by its string id, is asked.
  EXPECT_EQ(host.Questions(), std::vector<std::string>{"907"});
  EXPECT_EQ(dir.Read("other.txt"), "other file");
  EXPECT_EQ(dir.Read("current.txt"), "current");
  EXPECT_EQ(session.CurrentFile(), current);
  EXPECT_TRUE(host.modified);

  // The next Save writes the current file, never the declined one.
  EXPECT_EQ(session.FileSave(), Outcome::Done);
  EXPECT_EQ(dir.Read("current.txt"), "edited");
  EXPECT_EQ(dir.Read("other.txt"), "other file");
}

TEST_F(EditorSessionTest, AfterNoTheSecondChoiceAloneIsSaved) {
  Open("current.txt", "current");
  dir.Write("other.txt", "other file");
  host.Type("edited");
  // No to overwriting other.txt opens a second dialog, and third.txt is written instead.
  host.files = {dir.File("other.txt"), dir.File("third.txt")};
  host.answers = {kNo};
  EXPECT_EQ(session.FileSaveAs(), Outcome::Done);
  EXPECT_EQ(dir.Read("third.txt"), "edited");
  EXPECT_EQ(dir.Read("other.txt"), "other file");
  EXPECT_EQ(session.CurrentFile(), dir.File("third.txt"));
  EXPECT_EQ(host.status, "File has been saved");

  // Yes overwrites.
  host.Type("again");
  host.files = {dir.File("other.txt")};
  host.answers = {kYes};
  EXPECT_EQ(session.FileSaveAs(), Outcome::Done);
  EXPECT_EQ(dir.Read("other.txt"), "again");
}

TEST_F(EditorSessionTest, FailedSavesSayWhyAndKeepTheCurrentFile) {
  const std::string current = Open("current.txt", "current");
  host.Type("edited");
  fs::create_directory(dir.File("folder"));
  const std::string plain = dir.Write("plain.txt", "plain");

  host.files = {dir.File("folder")};
  // The folder exists, so the overwrite question comes first; the open then fails with EISDIR's
  // text.
  host.answers = {kYes};  // it exists: overwrite
  EXPECT_EQ(session.FileSaveAs(), Outcome::Failed);
  EXPECT_EQ(host.Warnings(), std::vector<std::string>{"Error Saving File " + dir.File("folder") +
                                                      ", open failed with rc = 21: Is a directory"});
  EXPECT_EQ(session.CurrentFile(), current);
  EXPECT_TRUE(host.modified);

  host.boxes.clear();
  // A path below a plain file fails at the stat step, before any question; host.answers is empty,
  // so an overwrite question here would fail the test.
  host.files = {plain + "/below.txt"};
  EXPECT_EQ(session.FileSaveAs(), Outcome::Failed);
  EXPECT_EQ(host.Warnings(), std::vector<std::string>{"Error Saving File As, stat failed with rc = 20"});
  EXPECT_FALSE(fs::exists(dir.File("folder/below.txt")));
  EXPECT_EQ(dir.Read("plain.txt"), "plain");
  EXPECT_EQ(dir.Read("current.txt"), "current");
}

TEST_F(EditorSessionTest, LeavingWithChangedTextAsks) {
  struct Case {
    const char* name;
    bool changed;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> files;
    bool hasFile;
    bool mayLeave;
    std::string fileAfter;
  };
  // Each row is the start state, the scripted answers and dialogs, and then whether leaving is
  // allowed and what file.txt holds afterwards.
  const std::vector<Case> cases = {
      {"unchanged", false, {}, {}, true, true, "old"},
      {"No", true, {kNo}, {}, true, true, "old"},
      {"Yes saves", true, {kYes}, {}, true, true, "edited"},
      {"Yes, untitled, dialog cancelled", true, {kYes}, {std::nullopt}, false, false, "old"},
      {"Yes, the save fails", true, {kYes}, {"/nonexistent-folder/x.txt"}, false, false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir scratch;
    FakeHost h;
    EditorSession s(h);
    const std::string path = scratch.Write("file.txt", "old");
    if (c.hasFile) {
      ASSERT_EQ(s.FileOpen(&path).outcome, Outcome::Done);
    }
    if (c.changed) h.Type("edited");
    h.answers = c.answers;
    h.files = c.files;
    EXPECT_EQ(s.ConfirmLeave(), c.mayLeave);
    EXPECT_EQ(h.Questions().size(), c.changed ? 1u : 0u);
    EXPECT_EQ(scratch.Read("file.txt"), c.fileAfter);
    // Whenever leaving is refused, the changed text is still marked changed.
    if (!c.mayLeave) {
      EXPECT_TRUE(h.modified);
    }
  }
}

TEST_F(EditorSessionTest, LongFilesAreReadAndSavedWhole) {
  std::string big;
  // Lines are added until the text reaches 300 KiB.
  for (int i = 0; big.size() < 300 * 1024; ++i) big += "line " + std::to_string(i) + "\r\n";
  Open("big.txt", big);
  // Each CRLF became one line feed, so the host's text is shorter by the number of carriage
  // returns.
  EXPECT_EQ(host.text.size(), big.size() - std::count(big.begin(), big.end(), '\r'));
  host.modified = true;
  EXPECT_EQ(session.FileSave(), Outcome::Done);
  // The save puts every CR back, so the file matches byte for byte.
  EXPECT_EQ(dir.Read("big.txt"), big);
}

}  // namespace
}  // namespace gw::viewer
