// Schedule Command (dialog 139): a month calendar (187) whose days carry a picture when a
// scheduled action of the server falls on them (Style1 an operating-system shutdown, Style2 a
// UPS action, Style3 both), the list (430) of the actions of the selected day, "Add" (249, or a
// double click on a day: the Add Action dialog), "Delete" (197: request 703 after a question),
// and "<<" (302) and ">>" (306) to page by months. It reads the schedule with request 700 and
// follows replies 701 and notices 702 (add) and 703 (remove) while it stands in slot 12; an
// item is removed only by the server's 703. What it decides lives in ScheduleModel.
//
// Modal: the menu makes one on its stack and runs Process (OpenFromMenu); its window belongs to
// the desktop, so the menu stays usable beside it, and a second choice brings it forward. Without a login it shows the login
// prompt and keeps "Add" and "Delete" disabled until the login reply. Owns its items (a
// CPointerList of CScheduleItem). GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/ScheduleModel.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/MonthCalendar.h"
#include "client/framework/PointerList.h"

#include <string_view>


class CScheduleDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CScheduleDlg(QWidget* owner);
  ~CScheduleDlg() override;

  // The menu's Schedule Command: runs one to its end, or, while one is open (its login prompt
  // included), brings that one forward and returns at once.
  static void OpenFromMenu();

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  virtual void DataExchange(int toMembers);

  // 1: a reply 701 or notice 702 (add); 0: a notice 703 (remove). `fields` is the body.
  void OnScheduleReply(int add, std::string_view fields);
  void EnableControls(int enable) override;
  bool OnReply(int code, std::string_view body) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }

  // For tests: what the dialog holds and shows.
  const CPointerList& Items() const { return m_items; }
  const gw::DayMarks& Marks() const { return m_marks; }
  CMonthCalendar& Calendar() { return m_calendar; }
  CContainer& List() { return m_list; }

 private:
  gw::ShownMonth Shown() const;
  void SetupList();
  void SetupCalendar();
  void ClearMarks();
  void MarkItem(const gw::CScheduleItem& item);
  void RefreshMarks();
  void RebuildList();
  // Sizes the list's columns for the action names the server's controls give and the
  // frequencies listed (ScheduleColumns).
  void FitColumns();
  void ChangeMonth(int step);
  void AddAction();
  void DeleteAction();
  gw::CScheduleItem* FindItem(int number) const;
  bool LoggedIn() const;

  QWidget* m_hwndOk = nullptr;
  QWidget* m_hwndPrevious = nullptr;
  QWidget* m_hwndNext = nullptr;
  QWidget* m_hwndLegend = nullptr;
  QWidget* m_hwndShutdownPicture = nullptr;
  QWidget* m_hwndUpsPicture = nullptr;
  QWidget* m_hwndShutdownText = nullptr;
  QWidget* m_hwndUpsText = nullptr;
  QWidget* m_hwndDelete = nullptr;
  QWidget* m_hwndAdd = nullptr;
  QWidget* m_hwndCalendar = nullptr;
  bool m_bCalendarReady = false;
  CMonthCalendar m_calendar;
  CContainer m_list;
  gw::DayMarks m_marks{};
  CPointerList m_items;  // CScheduleItem*, owned, in the order they arrived
  gw::SlotMembership m_slot;
};
