#include "VariableUpdate.h"
#include "common/ProtocolCodes.h"

#include "CommaList.h"
#include "EventLogWriter.h"
#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerRecords.h"
#include "common/TranslateText.h"
#include "server/service/ClientNotifier.h"

#include <algorithm>
#include <cstdio>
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

const std::string* FeedList(int recordIndex, int commandType) {
  static const std::string kFirstInput = "0";
  static const std::string kSecondInput = "1";
  if (commandType == 6) return &kFirstInput;
  if (commandType == 7) return &kSecondInput;
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  return command != nullptr ? &command->VariableList : nullptr;
}

bool IsVariable(int index) { return index >= 0 && index < DriverTables.VariableCount; }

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

CVariableUpdate::CVariableUpdate(CUpsStatus& status, ClientNotifier& notices,
                                 CEventLogWriter& eventLog)
    : m_status(status), m_notices(notices), m_eventLog(eventLog) {}

bool CVariableUpdate::UpdateCommandVariables(const std::string& response, int recordIndex,
                                             int commandType) {
  const std::string* list = FeedList(recordIndex, commandType);
  if (list == nullptr || list->empty()) return false;
  // The list may belong to a record whose update runs formulas; keep our own copy to walk.
  const std::string indexes = *list;

  m_variablesChanged = false;
  m_statusChanged = false;
  m_bandChanged = false;
  m_changeText.clear();

  std::size_t start = 0;
  while (start <= indexes.size()) {
    const std::size_t comma = indexes.find(',', start);
    const std::string_view item = std::string_view(indexes).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    const int index = LenientInt(item);
    if (IsVariable(index)) {
      const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
      UpdateVariable(index, ComputeVariableValue(response, variable.Formula, variable.Type));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

std::string CVariableUpdate::ComputeVariableValue(const std::string& response,
                                                  const std::string& formula, int type) {
  if (response.empty()) return kNoResponseText;
  const bool known = type >= VALUE_TYPE_INTEGER && type <= VALUE_TYPE_DATE;
  return CFormula().Evaluate(formula, response, known ? type : VALUE_TYPE_TEXT);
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

void CVariableUpdate::UpdateNumber(int index, const std::string& rawValue) {
  CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  if (variable.Type == VALUE_TYPE_INTEGER) {
    variable.NewValue = std::to_string(LenientInt(rawValue));
  } else {
    variable.NewValue =
        FormatFixed(LenientDouble(rawValue), std::clamp(variable.Digits, 0, kMaxDigits));
  }
  if (variable.Status == 1) m_status.PowerSource = variable.NewValue;
  if (variable.Status == 2) m_status.Battery = variable.NewValue;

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
  CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
  const std::int32_t n = LenientInt(rawValue);
  if (variable.Status == 1) m_status.PowerSource = std::to_string(n);
  if (variable.Status == 2) m_status.Battery = std::to_string(n);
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
  if (rawValue != variable.Value && variable.ListIndex != -1) {
    m_variablesChanged = true;
    AppendChange(index, rawValue);
    m_changeText += ",0";
  }
  variable.Value = rawValue;
  variable.NewValue = TranslateText(rawValue, TRANSLATE_DRIVER);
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
