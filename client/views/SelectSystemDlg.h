// Select System (dialog 173): picks a server system (typed, or from client.ini's [System List],
// which the System List button edits) and connects to it. Opened when the first connection at
// start fails, when the server is lost, and from the menu. While it is open the keep-alive is
// off; its destructor gives the keep-alive its state back. The other open dialogs stay open with
// what was typed in them: they stay when the system picked is theirs, and close once another is
// connected, after a question when typing would be lost (CApplication::DialogsOnPick). Process returns 1 when it connected; anything else means no system was chosen.
// There is one at a time: open it through Offer, which brings the open one forward instead of
// making a second. It answers only for the connection it was opened for (SystemChoice.h): once a
// later connection works, its OK, Cancel or Escape closes it and changes nothing else.
// The decisions live in SelectSystemLogic.h. Modal, made on the stack. GUI thread only.
#pragma once

#include "client/app/SystemChoice.h"
#include "client/framework/Dialog.h"

#include <cstdint>
#include <string>

class CApplication;

class CSelectSystemDlg : public CDialog {
 public:
  // `owner` may be null (the desktop).
  explicit CSelectSystemDlg(QWidget* owner);
  ~CSelectSystemDlg() override;

  // Runs Select System owned by `owner` (null: the desktop) and says how it ended; when one is
  // open already it is brought forward instead, and this returns at once.
  static gw::SystemChoice::Offered Offer(QWidget* owner);

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  // 1: the fields to the members (false for a port outside 0..65535); 0: the members to the fields.
  bool DataExchange(int toMembers);

 private:
  void FillList();
  void OnConnect();
  void OnCancel();
  void OnSystemList();
  // After a box the dialog stays open: it is the active window again, with the focus on the
  // System field and its text selected (typing replaces it, Enter connects).
  void ChooseAgain();
  // False when a later connection works than the one this dialog answers for: it has closed.
  bool AnswerCounts();

  CApplication* m_pApp;
  std::string m_strSystem;
  std::int32_t m_nPort = 0;
  bool m_bKeepAliveWasEnabled = false;
};
