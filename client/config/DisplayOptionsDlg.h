// Display Options (dialog 161): the client's own display settings: the language (list 313),
// the date format (316), 12 or 24 hour times (radios 613, 617) and whether the main window comes
// to the front on system (471) and threshold (473) events. OK writes each changed setting into
// client.ini's [Application] and redraws what it changes (DisplayOptionsModel.h). Talks to no
// server and needs no login. Stands in slot 28 while open.
//
// Modal: the menu makes one on its stack and runs Process. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/ClientSettings.h"
#include "client/config/DisplayOptionsModel.h"
#include "client/framework/Dialog.h"

#include <vector>

class CDisplayOptionsDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CDisplayOptionsDlg(QWidget* owner);
  ~CDisplayOptionsDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  // 1: the check boxes and the time format to the members; 0: the members to the controls.
  virtual void DataExchange(int toMembers);
  virtual void OnOK();
  virtual void OnCancel();

  void CloseOpenDialog(int result) override { EndDialog(result); }
  // Whatever its fields hold may be the user's, not yet sent or stored: it is never closed
  // unasked.
  bool HoldsTyping() override { return true; }

 private:
  void SaveOptions(const gw::DisplayOptions& chosen);

  int m_bPopupSystem = 0;
  int m_bPopupThreshold = 0;
  int m_b24Hour = 0;
  std::vector<gw::LanguageEntry> m_languages;  // the language list's entries, in list order
  gw::SlotMembership m_slot;
};
