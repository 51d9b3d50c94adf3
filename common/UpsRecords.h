// The records of a UPS model that the server, the client and the setup program share: the
// capacities of the driver tables, the command and value types, the variable, event and user
// control records and the identity of the UPS model. The server keeps them in its global
// tables block (server/model/DriverTables.h); the client and the setup program keep their own
// copies of what the protocol or the driver configuration tells them.
//
// Plain records: whoever owns one says which thread may touch it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CThreadTimer;  // periodic timer of the server's engine; the event actions own their timers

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
