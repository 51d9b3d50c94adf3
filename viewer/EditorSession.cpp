/*
 * Runs an editor's file commands (open, new, save, save as, leave) through m_host, which supplies
 * the dialogs, messages, text, status and title. m_path, m_format and m_newFileExists carry the
 * current file between commands. The path and format are set only after an open or save succeeds,
 * and m_newFileExists sends the next FileSave through FileSaveAs. FileOpen and FileNew replace the
 * text only once KeepOrSaveChanges has agreed.
 */
#include "viewer/EditorSession.h"

#include "viewer/ViewerFiles.h"
#include "viewer/ViewerTexts.h"

#include <cerrno>
#include <new>

namespace gw::viewer {

OpenOutcome EditorSession::FileOpen(const std::string* path) {
  std::string chosen;
  if (path != nullptr) {
    chosen = *path;
  } else {
    auto picked = m_host.ChooseFile({false, kOpenDialogTitle, kOpenDialogButton, m_path});
    // With no path, the dialog opens at the current path, and closing it returns Cancelled with
    // error 0.
    if (!picked) return {Outcome::Cancelled, 0};
    chosen = std::move(*picked);
  }
  std::string bytes;
  if (const int error = ReadWholeFile(chosen, bytes); error != 0) return {Outcome::Failed, error};
  auto decoded = DecodeFileBytes(bytes);
  // Read errors carry their own code; bytes that cannot be decoded report EINVAL.
  if (!decoded) return {Outcome::Failed, EINVAL};
  // Drops the raw bytes before the decoded text is loaded.
  bytes = std::string();
  // The changed text is saved or given up first; a save that did not happen keeps it.
  if (!FileNew(false)) return {Outcome::Cancelled, 0};
  m_host.SetText(decoded->text);
  m_path = std::move(chosen);
  m_format = decoded->format;
  m_newFileExists = false;
  UpdateTitleBar(m_path);
  return {};
}

OpenOutcome EditorSession::OpenAndReport(const std::string* path) {
  const OpenOutcome result = FileOpen(path);
  if (result.outcome == Outcome::Failed) m_host.ShowMessage(0, OpenErrorText(result.error), kStyleWarning);
  return result;
}

bool EditorSession::KeepOrSaveChanges() {
  if (!m_host.IsModified()) return true;
  // Only No gives the changes up; a question closed without a choice keeps them.
  switch (m_host.ShowMessage(0, kSaveChangesQuestion, kStyleQuestion)) {
    case kAnswerNo: return true;
    case kAnswerYes: break;
    default: return false;
  }
  // This flag makes FileSave go through FileSaveAs, so Yes here always asks for a name.
  // ConfirmLeave's Yes does not set it, so a named file is saved in place there.
  m_newFileExists = true;
  return FileSave() == Outcome::Done;
}

bool EditorSession::FileNew(bool reset) {
  if (!KeepOrSaveChanges()) return false;
  m_host.SetText("");
  if (reset) {
    m_path.clear();
    m_format = TextFormat{};
    UpdateTitleBar(kWindowTitle);
    m_host.SetStatus(kUntitled);
  }
  return true;
}

Outcome EditorSession::FileSave() {
  if (m_path.empty() || m_newFileExists) return FileSaveAs();
  return SaveTo(m_path);
}

Outcome EditorSession::FileSaveAs() {
  // Cleared on entry, so a cancelled dialog does not force Save As again next time.
  m_newFileExists = false;
  for (;;) {
    auto chosen = m_host.ChooseFile({true, kSaveDialogTitle, kSaveDialogButton, m_path});
    if (!chosen) return Outcome::Cancelled;
    bool exists = false;
    // A failed existence check ends the command with a warning and shows no further dialog.
    if (const int error = QueryFileExists(*chosen, exists); error != 0) {
      m_host.ShowMessage(0, SaveAsErrorText(error), kStyleWarning);
      return Outcome::Failed;
    }
    // No asks again; only the second choice is saved, and nothing has changed meanwhile.
    if (exists && m_host.ShowMessage(kOverwriteQuestionId, "", kStyleQuestion) != kAnswerYes) continue;
    m_host.SetStatus(SavingAsStatus(*chosen));
    return SaveTo(*chosen);
  }
}

Outcome EditorSession::SaveTo(const std::string& path) {
  std::string bytes;
  TextFormat written;
  try {
    // Encodes with m_format. `written` receives the format actually written, which becomes
    // m_format only after the save succeeds; running out of memory is reported as ENOMEM.
    bytes = EncodeFileBytes(m_host.Text(), m_format, &written);
  } catch (const std::bad_alloc&) {
    m_host.ShowMessage(0, SaveAllocErrorText(ENOMEM), kStyleWarning);
    return Outcome::Failed;
  }
  const SaveResult result = ReplaceFileContents(path, bytes);
  if (!result.Ok()) {
    // The message follows the stage that failed, and the path of a kept copy is appended.
    std::string text = result.stage == SaveStage::Open   ? SaveOpenErrorText(path, result.error)
                       : result.stage == SaveStage::Copy ? SaveCopyErrorText(result.error)
                                                         : SaveWriteErrorText(result.error);
    if (!result.keptCopy.empty()) text += "\n\n" + KeptCopyText(result.keptCopy);
    m_host.ShowMessage(0, text, kStyleWarning);
    return Outcome::Failed;
  }
  // The file is only now the current one: a save that failed leaves the old one current.
  m_path = path;
  m_format = written;
  m_host.SetStatus(kFileSaved);
  UpdateTitleBar(m_path);
  // Runs only after success, so a failed save leaves the text marked as modified.
  m_host.MarkUnchanged();
  return Outcome::Done;
}

bool EditorSession::ConfirmLeave() {
  if (!m_host.IsModified()) return true;
  switch (m_host.ShowMessage(0, kSaveChangesQuestion, kStyleQuestion)) {
    case kAnswerNo: return true;
    case kAnswerYes: return FileSave() == Outcome::Done;
    default: return false;
  }
}

void EditorSession::UpdateTitleBar(const std::string& text) {
  const TitleTexts titles = TitleFor(text);
  m_host.SetTitle(titles.frame, titles.taskList);
}

}  // namespace gw::viewer
