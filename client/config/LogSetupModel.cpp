/*
 * Parses the comma-separated body of reply 151 into the settings the dialog shows, builds the
 * alert list, and checks and formats request 152. OnReply must come before Request: Request
 * refuses until a reply has arrived, and it uses the stored position and seconds to send an
 * untouched interval back exactly as received.
 */
#include "LogSetupModel.h"

#include "DelayPosition.h"
#include "common/SharedRules.h"

#include <algorithm>
#include <charconv>

namespace gw {

namespace {

std::string_view NextField(std::string_view& rest) {
  const auto comma = rest.find(',');
  std::string_view field = rest.substr(0, comma);
  // After the last comma `rest` becomes empty, so a missing field reads as "" and then parses as
  // nullopt.
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return field;
}

std::optional<std::int32_t> WholeNumber(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits with an optional "-": "", "12a", " 12", "+5" and values beyond
  // 32 bits all give nullopt.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int ArchiveCode(std::string_view text) {
  const auto code = WholeNumber(text);
  // Any other number or text, such as "3" or "x", gives -1, which selects no radio.
  return code && *code >= 0 && *code <= 2 ? *code : -1;
}

}  // namespace

void LogSetupModel::OnReply(std::string_view body) {
  std::string_view rest = body;
  // Any nonzero number counts as on; an unreadable field counts as off.
  m_dataLogging = WholeNumber(NextField(rest)).value_or(0) != 0 ? 1 : 0;
  m_dataArchive = ArchiveCode(NextField(rest));
  const auto seconds = WholeNumber(NextField(rest));
  m_eventArchive = ArchiveCode(NextField(rest));
  // The alert system is the whole remaining text, commas included.
  m_alertSystem = std::string(rest);
  m_receivedSeconds = seconds && *seconds >= 0 ? seconds : std::nullopt;
  // A missing interval is shown as the position for 0 seconds, held within 1..75.
  m_position = HeldPosition(DelaySecondsToPosition(seconds.value_or(0)));
  m_replyReceived = true;
}

bool LogSetupModel::AlertSystemListable() const { return IsPlainHostName(m_alertSystem); }

std::vector<std::string> LogSetupModel::AlertEntries(const std::vector<std::string>& systems,
                                                     const std::string& none) const {
  std::vector<std::string> sorted;
  for (const std::string& system : systems) {
    if (!system.empty()) sorted.push_back(system);
  }
  std::sort(sorted.begin(), sorted.end());
  if (!m_alertSystem.empty() && std::find(sorted.begin(), sorted.end(), m_alertSystem) == sorted.end()) {
    // The server's system is appended after the sorted names, not sorted in among them.
    sorted.push_back(m_alertSystem);
  }
  sorted.insert(sorted.begin(), none);
  return sorted;
}

std::string LogSetupModel::AlertText(const std::string& none) const {
  return m_alertSystem.empty() ? none : m_alertSystem;
}

std::int32_t LogSetupModel::HeldPosition(long position) {
  return static_cast<std::int32_t>(std::clamp<long>(position, kFirstDelayPosition, kLastDelayPosition));
}

LogSetupModel::Verdict LogSetupModel::Request(int dataLogging, int dataArchive, int eventArchive, long position,
                                              const std::string& alertChoice, const std::string& none) const {
  Verdict verdict;
  if (!m_replyReceived) {
    verdict.message = "The logging settings have not arrived from the server yet";
    return verdict;
  }
  if (dataArchive < 0 || dataArchive > 2) {
    verdict.message = "Please choose how the data logs are archived";
    return verdict;
  }
  if (eventArchive < 0 || eventArchive > 2) {
    verdict.message = "Please choose how the event logs are archived";
    return verdict;
  }
  // Choosing the "(None)" entry sends an empty alert field.
  const std::string alert = alertChoice == none ? std::string() : alertChoice;
  if (!alert.empty() && !IsPlainHostName(alert)) {
    verdict.message = "The network alert system must be a host name of letters, digits, \"-\" and \".\"";
    return verdict;
  }
  const std::int32_t held = HeldPosition(position);
  const std::int32_t seconds =
      held == m_position && m_receivedSeconds ? *m_receivedSeconds : DelayPositionToSeconds(held);
  // For example, logging on, daily data archive, 3600 seconds, monthly event archive and alert
  // system "host" give "152,1,0,3600,2,host".
  verdict.request = "152," + std::to_string(dataLogging ? 1 : 0) + "," + std::to_string(dataArchive) + "," +
                    std::to_string(seconds) + "," + std::to_string(eventArchive) + "," + alert;
  return verdict;
}

}  // namespace gw
