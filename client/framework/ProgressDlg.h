// CProgressDlg: the modeless progress window of the client's long operations (log-file
// retrievals): a progress bar (201) that shows its percentage, a text line (216) and Cancel,
// in dialog 106. While it is open it keeps its owner window disabled. The worker moves the bar,
// changes the text and asks now and then whether the user pressed Cancel.
//
// Threads: Create, Close and destruction run on the GUI thread. SetRange, SetStep, SetPos,
// StepIt, SetText and CheckCancel may be called from a worker thread as well: the numbers are
// kept under a lock and what the window shows is handed to the GUI thread.
#pragma once

#include "client/framework/Dialog.h"

#include <atomic>
#include <mutex>
#include <string>

class CProgressDlg : public CDialog {
 public:
  // `titleStringId` names the title in the program's string table; 0 for "Processing..." (107).
  explicit CProgressDlg(int titleStringId = 0);
  ~CProgressDlg() override;

  // Disables `owner` when it is enabled, then shows dialog 106 owned by it with the focus.
  // 1 when the dialog exists; 0 (owner enabled again) when it could not be loaded.
  int Create(QWidget* owner);

  void SetRange(int minimum, int maximum);
  void SetStep(int step);
  // -1 (nothing changes) when the position lies outside the range; else the previous position.
  int SetPos(int position);
  // Position plus step, kept within the range.
  void StepIt();
  int GetPos() const;
  // The text line; nothing without a window.
  void SetText(const std::string& text);
  // Runs the calling thread's waiting events, then answers 1 when Cancel was pressed since the
  // last call (clearing that), else 0.
  int CheckCancel();

  // Enables the owner again when this dialog disabled it, dismisses the dialog with 1 and
  // destroys its window.
  virtual void Close();
  virtual void BindControls();
  virtual void OnCancel();
  virtual void OnOK();

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;

 private:
  using CDialog::Create;
  // Shows the position (and the range) on the GUI thread.
  void ShowPosition();

  QWidget* m_slider = nullptr;
  int m_titleStringId;
  mutable std::mutex m_mutex;  // guards the numbers below and the window handles workers read
  int m_minimum = 0;
  int m_maximum = 100;
  int m_step = 10;
  int m_position = 0;
  std::atomic<int> m_cancelRequested{0};
  int m_ownerDisabled = 0;
  QWidget* m_owner = nullptr;
};
