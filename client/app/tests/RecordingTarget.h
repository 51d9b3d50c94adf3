// A ClientReplyTarget that records every call as one line of text, for the parser tests, the
// fuzz target and the benchmark.
#pragma once

#include "client/app/ReplyParsers.h"

#include <string>
#include <vector>

namespace gw::test {

// Each override logs its name and arguments through Note. The overrides that answer return the
// public fields, so a test chooses the parser's branch by setting mainDialog, page,
// pageReportsChange or alarmListFull.
class RecordingTarget : public ClientReplyTarget {
 public:
  bool mainDialog = true;
  ShownPage page = ShownPage::None;
  bool pageReportsChange = false;
  bool alarmListFull = false;
  // With record false neither calls nor alarms grow, but the answers still come from the fields.
  bool record = true;
  std::vector<std::string> calls;
  std::vector<AlarmEntry> alarms;

  bool MainDialogExists() const override { return mainDialog; }
  ShownPage PageShown() const override { return page; }
  // In the 201 tests, returning true while the Variables page is shown adds "RefreshStatusBar 1"
  // to the parser's calls.
  bool UpdateVariable(std::int32_t variable, int detail) override {
    Note("UpdateVariable " + std::to_string(variable) + " " + std::to_string(detail));
    return pageReportsChange;
  }
  void UpdateEvent(std::int32_t event) override { Note("UpdateEvent " + std::to_string(event)); }
  // The alarm is copied before it is logged. Returning alarmListFull true makes the parser insert
  // at -2 instead of -1.
  bool AddAlarm(const AlarmEntry& alarm) override {
    if (record) alarms.push_back(alarm);
    Note("AddAlarm");
    return alarmListFull;
  }
  void InsertAlarm(int position) override { Note("InsertAlarm " + std::to_string(position)); }
  void UpdatePicture() override { Note("UpdatePicture"); }
  void ShowMainWindow() override { Note("ShowMainWindow"); }
  void UpdateMenu() override { Note("UpdateMenu"); }
  void RefreshStatusBar(int layoutOnly) override { Note("RefreshStatusBar " + std::to_string(layoutOnly)); }
  void SendRequest(const std::string& request) override { Note("SendRequest " + request); }
  void EventSummaryUpdateEvent(std::int32_t event) override {
    Note("EventSummaryUpdateEvent " + std::to_string(event));
  }
  void EventManagerActionMask(std::int32_t event) override { Note("EventManagerActionMask " + std::to_string(event)); }
  void EventManagerEventActions(const EventActionFields& fields) override {
    std::string line = "EventManagerEventActions";
    // Brackets show where each field ends, so leading blanks and commas inside a field, such as "[
    // Bob]" and "[10,11]", stay visible.
    for (const std::string& f : fields) line += " [" + f + "]";
    Note(line);
  }
  void EventManagerRecipientList(const std::string& body) override { Note("EventManagerRecipientList " + body); }
  void RecipientDialogRecipientList(const std::string& body) override {
    Note("RecipientDialogRecipientList " + body);
  }

 private:
  void Note(std::string line) {
    if (record) calls.push_back(std::move(line));
  }
};

}  // namespace gw::test
