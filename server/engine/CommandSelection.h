// Command selection: which command the next poll step sends to a UPS that answers commands,
// and the bookkeeping of user controls (a client, the scheduler or the shutdown countdown asks
// for one; the poll cycle runs its steps one per poll step).
//
// Priority, first that yields a command wins: pending init commands (table order), pending
// control commands, the waiting user controls (a control whose run is under way goes before one
// that has not started when several wait; one held in a pause step is passed over), pending
// configuration commands, then the data commands in a circle from NextDataCommand.
//
// Everything here reads and changes DriverTables: call under the server lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Selection codes.
constexpr int SELECT_NOTHING = 0;
constexpr int SELECT_INIT = 1;
constexpr int SELECT_CONTROL = 2;
constexpr int SELECT_CONFIG = 3;
constexpr int SELECT_DATA = 4;
constexpr int SELECT_PAUSE = 5;      // a pause step of a user control: nothing is sent
constexpr int SELECT_USER_STEP = 10;  // plus the step's command type: another user-control step

// The command text of a pause step that holds its user control for the step's data in seconds.
inline constexpr char kPauseCommand[] = "PAUSE";

struct CCommandSelection {
  int code = SELECT_NOTHING;
  std::string command;   // the text to write
  std::string response;  // expected response; for a pause step its data (seconds)
  std::int32_t length = -1;
  std::string mask;
  // A control command's further accepting answers (its AlsoAccept), matched without a length or
  // mask; empty when there is none.
  std::vector<std::string> alsoAccept;
  int tableIndex = -1;  // the command record (codes 1 to 4) or the user control (5 and above)
  int subIndex = -1;    // user-control step: the record of its command table, -1 when none
};

// Fills `selection` with the driver's command whose text is `text` (a control command first,
// then a data, init or configuration command), to be asked outside the poll order; false when
// the driver has no such command.
bool SelectCommandByText(const std::string& text, CCommandSelection& selection);

// Whether user control `index` is held in a pause step: its next step waits, while the other
// commands go on.
using UserControlHeld = std::function<bool(int index)>;

// Fills `selection` with the command due next and returns its code. A user control that `held`
// holds is passed over (and does not count as the one under way); the others and the data
// commands are chosen as if it did not wait.
int SelectNextCommand(CCommandSelection& selection, const UserControlHeld& held = {});

// The text a user-control step of a control command sends: `stepText` with its first "[X]"
// replaced by `formula` (the control command's Formula) evaluated as text with the parameter
// standing for "[X]". The parameter is `data`, or for an enumerated parameter (`dataType` 2) the
// item of `enumValues` at the position `data` gives (beyond the last: the last; below 0: the
// first). A text without "[X]" is sent unchanged.
std::string InsertControlParameter(const std::string& stepText, const std::string& formula,
                                   const std::string& data, std::int32_t dataType,
                                   const std::string& enumValues);

// One step of the user control `index` is done: the next one is due, or, after the last, the
// control stops waiting. A control that stops waiting forgets its askers.
void AdvanceUserControlStep(int index);

// The user control `index` stops before its remaining steps (the UPS refused one of them) and
// forgets its askers.
void EndUserControl(int index);

// RequestUserControl, which asks for a user control to run: server/model/DriverTables.h.
