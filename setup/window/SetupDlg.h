// The setup program's main dialog (102): the driver tree, the serial port and speed, the poll
// rate, the language, the date format, the network port and the System ID, with the menu 131.
// OK writes Server.ini in one rewrite (setup/ServerSettingsWrite.h), brings the chosen driver's
// configuration up to date the way the server does, and lets the variables grid write its
// values; Cancel, Exit and Close write nothing. What the dialog decides lives in setup/; this
// class maps control ids and notifications to those calls. The grid and the user manager plug
// in through SetupPlugins.
//
// The object lives in the dialog's window word 0 from WM_INITDLG on. GUI thread only.
#pragma once

#include "setup/DriverCatalog.h"
#include "setup/DriverChoice.h"
#include "setup/window/SetupPlugins.h"
#include "platform/gui/Container.h"
#include "platform/gui/Message.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QWidget;

class CSetupDlg {
 public:
  explicit CSetupDlg(QWidget* owner, SetupPlugins plugins = {});
  virtual ~CSetupDlg();
  CSetupDlg(const CSetupDlg&) = delete;
  CSetupDlg& operator=(const CSetupDlg&) = delete;

  // Shows dialog 102 modally and returns how it ended: 1 OK, 2 Cancel, Exit or Close.
  int DoModal();
  static gw::MResult DlgProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

  // 1: the System ID field into its member; 0: the member into the field.
  virtual void DataExchange(int direction);
  virtual gw::MResult OnInitDialog();

  void OnOK();
  void OnCancel();
  void OnExit();
  void ShowUsers();
  void ShowModem();
  // The dialog's title, labels, buttons and menu bar, and the driver tree, in the current language.
  void TranslateTexts();
  void TranslateDriverTree();
  void FillPortList(const std::string& storedPort);
  void FillLanguageList();
  void SetPollRate(std::int32_t milliseconds);
  void OnPollRateChanged();
  void OnLanguageSelected();
  void OnDateFormatSelected();
  void OnSystemIdChanged();
  void RefreshVariableGrid();
  void LoadDriver();
  // Fills the driver tree and posts the first selection; 1 when a driver file was found.
  int FillDriverList(const std::string& currentDriverFile);

  QWidget* Window() const { return m_hWnd; }
  // The stem OK writes as [Driver] DriverFile.
  const std::string& DriverFile() const { return m_driverFile; }
  std::int32_t Delay() const { return m_delay; }
  std::int32_t Baud() const { return m_baud; }
  int DateFormatIndex() const { return m_dateFormat; }

  // The private message that shows the start's warning once the dialog is up.
  static constexpr gw::Msg WM_SHOW_START_WARNING = gw::WM_USER + 1;

 private:
  // What a record of the driver tree stands for.
  struct TreeRecord {
    int manufacturer = -1;
    int model = -1;       // -1: a manufacturer node
    bool detail = false;  // a detail line of the model
  };

  gw::MResult OnCommand(std::uint16_t command);
  gw::MResult OnControl(std::uint16_t id, std::uint16_t code, gw::MParam mp2);
  void CloseGridEdit();
  QWidget* Item(int id) const;
  gw::Container* Tree() const;
  // The model node the tree's selection stands for (a detail line's model); null when none.
  const gw::setup::ModelNode* SelectedModel() const;
  void FillBaudList(const std::string& baudRates);

  std::int32_t m_delay = 0;
  int m_editOpen = 0;
  std::int32_t m_baud = 2400;
  std::string m_systemId;
  std::string m_driverFile;
  bool m_driverLoaded = false;  // m_driverFile is a driver loaded in this dialog
  gw::setup::StoredPolling m_storedPolling;  // Server.ini's, for the first load
  int m_dateFormat = 0;
  long m_pollSteps = 4;         // the poll rate last shown
  std::string m_startWarning;   // shown once the dialog is up; empty: none
  SetupPlugins m_plugins;
  QWidget* m_hWnd = nullptr;
  QWidget* m_owner = nullptr;

  std::vector<gw::setup::DriverFileInfo> m_files;
  gw::setup::DriverTree m_tree;
  std::unordered_map<const gw::ContainerRecord*, TreeRecord> m_records;
};
