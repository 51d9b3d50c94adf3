// The parsers of the server's replies and notices. Each takes the body of one message (the
// text after the code and its ","), fills the client's tables (ClientTables.h) and tells the
// windows through ClientReplyTarget, the one interface they call: the windows implement it,
// the tests record its calls.
//
// Field reading is common to all: fields are separated by ","; the last field of a message is
// the rest of the body; numbers are read leniently (LenientNumbers.h). A parser stops at the
// first "," it needs and does not find, and keeps what it stored. No index from a reply or
// from client.ini reaches a table unchecked.
//
// User-interface thread, one message at a time, in arrival order.
#pragma once

#include "client/app/ClientTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// The notebook page shown in the main window.
enum class ShownPage { None, Summary, Variables, Events, Alarms, Other };

// One alarm for the alarm list.
struct AlarmEntry {
  std::int32_t colour = 0;   // lamp code
  std::string text;          // the event's text, or the variable's English name
  std::int16_t category = 0;
  std::string detail;
  float value = 0.0f;
  bool showValue = true;
};

// The twelve fields of reply 515 as the event manager takes them.
using EventActionFields = std::array<std::string, 12>;
// The body of reply 515 again ("," between the fields): none but the last holds ",".
std::string EventActionsBody(const EventActionFields& fields);

class ClientReplyTarget {
 public:
  virtual ~ClientReplyTarget() = default;

  // Whether the main dialog exists; the parsers that tell pages do nothing without it.
  virtual bool MainDialogExists() const = 0;
  virtual ShownPage PageShown() const = 0;

  // The page shown (the Variables page, or the summary page of the current layout) redraws
  // variable `variable`; `detail` 1 when its meter range or zones changed. True when the page
  // reports a change of its rows.
  virtual bool UpdateVariable(std::int32_t variable, int detail) = 0;
  // The Events page rewrites the event's row.
  virtual void UpdateEvent(std::int32_t event) = 0;
  // The alarm list takes the alarm; true when it dropped its oldest one for it.
  virtual bool AddAlarm(const AlarmEntry& alarm) = 0;
  // The Alarms page inserts the list's newest alarm as its top row (-2 when the list dropped
  // its oldest alarm, else -1).
  virtual void InsertAlarm(int position) = 0;
  // The picture page redraws the UPS picture, if it exists.
  virtual void UpdatePicture() = 0;
  virtual void ShowMainWindow() = 0;
  virtual void UpdateMenu() = 0;
  // CMonitorStatusBar::Refresh of the main status bar.
  virtual void RefreshStatusBar(int layoutOnly) = 0;
  // Sends "{code},{fields}" to the server.
  virtual void SendRequest(const std::string& request) = 0;

  // The Event Summary dialog, if open, redraws the event.
  virtual void EventSummaryUpdateEvent(std::int32_t event) = 0;
  // The Event Manager, if open: an action mask changed; all the actions of an event; the list
  // of paging recipients.
  virtual void EventManagerActionMask(std::int32_t event) = 0;
  virtual void EventManagerEventActions(const EventActionFields& fields) = 0;
  virtual void EventManagerRecipientList(const std::string& body) = 0;
  // The Configure Recipient dialog, if open: one recipient.
  virtual void RecipientDialogRecipientList(const std::string& body) = 0;
};

// Each variable's translated name and shown value made again from the value the server sent,
// in the current language and date layout (after the user changed them).
void RefreshVariableTexts(VariableTable& table);

// 201 (definitions false) and 204 (definitions true).
void ParseVariables(ClientTables& tables, ClientReplyTarget& target, std::string_view body, bool definitions);
// 203: a variable's range and zone bounds for the meters that show it.
void ParseVariableDetail(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
// 301: the status.
void ParseStatus(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
// 311: server mode, date, version, driver file[, system ID, manufacturer, model].
void OnServerInfoReply(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
// No meter or reading shows a variable, and no server range is known: the state before a
// server's reply 321.
void ForgetDisplayChoices(ClientTables& tables);
// 321: the variables of Meter1..Meter4 and Text1..Text7; the current system's choices of
// client.ini win; then requests 202 for the meters, and a Summary page shown draws the rows
// chosen (it may have been made before this reply came).
void OnDisplayConfigReply(ClientTables& tables, ClientReplyTarget& target, std::string_view body,
                          const std::string& systemName);
// 351: the user controls.
void OnUserControlsReply(ClientTables& tables, std::string_view body);
// 401: the events.
void ParseEventDefinitions(ClientTables& tables, std::string_view body);
// 402: an event set or cleared. True when the alarm list took it.
bool ParseEventState(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
// 403: a threshold crossed. True when the alarm list took it.
bool ParseAlarmUpdate(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
// 510, 515, 517: an event's action mask (515 with all its actions).
void ParseEventActionMask(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
void ParseEventInfo(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
void ParseEventInfoChanged(ClientTables& tables, ClientReplyTarget& target, std::string_view body);
// 151: the logging settings; only the network-alert server is kept.
void StoreLoggingSettings(ClientTables& tables, std::string_view body);
// 550 to the Event Manager, 552 to the Configure Recipient dialog.
void ForwardRecipientReply(ClientReplyTarget& target, int code, std::string_view body);

// The display text of value `field` of an enumerated variable with value names `units`
// ("a,b,c"): the name at the field's number, the last name past the end; empty for a negative
// number or no names. Not translated.
std::string EnumeratedValueName(std::string_view units, std::string_view field);

}  // namespace gw
