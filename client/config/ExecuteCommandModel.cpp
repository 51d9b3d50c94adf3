/*
 * Turns the driver's user controls into what the Execute Command dialog shows and sends: list
 * entries, parameter rows with limits and choices, a check of edited values, and the text of
 * request 600. The two operating-system shutdown commands have their own numbers and fixed rows; a
 * driver command's number is its control's index. Rows carry the control slot they came from,
 * which CheckCommandValues reads limits by and CommandRequest sends. No state is kept between
 * calls.
 */
#include "ExecuteCommandModel.h"

#include "common/ControlParameters.h"
#include "common/LenientNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gw {

namespace {

// Longest shutdown delay, in minutes, both offered and accepted.
constexpr int kShutdownDelayMaximum = 60;
const char* const kShutdownDelay = "Shutdown Delay (minutes)";

std::string Format(const char* format, double value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, value);
  // Encoding errors and text longer than the buffer give an empty string rather than a cut one.
  return length > 0 && static_cast<std::size_t>(length) < sizeof text ? std::string(text) : std::string();
}

// A limit cut to an integer towards zero.
std::string IntegerLimit(float limit) {
  const double cut = std::trunc(static_cast<double>(limit));
  // std::trunc(-0.5) is -0.0, which "%.0f" prints as "-0", hence the zero case; -2.7 gives "-2"
  // and 3.9 gives "3".
  return cut == 0 ? std::string("0") : Format("%.0f", cut);
}

// Always yields at least one choice: "" gives {""}, and "a,,b" gives three with an empty middle
// one.
std::vector<std::string> SplitChoices(const std::string& text) {
  std::vector<std::string> choices;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // When comma is npos the length is huge, so substr takes the rest.
    choices.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return choices;
    start = comma + 1;
  }
}

// Either character would split request 600's fields.
bool SplitsTheRequest(const std::string& value) {
  return value.find(',') != std::string::npos || value.find('|') != std::string::npos;
}

}  // namespace

std::vector<CommandEntry> CommandEntries(std::span<const CUserControl> controls, bool offerShutdown) {
  std::vector<CommandEntry> entries;
  // The shutdown entries come first and are flagged for the client's texts, the controls' names
  // for the driver's.
  if (offerShutdown) {
    entries.push_back({kCancelShutdownCommand, "Cancel Operating System Shutdown", false});
    entries.push_back({kInitiateShutdownCommand, "Initiate Operating System Shutdown", false});
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    entries.push_back({static_cast<int>(i), controls[i].Name, true});
  }
  return entries;
}

std::optional<std::vector<ParameterRow>> ParameterRows(int number, std::span<const CUserControl> controls) {
  std::vector<ParameterRow> rows;
  // Cancel has no parameters: an empty row set, not nullopt, so it can still be executed.
  if (number == kCancelShutdownCommand) return rows;
  if (number == kInitiateShutdownCommand) {
    ParameterRow delay;
    delay.description = kShutdownDelay;
    delay.value = "10";
    delay.minimum = "0";
    delay.maximum = std::to_string(kShutdownDelayMaximum);
    rows.push_back(delay);
    return rows;
  }
  // Only an unknown number gives nullopt.
  if (number < 0 || static_cast<std::size_t>(number) >= controls.size()) return std::nullopt;
  const CUserControl& control = controls[static_cast<std::size_t>(number)];
  for (int slot = 0; slot < MAX_CONTROL_PARAMETERS; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    // Slots without a description are skipped, so a row's index need not equal its slot.
    if (control.DataDesc[s].empty()) continue;
    ParameterRow row;
    row.description = control.DataDesc[s];
    row.driverText = true;
    row.slot = slot;
    row.dataType = std::to_string(control.DataType[s]);
    row.value = control.Data[s];
    switch (control.DataType[s]) {
      case VALUE_TYPE_INTEGER:
        row.minimum = IntegerLimit(control.Minimum[s]);
        row.maximum = IntegerLimit(control.Maximum[s]);
        break;
      case VALUE_TYPE_FLOAT:
        row.minimum = Format("%.1f", control.Minimum[s]);
        row.maximum = Format("%.1f", control.Maximum[s]);
        break;
      case VALUE_TYPE_ENUM: {
        row.choices = SplitChoices(control.EnumValues[s]);
        const std::int32_t last = static_cast<std::int32_t>(row.choices.size()) - 1;
        // An enum value outside its choices is pulled in, e.g. data "7" with three choices shows
        // "2".
        row.value = std::to_string(std::clamp(LenientInt(control.Data[s]), 0, last));
        break;
      }
      default:
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string DescriptionWithChoices(const std::string& description, const std::vector<std::string>& choices) {
  if (choices.empty()) return description;
  std::string text = description + " (";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(i) + " = " + choices[i];
  }
  return text + ")";
}

std::optional<CommandRefusal> CheckCommandValues(int number, const std::vector<RowValue>& rows,
                                                 std::span<const CUserControl> controls) {
  // Stops at the first row that fails; the refusal's row is an index into rows, not a slot.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& value = rows[r].value;
    CommandRefusal refusal;
    refusal.row = static_cast<int>(r);
    if (number == kInitiateShutdownCommand) {
      // The server turns any other delay into 5 minutes.
      if (!IsDecimalInteger(value) || LenientInt(value) < 0 || LenientInt(value) > kShutdownDelayMaximum) {
        refusal.message = "Please enter a whole number from %2 to %3 for \"%1\"";
        refusal.minimum = "0";
        refusal.maximum = std::to_string(kShutdownDelayMaximum);
        return refusal;
      }
      continue;
    }
    // An unknown driver command is not refused here.
    if (number < 0 || static_cast<std::size_t>(number) >= controls.size()) return std::nullopt;
    const CUserControl& control = controls[static_cast<std::size_t>(number)];
    const int slot = rows[r].slot;
    std::string why;
    if (!SplitsTheRequest(value) && ParameterValueFits(control, slot, value, why)) continue;
    // The slot is clamped into the arrays' range before limits are read.
    const auto s = static_cast<std::size_t>(std::clamp(slot, 0, MAX_CONTROL_PARAMETERS - 1));
    // Equal or inverted limits mean no range, so the message leaves out %2 and %3.
    const bool ranged = control.Maximum[s] > control.Minimum[s];
    switch (control.DataType[s]) {
      case VALUE_TYPE_INTEGER:
        refusal.message = ranged ? "Please enter a whole number from %2 to %3 for \"%1\""
                                 : "Please enter a whole number for \"%1\"";
        refusal.minimum = Format("%g", control.Minimum[s]);
        refusal.maximum = Format("%g", control.Maximum[s]);
        break;
      case VALUE_TYPE_FLOAT:
        refusal.message = ranged ? "Please enter a number from %2 to %3 for \"%1\"" : "Please enter a number for \"%1\"";
        refusal.minimum = Format("%g", control.Minimum[s]);
        refusal.maximum = Format("%g", control.Maximum[s]);
        break;
      case VALUE_TYPE_ENUM:
        refusal.message = "Please enter a whole number from %2 to %3 for \"%1\"";
        refusal.minimum = "0";
        // Empty EnumValues still gives one choice, so the maximum is 0.
        refusal.maximum = std::to_string(SplitChoices(control.EnumValues[s]).size() - 1);
        break;
      default:
        refusal.message = "The value for \"%1\" may hold only printable characters other than \",\" and \"|\"";
        break;
    }
    return refusal;
  }
  return std::nullopt;
}

std::string CommandRequest(int number, int shutdownType, const std::vector<RowValue>& rows) {
  std::string request = "600," + std::to_string(number);
  // Only the initiate command carries ",0," and the shutdown type before its rows.
  if (number == kInitiateShutdownCommand) request += ",0," + std::to_string(shutdownType);
  // Each row adds its slot and value, e.g. command 2 with slot 0 = "5" and slot 3 = "1" gives
  // "600,2,0,5,3,1".
  for (const RowValue& row : rows) request += "," + std::to_string(row.slot) + "," + row.value;
  return request;
}

std::string FillPlaceholders(std::string text, const std::string& first, const std::string& second,
                             const std::string& third) {
  const std::string* values[] = {&first, &second, &third};
  for (int i = 0; i < 3; ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    // Search resumes after the inserted value, so a value containing its own mark is not expanded
    // again; e.g. "from %2 to %3 for \"%1\"" with "Delay", "0", "60" gives "from 0 to 60 for
    // \"Delay\"".
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i]->size())) {
      text.replace(at, mark.size(), *values[i]);
    }
  }
  return text;
}

}  // namespace gw
