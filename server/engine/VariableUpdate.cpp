#include "VariableUpdate.h"
#include "common/ProtocolCodes.h"

#include "CommaList.h"
#include "EventLogWriter.h"
#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerRecords.h"
#include "common/TranslateText.h"
#include "server/interfaces/ClientNotifier.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

using gw::protocol::kNoticeThresholdCrossed;
constexpr std::int32_t kCrossingCategory = 3;

// Decimal places a floating-point value is shown with at most; a driver never needs more, and
// the bound keeps a wild Digits value from producing an enormous text.
constexpr int kMaxDigits = 15;

std::string FormatFixed(double value, int digits) {
  char buffer[512];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof buffer) return buffer;
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", digits, value);
  text.pop_back();
  return text;
}

int ColourDigit(const std::string& colours, int position) {
  if (position < 0 || position >= static_cast<int>(colours.size())) return 0;
  const char c = colours[static_cast<std::size_t>(position)];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Number of thresholds that divide the bands: one less than the bands, at most the four kept.
int ThresholdsInUse(const CUpsVariable& variable) {
  return std::min(static_cast<int>(variable.MeterColors.size()) - 1, MAX_THRESHOLDS);
}

// Command types under which the contact-closure inputs feed their fixed lists.
constexpr int kOnBatteryInput = 6;
constexpr int kBatteryLowInput = 7;

const std::string* FeedList(int recordIndex, int commandType) {
  static const std::string kFirstInput = "0";
  static const std::string kSecondInput = "1";
  if (commandType == kOnBatteryInput) return &kFirstInput;
  if (commandType == kBatteryLowInput) return &kSecondInput;
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  return command != nullptr ? &command->VariableList : nullptr;
}

bool IsVariable(int index) { return index >= 0 && index < DriverTables.VariableCount; }

// The UPS's "not measured" filler in an answer: "@", or "-" where no digit follows (a minus
// sign is always followed by one: "--.-" is filler, "-5.0" a number).
bool IsFiller(std::string_view text, std::size_t at) {
  if (text[at] == '@') return true;
  if (text[at] != '-') return false;
  return at + 1 >= text.size() || text[at + 1] < '0' || text[at + 1] > '9';
}

bool HasFiller(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsFiller(text, i)) return true;
  }
  return false;
}

std::string WithFiller(std::string_view text, char digit) {
  std::string copy(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsFiller(text, i)) copy[i] = digit;
  }
  return copy;
}

// The (resolved) formula with every reference to a variable whose value is kUnavailableText
// ("[Vi]" or "[V*i]") replaced by `stand-in`; nullopt when it refers to none.
std::optional<std::string> WithUnavailableVariablesAs(std::string_view formula, std::string_view standIn) {
  std::string out;
  bool replaced = false;
  std::size_t copied = 0;
  for (std::size_t at = formula.find("[V"); at != std::string_view::npos; at = formula.find("[V", at + 2)) {
    std::size_t digits = at + 2;
    if (digits < formula.size() && formula[digits] == '*') ++digits;
    std::size_t end = digits;
    while (end < formula.size() && formula[end] >= '0' && formula[end] <= '9' && end - digits < 6) ++end;
    if (end == digits || end >= formula.size() || formula[end] != ']') continue;
    const int index = LenientInt(formula.substr(digits, end - digits));
    if (!IsVariable(index) || DriverTables.Variables[static_cast<std::size_t>(index)].Value != kUnavailableText) continue;
    out.append(formula, copied, at - copied);
    out.append(standIn);
    copied = end + 1;
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  out.append(formula, copied, std::string_view::npos);
  return out;
}

}  // namespace

std::string ProtocolFieldText(const std::string& text) {
  if (text.find("||") == std::string::npos) return text;
  std::string field;
  field.reserve(text.size());
  for (const char c : text) {
    if (c == '|' && !field.empty() && field.back() == '|') continue;
    field += c;
  }
  return field;
}

std::string UpsFieldText(std::string text) {
  for (char& c : text) {
    if (c == ',') c = ';';
    if (c == '|') c = '/';
  }
  return text;
}

CVariableUpdate::CVariableUpdate(CUpsStatus& status, ClientNotifier& notices,
                                 CEventLogWriter& eventLog)
    : m_status(status), m_notices(notices), m_eventLog(eventLog) {}

template <typename Update>
bool CVariableUpdate::ForEachFed(int recordIndex, int commandType, Update&& update) {
  const std::string* list = FeedList(recordIndex, commandType);
  if (list == nullptr || list->empty()) return false;
  // The list may belong to a record whose update runs formulas; keep our own copy to walk.
  const std::string indexes = *list;

  ClearFeedState();

  std::size_t start = 0;
  while (start <= indexes.size()) {
    const std::size_t comma = indexes.find(',', start);
    const std::string_view item = std::string_view(indexes).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    const int index = LenientInt(item);
    if (IsVariable(index)) {
      update(index);
      ++m_fed;
      if (DriverTables.Variables[static_cast<std::size_t>(index)].Value == kUnavailableText) ++m_fedUnavailable;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool CVariableUpdate::UpdateCommandVariables(const std::string& response, int recordIndex,
                                             int commandType) {
  return ForEachFed(recordIndex, commandType, [&](int index) {
    const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
    UpdateVariable(index, ComputeVariableValue(response, variable.Formula, variable.Type));
  });
}

bool CVariableUpdate::MarkCommandUnavailable(int recordIndex, int commandType) {
  return ForEachFed(recordIndex, commandType, [&](int index) { UpdateVariable(index, kUnavailableText); });
}

void CVariableUpdate::MarkUpsReadingsUnread(bool contactInputs) {
  const auto unread = [&](int index) { UpdateVariable(index, kUnavailableText); };
  for (const int type : {COMMAND_TYPE_INIT, COMMAND_TYPE_CONTROL, COMMAND_TYPE_CONFIG, COMMAND_TYPE_DATA}) {
    for (int record = 0; record < CommandCountOfType(type); ++record) ForEachFed(record, type, unread);
  }
  if (contactInputs) {
    ForEachFed(0, kOnBatteryInput, unread);
    ForEachFed(0, kBatteryLowInput, unread);
  }
  // Nothing of this is a change to report: no client has seen another value.
  ClearFeedState();
}

void CVariableUpdate::ClearFeedState() {
  m_variablesChanged = false;
  m_statusChanged = false;
  m_bandChanged = false;
  m_changeText.clear();
  m_fed = 0;
  m_fedUnavailable = 0;
}

std::string CVariableUpdate::ComputeVariableValue(const std::string& response,
                                                  const std::string& formula, int type) {
  if (response.empty()) return kNoResponseText;
  const bool known = type >= VALUE_TYPE_INTEGER && type <= VALUE_TYPE_DATE;
  const int mode = known ? type : VALUE_TYPE_TEXT;
  if (mode == VALUE_TYPE_TEXT || mode == VALUE_TYPE_DATE) return CFormula().Evaluate(formula, response, mode);
  // A number that refers to a variable without a value depends on it when the result moves as
  // that value is read as other numbers (a whole battery's voltage scaled by a nominal voltage
  // the UPS does not give); one that does not (a per-cell voltage, which needs none) is computed.
  const std::optional<std::string> standIn = WithUnavailableVariablesAs(formula, "0");
  const std::string& used = standIn ? *standIn : formula;
  const std::string value = CFormula().Evaluate(used, response, mode);
  if (standIn) {
    for (const char* other : {"9", "1000"}) {
      if (CFormula().Evaluate(*WithUnavailableVariablesAs(formula, other), response, mode) != value) {
        return kUnavailableText;
      }
    }
  }
  // A number read from a "not measured" field: the result moves when the filler is read as
  // other digits.
  if (HasFiller(response)) {
    const std::string low = CFormula().Evaluate(used, WithFiller(response, '0'), mode);
    const std::string high = CFormula().Evaluate(used, WithFiller(response, '9'), mode);
    if (low != high) return kUnavailableText;
  }
  return value;
}

void CVariableUpdate::UpdateVariable(int index, const std::string& rawValue) {
  if (!IsVariable(index)) return;
  switch (DriverTables.Variables[static_cast<std::size_t>(index)].Type) {
    case VALUE_TYPE_INTEGER:
    case VALUE_TYPE_FLOAT:
      UpdateNumber(index, rawValue);
      break;
    case VALUE_TYPE_ENUM:
      UpdateEnumeration(index, rawValue);
      break;
    default:
      UpdateText(index, rawValue);
      break;
  }
}

void CVariableUpdate::AppendChange(int index, const std::string& value) {
  if (!m_changeText.empty()) m_changeText += ',';
  m_changeText += std::to_string(index);
  m_changeText += ',';
  m_changeText += ProtocolFieldText(value);
}

void CVariableUpdate::SetStatusText(const CUpsVariable& variable, const std::string& text) {
  if (variable.Status == 1) m_status.PowerSource = text;
  if (variable.Status == 2) m_status.Battery = text;
}

void CVariableUpdate::UpdateNumber(int index, const std::string& rawValue) {
  if (rawValue == kUnavailableText) {
    UpdateUnavailable(index);
    return;
  }
  CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  if (variable.Type == VALUE_TYPE_INTEGER) {
    variable.NewValue = std::to_string(LenientInt(rawValue));
  } else {
    variable.NewValue =
        FormatFixed(LenientDouble(rawValue), std::clamp(variable.Digits, 0, kMaxDigits));
  }
  SetStatusText(variable, variable.NewValue);

  bool reported = false;
  if (variable.NewValue != variable.Value && variable.ListIndex != -1) {
    m_variablesChanged = true;
    if (variable.Status >= 1) m_statusChanged = true;
    AppendChange(index, variable.NewValue);
    reported = true;
  }
  variable.Value = variable.NewValue;

  const int band = GetThresholdBand(index);
  if (variable.Band != -1 && band != -1) {
    variable.Color = ColourDigit(variable.MeterColors, band);
    if (band != variable.Band) ReportCrossing(index, variable.Band, band);
  }
  if (reported) {
    m_changeText += ',';
    m_changeText += std::to_string(variable.Color);
  }
  variable.Band = static_cast<std::int16_t>(band);
}

void CVariableUpdate::UpdateUnavailable(int index) {
  // No value: no band to be in and nothing crossed; a status field says "NA" rather than keep a
  // value the UPS no longer gives.
  CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  variable.NewValue = kUnavailableText;
  variable.Color = 0;
  variable.Band = -1;
  SetStatusText(variable, kUnavailableText);
  if (variable.Value != variable.NewValue && variable.ListIndex != -1) {
    m_variablesChanged = true;
    if (variable.Status >= 1) m_statusChanged = true;
    AppendChange(index, variable.NewValue);
    m_changeText += ",0";
  }
  variable.Value = variable.NewValue;
}

void CVariableUpdate::ReportCrossing(int index, int oldBand, int newBand) {
  const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  m_bandChanged = true;

  // Moving down crosses the threshold at the top of the new band, moving up the one below it.
  // A band past the thresholds in use (more colours than thresholds) crossed the highest one.
  int crossed = newBand < oldBand ? newBand : newBand - 1;
  crossed = std::clamp(crossed, 0, std::max(ThresholdsInUse(variable) - 1, 0));
  const float threshold = variable.Thresholds[static_cast<std::size_t>(crossed)];

  m_eventLog.WriteEventLog(variable.Name + " = " + variable.NewValue, kCrossingCategory, threshold,
                           0);

  const bool integer = variable.Type == VALUE_TYPE_INTEGER;
  std::string text = std::to_string(index) + ',' + variable.NewValue;
  if (!variable.Units.empty()) {
    if (!integer) text += ' ';
    text += variable.Units;
  }
  text += ',';
  text += FormatFixed(threshold, integer ? 0 : 1);
  m_notices.NotifyClients(ProtocolFieldText(text), kNoticeThresholdCrossed, CLIENT_CLASS_MONITOR);
}

void CVariableUpdate::UpdateEnumeration(int index, const std::string& rawValue) {
  const std::int32_t n = LenientInt(rawValue);
  // A number below 0 names no value: the UPS gave none the driver knows.
  if (rawValue == kUnavailableText || n < 0) {
    UpdateUnavailable(index);
    return;
  }
  CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  SetStatusText(variable, std::to_string(n));
  variable.Color = ColourDigit(variable.MeterColors, n);

  if (rawValue != variable.Value && variable.ListIndex != -1) {
    m_variablesChanged = true;
    if (variable.Status >= 1) m_statusChanged = true;
    AppendChange(index, std::to_string(n));
    m_changeText += ',';
    m_changeText += std::to_string(variable.Color);
  }
  variable.Value = rawValue;
  variable.NewValue = TranslateText(std::string(CommaListItem(variable.Units, n)), TRANSLATE_DRIVER);
}

void CVariableUpdate::UpdateText(int index, const std::string& rawValue) {
  CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  const std::string text = UpsFieldText(rawValue);
  if (text != variable.Value && variable.ListIndex != -1) {
    m_variablesChanged = true;
    AppendChange(index, text);
    m_changeText += ",0";
  }
  variable.Value = text;
  variable.NewValue = TranslateText(text, TRANSLATE_DRIVER);
}

int CVariableUpdate::GetThresholdBand(int index) {
  if (!IsVariable(index)) return -1;
  const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  if (variable.Thresholds[0] == -1.0f) return -1;
  const float x = LenientFloat(variable.Value);
  const int inUse = ThresholdsInUse(variable);
  for (int i = 0; i < inUse; ++i) {
    if (!(x > variable.Thresholds[static_cast<std::size_t>(i)])) return i;
  }
  return static_cast<int>(variable.MeterColors.size()) - 1;
}
