// The variable update: after a command has been answered, every variable the command feeds is
// recomputed from the captured answer through its formula, formatted by its value type,
// compared with its previous value and placed in its threshold band.
//
// What one feed changed is kept for the poll cycle, which reports it right after the feed:
// the variables-changed flag and the change text (the body of notice 201: one
// "{index},{value},{colour}" triple per listed variable whose value changed, in feed order), the
// status-changed flag (such a variable also carries the power-source or battery text of the
// status) and the band-changed flag (a variable moved into another threshold band; the poll
// cycle then writes a data-log record at once). A crossing itself is written to the event log
// ("{Name} = {value}", category 3, the crossed threshold, colour 0) and announced to the
// monitoring clients with notice 403 as it happens.
//
// The server object owns one instance; the driver-configuration reader also calls
// UpdateVariable with each variable's default value. Everything runs under the server lock:
// the update reads and writes the variable table and the status. The status, the notifier
// and the event-log writer must outlive the object.
#pragma once

#include "common/ProtocolCodes.h"

#include <cstdint>
#include <string>

class CEventLogWriter;
class ClientNotifier;
class CUpsStatus;
class CUpsVariable;

// The value text a variable receives when its command's answer captured nothing.
inline constexpr char kNoResponseText[] = "No response from UPS";
// The value text of a reading the UPS does not give: its command is refused or answered with
// nothing usable, or the field it is read from holds the UPS's "not measured" filler ("@", or
// "-" where no number follows). Every variable shows it instead of a stale or zero value: a
// number or text as its value, an enumerated variable instead of its value number (also for a
// number below 0, which names no value, as a Table3 default for an answer outside the list
// gives). It has no band and colour 0 until a real value comes, and a status variable puts it
// into its field of the status summary.
inline constexpr const char* kUnavailableText = gw::protocol::kValueNotAvailable;

class CVariableUpdate {
 public:
  CVariableUpdate(CUpsStatus& status, ClientNotifier& notices, CEventLogWriter& eventLog);
  CVariableUpdate(const CVariableUpdate&) = delete;
  CVariableUpdate& operator=(const CVariableUpdate&) = delete;

  // Recomputes the variables fed by one command: command types 1..4 take that command record's
  // VariableList, 6 the list "0" and 7 the list "1" (the contact-closure inputs); any other
  // type, or an empty list, changes nothing, not even the state of the last feed.
  // Returns whether this call was a feed (so its state is now the one to report).
  bool UpdateCommandVariables(const std::string& response, int recordIndex, int commandType);

  // Marks every variable fed by one command (as UpdateCommandVariables picks them) as not
  // given by the UPS (kUnavailableText). Returns whether this call was a feed.
  bool MarkCommandUnavailable(int recordIndex, int commandType);

  // Before the UPS has answered: every variable an answer feeds (one in a command record's
  // variable list; with `contactInputs`, variables 0 and 1, which the contact-closure inputs
  // feed) shows kUnavailableText until its first reading, never a driver file's default as if
  // the UPS had given it. The variables no answer feeds (set in the setup program) keep their
  // values. Leaves no change to report.
  void MarkUpsReadingsUnread(bool contactInputs);

  // The raw value text of one variable: kNoResponseText for an empty response, else the
  // formula evaluated with `response` as "[X]" (types 3 and 4 give text, the others a number).
  // A number (types 0 to 2) is kUnavailableText when it depends on a field the UPS filled
  // with its "not measured" filler, or on a variable whose value is kUnavailableText: its
  // result moves when the filler or that variable is read as other numbers.
  static std::string ComputeVariableValue(const std::string& response, const std::string& formula,
                                          int type);

  // Stores, formats and assesses one raw value of the variable `index` (ignored when the index
  // names no variable in the table).
  void UpdateVariable(int index, const std::string& rawValue);

  // The band the variable's current Value lies in, or -1 when it has no thresholds.
  static int GetThresholdBand(int index);

  // The event log this update writes threshold crossings to.
  CEventLogWriter& EventLog() { return m_eventLog; }

  // State of the last feed (see above). NothingAvailable: the feed reached at least one
  // variable and left every one it reached without a value (kUnavailableText): the answer told
  // nothing.
  bool VariablesChanged() const { return m_variablesChanged; }
  bool NothingAvailable() const { return m_fed > 0 && m_fedUnavailable == m_fed; }
  bool StatusChanged() const { return m_statusChanged; }
  bool BandChanged() const { return m_bandChanged; }
  const std::string& ChangeText() const { return m_changeText; }

 private:
  void UpdateNumber(int index, const std::string& rawValue);
  void UpdateEnumeration(int index, const std::string& rawValue);
  void UpdateText(int index, const std::string& rawValue);
  void UpdateUnavailable(int index);
  // No feed yet: the flags, the change text and the counts of the last feed cleared.
  void ClearFeedState();
  void SetStatusText(const CUpsVariable& variable, const std::string& text);
  template <typename Update>
  bool ForEachFed(int recordIndex, int commandType, Update&& update);
  void ReportCrossing(int index, int oldBand, int newBand);
  void AppendChange(int index, const std::string& value);

  CUpsStatus& m_status;
  ClientNotifier& m_notices;
  CEventLogWriter& m_eventLog;

  bool m_variablesChanged = false;
  bool m_statusChanged = false;
  bool m_bandChanged = false;
  std::string m_changeText;
  int m_fed = 0;
  int m_fedUnavailable = 0;
};

// A text from a UPS answer or a driver file made fit for one field of a protocol message: every
// run of "|" becomes a single "|", so no field can hold the message terminator "||".
std::string ProtocolFieldText(const std::string& text);

// The value text of a text or date variable as it is kept and sent: a UPS's identity, model or
// firmware text may hold "," (the protocol's field separator) and "|" (its terminator); each
// "," becomes ";" and each "|" becomes "/", so the text stays one field of replies 201 and 204
// and of the data log.
std::string UpsFieldText(std::string text);
