// CMainDlg: the client's main window (dialog 103) and its modal loop, the client's main loop.
// It carries the menu (103), the notebook 254 whose pages show the UPS, and the status bar 261.
// At start it reads [Application] of client.ini, connects to the server (offering Select System
// when that fails) or opens the local link; once the first variable and event definitions have
// arrived the application has it make the pages: the Summary section (three meter layouts, or
// the picture of a contact-closure UPS), then Variables, Events and Alarms. It routes the
// window's timers to the keep-alive and the local poll, and answers the reply parsers for the
// pages (ClientReplyTarget). What it decides about pages lives in NotebookState.h.
//
// Ownership: made and destroyed by CApplication::Run; owns the page objects (made by the
// factory it is given, which must outlive it) and the status bar object. GUI thread only.
#pragma once

#include "client/app/MainWindowView.h"
#include "client/app/ReplyParsers.h"
#include "client/framework/Dialog.h"
#include "client/framework/MonitorStatusBar.h"
#include "client/views/NotebookPage.h"
#include "client/views/NotebookState.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace gw {
class Notebook;
}

class CMainDlg : public CDialog, public gw::MainWindowView, public gw::ClientReplyTarget {
 public:
  // `factory` makes the notebook's pages (null: no pages are made).
  explicit CMainDlg(gw::NotebookPageFactory* factory);
  ~CMainDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  int Process(bool show = true) override;
  gw::MResult DialogProc(gw::Msg msg, gw::MParam mp1, gw::MParam mp2) override;
  gw::MResult OnClose() override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnSysCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnTimer(std::uint16_t timerId, gw::MParam mp2) override;
  // Binds the notebook and status bar handles.
  virtual void DataExchange();

  // gw::MainWindowView
  bool ShowPage(int page) override;
  int GetCurrentPage() const override { return m_state.CurrentPage(); }
  void SetDisplayMode(int layout) override;
  int GetSummaryLayout() const override { return m_state.SummaryLayout(); }
  void TranslatePages() override;
  void UpdateMenu() override;
  void CreatePages() override;
  void ClearAlarmsPage() override;
  void ShowReadingsCurrent(bool current) override;
  void Dismiss(int result) override;

  // The user turned the notebook to page `pageId`.
  void OnPageSelected(unsigned long pageId);
  // Whether the pages show their readings as current (not greyed).
  bool ReadingsShownCurrent() const;
  // The page of `kind`, null when it is not made.
  gw::CNotebookPage* Page(gw::PageKind kind) const;
  gw::Notebook* NotebookControl() const;
  CMonitorStatusBar& StatusBar() { return m_statusBar; }

  // The alarm list the parsers add to (AddAlarm answers whether its oldest alarm was dropped);
  // without one, the process's alarm list (AlarmList.h).
  void SetAlarmSink(std::function<bool(const gw::AlarmEntry&)> sink) { m_alarmSink = std::move(sink); }

  // gw::ClientReplyTarget
  bool MainDialogExists() const override { return true; }
  gw::ShownPage PageShown() const override;
  bool UpdateVariable(std::int32_t variable, int detail) override;
  void UpdateEvent(std::int32_t event) override;
  bool AddAlarm(const gw::AlarmEntry& alarm) override;
  void InsertAlarm(int position) override;
  void UpdatePicture() override;
  void ShowMainWindow() override;
  void RefreshStatusBar(int layoutOnly) override;
  void SendRequest(const std::string& request) override;
  void EventSummaryUpdateEvent(std::int32_t event) override;
  void EventManagerActionMask(std::int32_t event) override;
  void EventManagerEventActions(const gw::EventActionFields& fields) override;
  void EventManagerRecipientList(const std::string& body) override;
  void RecipientDialogRecipientList(const std::string& body) override;

 private:
  void ReadStartSettings();
  // Deletes the Summary section and makes it again for `serverMode`, inserted after the pages
  // there are.
  void BuildSummarySection(int serverMode);
  void InsertPage(const gw::PageSpec& spec, unsigned long after);
  void DeletePage(gw::PageKind kind);
  void ClearNewAlarms();
  void CheckDisplayItem(int page);
  void WriteSummaryLayout();

  QWidget* m_hwndNotebook = nullptr;
  QWidget* m_hwndStatusBar = nullptr;
  CMonitorStatusBar m_statusBar;
  gw::NotebookPageFactory* m_factory;
  std::map<gw::PageKind, std::unique_ptr<gw::CNotebookPage>> m_pages;
  gw::NotebookState m_state;
  std::function<bool(const gw::AlarmEntry&)> m_alarmSink;
  // While the dialog turns or builds its own notebook, the notebook's notices are its own doing.
  bool m_bTurning = false;
  bool m_bLooping = false;
  std::optional<int> m_earlyResult;  // dismissed before the modal loop began
};
