// The driver tables: everything the server knows about the UPS model it serves, in one global
// block of fixed-capacity tables (commands, user controls, variables, events, scheduled actions)
// with their counters and global indexes. A record's index in its table is its identity in the
// protocol, in formulas and in scheduled actions.
//
// Ownership and threads: `DriverTables` lives for the whole process; every record exists from
// program start to end and only the counts say which are in use (records 0 .. count - 1).
// Every read and write happens under the server lock. The section readers (run in order by
// LoadDriverTables, DriverLoad.h) fill the block once at server start; no count ever exceeds
// its table's capacity.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/UpsRecords.h"  // the records the client and the setup program share

// Base of the four command records. Default construction gives the program-start state
// (strings empty, numbers 0); SetStartValues gives the values a reader starts a record with.
class CUpsCommand {
 public:
  CUpsCommand() = default;
  CUpsCommand(const CUpsCommand&) = default;
  CUpsCommand& operator=(const CUpsCommand&) = default;
  virtual ~CUpsCommand() = default;

  // Start values of a record whose starting key carried `command` (already expanded);
  // `pending` is 1 for init, configuration and data commands, 0 for control commands.
  void SetStartValues(const std::string& command, std::int32_t pending);

  std::string VariableList;  // indexes of the variables this command feeds, "2,4"
  std::string EventList;     // indexes of the events evaluated after its response
  std::int32_t Pending = 0;  // 1 while due on the regular poll path
  std::string Response;      // expected response pattern, "[CR]"/"[LF]" expanded
  std::string Command;       // text written to the UPS, "[CR]"/"[LF]" expanded
  std::int32_t Length = 0;   // expected response length, -1 for any
  std::string Mask;          // response mask
};

class CInitCommand : public CUpsCommand {
 public:
  CInitCommand() = default;
  CInitCommand(const CInitCommand&) = default;
  CInitCommand& operator=(const CInitCommand&) = default;
  ~CInitCommand() override = default;
};

class CControlCommand : public CUpsCommand {
 public:
  CControlCommand() = default;
  CControlCommand(const CControlCommand&) = default;
  CControlCommand& operator=(const CControlCommand&) = default;
  ~CControlCommand() override = default;

  void SetStartValues(const std::string& command);

  std::string Formula;  // turns a user control's parameter ("[X]") into the text for "[X]"
  // Further answers that accept the command, for firmware that answers "OK" where the expected
  // response says "(ACK", or "*" where it says "OK"; empty when only the expected response
  // accepts it.
  std::vector<std::string> AlsoAccept;
};

class CConfigCommand : public CUpsCommand {
 public:
  CConfigCommand() = default;
  CConfigCommand(const CConfigCommand&) = default;
  CConfigCommand& operator=(const CConfigCommand&) = default;
  ~CConfigCommand() override = default;
};

class CDataCommand : public CUpsCommand {
 public:
  CDataCommand() = default;
  CDataCommand(const CDataCommand&) = default;
  CDataCommand& operator=(const CDataCommand&) = default;
  ~CDataCommand() override = default;
};

// A scheduled run of a user control.
class CScheduledAction {
 public:
  CScheduledAction() = default;
  CScheduledAction(const CScheduledAction&) = default;
  CScheduledAction& operator=(const CScheduledAction&) = default;
  virtual ~CScheduledAction() = default;

  void SetStartValues(const std::string& date);

  std::int32_t Action = 0;     // index of the user control
  std::string Date;            // "MM/DD/YYYY"
  std::string Time;            // "HH:MM"
  std::int32_t Frequency = 0;  // 1 daily, 2 weekly, 3 monthly, other once
};

// How the power-failure event tells a unit's own self-test from a power failure: smart units go
// to battery for their self-test, and the cause of their last transfer then names the test.
// Read from the event's entry; Event stays -1 when no entry names a cause request.
struct CSelfTestTransfer {
  std::int32_t Event = -1;      // the event a self-test's transfer would set
  std::string CauseCommand;     // asks the cause of the last transfer ("G"), expanded
  std::string SelfTestCause;    // that request's answer for a self-test ("S")
  std::string LineCommand;      // reads the input line ("L"), expanded; empty: not read
  double LineMinimum = 0.0;     // the line counts as present above this reading
  // Reads the unit's low transfer point ("l"), expanded; empty: not read. The line counts as
  // present only above it too.
  std::string LowTransferCommand;
  // Reads the unit's high transfer point ("u"), expanded; empty: not read. The line counts as
  // present only below it.
  std::string HighTransferCommand;
  // Where the driver reads no high transfer point: the line counts as present only below this
  // reading (0: no bound).
  double LineMaximum = 0.0;
  // Reads the line's frequency ("F"), expanded; empty: not read. Where it is read, the line
  // counts as present only inside FrequencyMinimum .. FrequencyMaximum (0: no bound).
  std::string FrequencyCommand;
  double FrequencyMinimum = 0.0;
  double FrequencyMaximum = 0.0;
  // Seconds from a stay's start during which nothing the unit reads of its line, short of the line
  // gone, turns its named test into a power failure (SelfTestLength; 0: 30).
  std::int32_t SelfTestLength = 0;
  // Seconds the longest test the driver allows lasts (a run-time calibration): no stay is held past
  // them (LongestTest; 0: SelfTestLength).
  std::int32_t LongestTest = 0;
  // The nominal lines of every unit the driver serves and the tolerances around them: the window
  // for the parts the unit does not give, and for telling a reading that cannot be true of a unit
  // from one that can. Nothing of it is chosen per unit.
  std::vector<double> NominalVoltages{100.0, 110.0, 115.0, 120.0, 127.0, 200.0, 208.0, 220.0, 230.0, 240.0};
  std::vector<double> NominalFrequencies{50.0, 60.0};
  // Percent of the nominal voltage below and above it where the unit transfers when it gives no
  // transfer point of its own.
  double LineToleranceBelow = 15.0;
  double LineToleranceAbove = 10.0;
  // Hertz either side of the nominal frequency inside which the line is fit.
  double FrequencyTolerance = 3.0;
  // Percent of the nominal voltage between which a unit's low and its high transfer point can
  // lie; an answer outside (or a high point not above the low one) is no reading.
  double LowTransferRangeFrom = 70.0;
  double LowTransferRangeTo = 95.0;
  double HighTransferRangeFrom = 102.0;
  double HighTransferRangeTo = 125.0;
  // Hertz between which a frequency answer can be true; zero is true only of a line read absent.
  double FrequencyRangeFrom = 20.0;
  double FrequencyRangeTo = 100.0;
  // The entry's texts as written, for writing the entry back.
  std::string CauseCommandText;
  std::string LineCommandText;
  std::string LineMinimumText;
  std::string LowTransferCommandText;
  std::string HighTransferCommandText;
  std::string LineMaximumText;
  std::string FrequencyCommandText;
  std::string FrequencyMinimumText;
  std::string FrequencyMaximumText;
  std::string NominalVoltagesText;
  std::string NominalFrequenciesText;
  std::string LineToleranceText;
  std::string FrequencyToleranceText;
  std::string LowTransferRangeText;
  std::string HighTransferRangeText;
  std::string FrequencyRangeText;
};

// The one global block. All counters are signed 32-bit.
struct CDriverTableBlock {
  std::array<CInitCommand, MAX_INIT_COMMANDS> InitCommands;
  std::int32_t InitCommandCount = 0;
  std::int32_t InitPendingCount = 0;  // init commands still to be sent once after start

  std::array<CControlCommand, MAX_CONTROL_COMMANDS> ControlCommands;
  std::int32_t ControlCommandCount = 0;
  std::int32_t ControlPendingCount = 0;

  std::array<CConfigCommand, MAX_CONFIG_COMMANDS> ConfigCommands;
  std::int32_t ConfigCommandCount = 0;
  std::int32_t ConfigPendingCount = 0;

  std::array<CDataCommand, MAX_DATA_COMMANDS> DataCommands;
  std::int32_t DataCommandCount = 0;
  std::int32_t DataPendingCount = 0;
  std::int32_t NextDataCommand = 0;  // data command the regular poll cycle sends next

  std::array<CUserControl, MAX_USER_CONTROLS> UserControls;
  std::int32_t UserControlCount = 0;
  std::int32_t WaitingUserControls = 0;  // asked to run and not yet finished
  // Per user control while it waits: the clients that asked for it (their asker ids), told when
  // the UPS refuses it. Empty for a run of the schedule or the shutdown countdown.
  std::array<std::vector<std::uint64_t>, MAX_USER_CONTROLS> UserControlAskers;

  std::array<CUpsVariable, MAX_VARIABLES> Variables;
  std::int32_t VariableCount = 0;
  std::int32_t ListedVariableCount = 0;  // variables whose display mask does not begin "0"

  std::array<CUpsEvent, MAX_EVENTS> Events;
  std::int32_t EventCount = 0;

  std::array<CScheduledAction, MAX_SCHEDULED_ACTIONS> ScheduledActions;
  std::int32_t ScheduledActionCount = 0;

  // Global indexes, -1 while unset.
  std::int32_t UpsCommEvent = -1;       // event standing for lost communication
  std::int32_t SelfTestEvent = -1;      // event standing for the UPS self-test
  // event set while the UPS reports a shutdown of its own output pending
  std::int32_t ShutdownActiveEvent = -1;
  // event set while the UPS reports its battery low (a stay on battery is then a power failure)
  std::int32_t BatteryLowEvent = -1;
  std::int32_t ShutdownControl = -1;    // user control that shuts the UPS down
  std::int32_t ShutdownDelayData = -1;  // 0-based parameter slot of that control for the delay
  std::int32_t ShutdownCancelControl = -1;  // user control that cancels the UPS's shutdown
  // Per user control: it switches the UPS's output off ("OutputOff=1"), as the shutdown control
  // does, so an answer the driver does not know may come from a unit that carried it out.
  std::array<bool, MAX_USER_CONTROLS> OutputOffControls{};
  CSelfTestTransfer SelfTestTransfer;

  // The scheduler's lists of due actions ("None" or decimal indexes joined by ",").
  std::string DueActions = "None";
  std::string PreviousDueActions = "None";
};

extern CDriverTableBlock DriverTables;

// Puts the block back into its program-start state: every record cleared, counts 0, global
// indexes -1, due lists "None". Event action timers are forgotten, not stopped: whoever
// started them must stop them first. Meant for tests and for a server start that reads anew.
void ResetDriverTables();

// The command record at `index` of the table of `commandType` (1..4), or null when the type
// names no command table or the index is outside 0 .. count - 1.
CUpsCommand* CommandRecord(int commandType, int index);

// Whether `index` names one of the driver's user controls (0 .. count - 1, within the table).
bool IsUserControlIndex(int index);

// Whether user control `index` switches the UPS's output off: the shutdown control, or one the
// driver marks so.
bool TurnsOutputOff(int index);

// Whether the driver reads the UPS's shutdown-active status (its ShutdownActiveEvent names one
// of its events).
bool DriverReadsShutdownStatus();

// Asks for the user control `index` to run from its first step. Returns 1 when it now waits,
// 0 when it was already waiting (it is not counted twice), -1 when the index names no control.
// A non-zero `asker` (the asking client's id) joins the control's askers, once.
int RequestUserControl(int index, std::uint64_t asker = 0);

// Number of valid records in the command table of `commandType` (1..4), 0 for any other type.
int CommandCountOfType(int commandType);

// Index of the first command of the table of `commandType` whose Command equals `text`
// exactly, or -1 when there is none.
int FindCommand(int commandType, const std::string& text);
