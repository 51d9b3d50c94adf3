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

class CThreadTimer;  // periodic timer of the engine; the event actions own their timers

// Table capacities.
constexpr int MAX_INIT_COMMANDS = 20;
constexpr int MAX_CONTROL_COMMANDS = 20;
constexpr int MAX_CONFIG_COMMANDS = 10;
constexpr int MAX_DATA_COMMANDS = 20;
constexpr int MAX_USER_CONTROLS = 20;
constexpr int MAX_VARIABLES = 40;
constexpr int MAX_EVENTS = 20;
constexpr int MAX_SCHEDULED_ACTIONS = 20;

// Parameters (command steps) of one user control, and thresholds of one variable.
constexpr int MAX_CONTROL_PARAMETERS = 5;
constexpr int MAX_THRESHOLDS = 4;

// Command types: the table that holds a command; 5 is a pause step of a user control.
// Written I, C, F, D, P in the driver configuration.
constexpr int COMMAND_TYPE_INIT = 1;
constexpr int COMMAND_TYPE_CONTROL = 2;
constexpr int COMMAND_TYPE_CONFIG = 3;
constexpr int COMMAND_TYPE_DATA = 4;
constexpr int COMMAND_TYPE_PAUSE = 5;

// Value types: how a value is shown and entered. Written I, F, E, S, D.
constexpr int VALUE_TYPE_INTEGER = 0;
constexpr int VALUE_TYPE_FLOAT = 1;
constexpr int VALUE_TYPE_ENUM = 2;
constexpr int VALUE_TYPE_TEXT = 3;
constexpr int VALUE_TYPE_DATE = 4;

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

// A value computed from the responses of one command.
class CUpsVariable {
 public:
  CUpsVariable() = default;
  CUpsVariable(const CUpsVariable&) = default;
  CUpsVariable& operator=(const CUpsVariable&) = default;
  virtual ~CUpsVariable() = default;

  // Start values of a variable named `name`, shown as `displayName`, listed as `listIndex`.
  void SetStartValues(const std::string& name, const std::string& displayName,
                      std::int32_t listIndex);

  std::int32_t ScaleMax = 0;
  std::int32_t ScaleMin = 0;
  std::string MeterColors;  // one colour digit per threshold band
  std::int32_t Color = 0;   // colour digit of the current band
  std::array<float, MAX_THRESHOLDS> Thresholds{};  // ascending; first -1.0 = no thresholds
  std::int16_t Band = 0;    // band of the current value, -1 while unknown
  std::int32_t Digits = 0;  // decimal places of a floating-point value
  std::int32_t Type = 0;    // VALUE_TYPE_*
  std::string Units;        // unit text; for an enumerated variable its value names, "a,b"
  std::string NewValue;     // display text of the current value
  std::int32_t ListIndex = 0;  // 1-based position among listed variables, -1 when not listed
  std::string Value;        // value text compared with the next and written to the data log
  std::string DisplayMask;  // "0"/"1" characters, at least eight
  std::string Formula;      // response -> value, references resolved
  std::int32_t CommandType = 0;  // type of the feeding command, 1..4
  std::string Command;      // text of the feeding command, "[CR]"/"[LF]" expanded
  std::string Name;         // as written in the driver configuration
  std::int32_t Status = 0;  // 0 none, 1 power-source text, 2 battery text
  std::string DisplayName;  // Name translated through the driver language file
};

// A condition raised from the variables, with its delayed actions.
class CUpsEvent {
 public:
  CUpsEvent() = default;
  CUpsEvent(const CUpsEvent&) = default;
  CUpsEvent& operator=(const CUpsEvent&) = default;
  virtual ~CUpsEvent() = default;

  // Start values of an event whose set-name (already translated) is `nameSet`.
  // The action timers are left as they are: they belong to the action machinery.
  void SetStartValues(const std::string& nameSet);

  std::int16_t Transition = 0;  // 1 after the last set, 0 after the last clear
  std::int16_t Type = 0;        // passed to the clients with the event list
  std::int32_t State = 0;       // 1 while set
  std::string Formula;          // condition, stored as written
  std::int16_t Category = 0;
  std::int32_t ColorSet = 0;
  std::int32_t ColorClear = 0;
  std::int32_t CommandType = 0;  // type of the command the event is evaluated after, 1..4
  std::string CommandText;       // command text as written, for writing the event back
  std::string Command;           // the same, "[CR]"/"[LF]" expanded
  std::string NameSet;           // translated text when set
  std::string NameClear;         // translated text when cleared
  std::string ActionMask;        // "0"/"1" per action position, at least eight
  std::int32_t BroadcastDelay = 0;  // seconds
  std::int32_t BroadcastSent = 0;
  std::int32_t BroadcastInt = 0;    // seconds between repeated broadcasts
  std::int32_t PageDelay = 0;
  std::int32_t CommandDelay = 0;
  std::string CommandFileSet;
  std::string CommandFileClear;
  std::int32_t SetFileRun = 0;
  std::int32_t OSDelay = 0;
  std::int32_t UPSDelay = 0;
  std::int32_t RSCDelay = 0;
  std::string PageRecipient;
  // Action timers, created and stopped by the event actions; null while none is pending.
  CThreadTimer* BroadcastTimer = nullptr;
  CThreadTimer* PageTimer = nullptr;
  CThreadTimer* CommandFileTimer = nullptr;
  CThreadTimer* UpsShutdownTimer = nullptr;
  CThreadTimer* ClientShutdownTimer = nullptr;
};

// A UPS operation that clients may run: up to five commands, one data parameter each.
// Slot i of the five-element fields belongs to parameter i + 1 of the driver configuration.
class CUserControl {
 public:
  CUserControl() = default;
  CUserControl(const CUserControl&) = default;
  CUserControl& operator=(const CUserControl&) = default;
  virtual ~CUserControl() = default;

  void SetStartValues(const std::string& name);

  std::string Name;
  std::int32_t Requested = 0;     // 1 from the request until the last command was sent
  std::int16_t CommandCount = 0;  // 1..5
  std::int16_t Step = 0;          // 0-based step to send next
  std::int16_t Schedule = 0;
  std::array<std::string, MAX_CONTROL_PARAMETERS> Command;       // "[CR]"/"[LF]" expanded
  std::array<std::int16_t, MAX_CONTROL_PARAMETERS> CommandType{};  // COMMAND_TYPE_*, 0 = none
  std::array<std::string, MAX_CONTROL_PARAMETERS> Data;
  std::array<std::int32_t, MAX_CONTROL_PARAMETERS> DataType{};     // VALUE_TYPE_*
  std::array<std::string, MAX_CONTROL_PARAMETERS> DataDesc;
  std::array<float, MAX_CONTROL_PARAMETERS> Minimum{};
  std::array<float, MAX_CONTROL_PARAMETERS> Maximum{};
  std::array<std::int32_t, MAX_CONTROL_PARAMETERS> Interval{};
  std::array<std::string, MAX_CONTROL_PARAMETERS> EnumValues;  // "a,b,c"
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

// Identity of the UPS model a driver file describes. Owned by its user (the server object,
// the setup program); not part of the global block.
class CUpsModel {
 public:
  CUpsModel() = default;
  CUpsModel(const CUpsModel&) = default;
  CUpsModel& operator=(const CUpsModel&) = default;
  virtual ~CUpsModel() = default;

  std::string Manufacturer;
  std::string Model;
  std::string DriverFile;  // driver file name without extension
  std::string Version;
  std::string Date;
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
  std::int32_t ShutdownControl = -1;    // user control that shuts the UPS down
  std::int32_t ShutdownDelayData = -1;  // 0-based parameter slot of that control for the delay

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

// Number of valid records in the command table of `commandType` (1..4), 0 for any other type.
int CommandCountOfType(int commandType);

// Index of the first command of the table of `commandType` whose Command equals `text`
// exactly, or -1 when there is none.
int FindCommand(int commandType, const std::string& text);
