// Add Command (dialog 141): schedules one action for the day chosen in the Schedule Command
// dialog: a UPS control the driver marks as schedulable, or the operating-system shutdown
// (the action list 232), once, daily, weekly or monthly (the radios 271, 278, 284, 289), at a
// time of day (hour 237 with spin 244, minute 251 with spin 256, "AM" 321 / "PM" 326 on the
// 12-hour clock). "Add" (264) checks a one-time action's moment against the present and sends
// request 702; the Schedule Command dialog lists the action when the server's notice 702
// arrives. What it decides lives in AddActionModel. Stands in slot 25 while its window exists.
//
// Modal: the Schedule Command dialog makes one on its stack and calls Run. Without a login
// "Add" stays disabled until the login reply. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/AddActionModel.h"
#include "client/framework/Dialog.h"

#include <string>
#include <vector>

class CAddActionDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CAddActionDlg(QWidget* owner);
  ~CAddActionDlg() override;

  // Creates the dialog for the day (texts "%02i", "%04i" and the names as the calendar shows
  // them) and runs its modal loop; the value it ended with.
  int Run(const std::string& dayText, const std::string& weekdayName, const std::string& monthText,
          const std::string& monthName, const std::string& yearText);
  // The dialog runs through Run only.
  int Process(bool show = true) override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  virtual void DataExchange(int toMembers);

  void CloseOpenDialog(int result) override { EndDialog(result); }
  // "Add" follows the login (a new connection has none until the user logs in again).
  void EnableControls(int enable) override;
  // The action being put together is the user's until it is added or cancelled.
  bool HoldsTyping() override { return true; }

 private:
  void OnAdd();
  bool TwentyFourHour() const;

  QWidget* m_hwndCancel = nullptr;
  QWidget* m_hwndMinute = nullptr;
  QWidget* m_hwndHour = nullptr;
  QWidget* m_hwndActions = nullptr;
  QWidget* m_hwndActionBox = nullptr;
  QWidget* m_hwndFrequencyBox = nullptr;
  QWidget* m_hwndTimeBox = nullptr;
  QWidget* m_hwndAdd = nullptr;
  QWidget* m_hwndHourSpin = nullptr;
  QWidget* m_hwndMinuteSpin = nullptr;
  std::string m_strWeekday;
  std::string m_strMonth;
  int m_nDay = 0;
  int m_nHighHour = 23;
  int m_nLowHour = 0;
  int m_nHighMinute = gw::kHighestMinute;
  int m_nLowMinute = gw::kLowestMinute;
  int m_nMonth = 1;
  int m_nYear = 1990;
  QWidget* m_hwndOwner = nullptr;
  gw::SlotMembership m_slot;
};
