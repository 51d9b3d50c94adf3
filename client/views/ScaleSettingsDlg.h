// The Scale Settings dialog (145): the graph chart's axes, automatic (the stored ranges) or by
// hand (a y minimum and maximum, the hours and minutes of the x range's first and last day).
// A radio button click sets the graph's scale mode at once, so the choice survives Cancel; the
// axes change only through OK. What it decides lives in ScaleSettingsModel.h.
//
// It stands in slot 17 while open. The chart and the scale mode belong to the graph dialog,
// which runs this one modally and must outlive it. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Dialog.h"
#include "client/views/ScaleSettingsModel.h"

#include <cstdint>

class CChart;

class CScaleSettingsDlg : public CDialog, public gw::OpenDialog {
 public:
  CScaleSettingsDlg(CChart& chart, std::int32_t& scaleMode, QWidget* owner);
  ~CScaleSettingsDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  virtual void DataExchange();
  // OK's check and apply.
  void Apply();

  void CloseOpenDialog(int result) override { EndDialog(result); }

  void SetAutomatic();
  void SetManual();

 private:
  void EnableManualControls(bool enable);
  void ShowTime(const gw::ScaleTime& time, bool beginning);
  void ShowHourSpin(int spinId);
  void ShowMinuteSpin(int spinId);
  long SpinValue(int spinId) const;

  CChart& m_chart;
  std::int32_t* m_scaleMode;
  // The dates of the range's ends as shown (the hours and minutes are the spins').
  gw::ScaleTime m_beginDate;
  gw::ScaleTime m_endDate;
  bool m_twentyFourHour = true;
  gw::SlotMembership m_slot;
};

// "January" .. "December" translated; "" for another number.
std::string GetMonthName(int month);
