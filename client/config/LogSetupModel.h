// What the logging setup dialog decides: the settings of the server's reply 151 as the dialog
// shows them, the entries of the network-alert list, the checks of OK and its request 152.
//
// The interval is shown on the delay scale (DelayPosition.h), held within 1..75; an interval the
// user leaves where the reply put it goes back exactly as received. The archive codes are 0
// daily, 1 weekly, 2 monthly; a code the dialog cannot show selects no radio and cannot be sent.
// The alert system is a plain host name, or none. Nothing is sent before reply 151 has come.
// Messages are English; the dialog translates them. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr std::int32_t kNoArchive = 65535;  // no radio of a group selected

class LogSetupModel {
 public:
  // The server's settings as reply 151 gives them: data logging on, data archive, interval in
  // seconds, event archive, alert system (the rest of the text).
  void OnReply(std::string_view body);
  bool ReplyReceived() const { return m_replyReceived; }

  int DataLogging() const { return m_dataLogging; }    // 0 or 1
  int DataArchive() const { return m_dataArchive; }    // 0..2, -1 none
  int EventArchive() const { return m_eventArchive; }  // 0..2, -1 none
  std::int32_t Position() const { return m_position; }  // 1..75
  const std::string& ServerAlertSystem() const { return m_alertSystem; }
  // Whether the server's alert system may be added to the client's system list.
  bool AlertSystemListable() const;

  // The network-alert list: `none` ("(None)", translated) first, then the client's systems in
  // ascending order, then the server's alert system when it is none of them.
  std::vector<std::string> AlertEntries(const std::vector<std::string>& systems, const std::string& none) const;
  // The list's text: the server's alert system, or `none`.
  std::string AlertText(const std::string& none) const;

  // A spin position as the field shows it: held within 1..75.
  static std::int32_t HeldPosition(long position);

  // The request 152 for what the controls hold (archive codes: the radio's index, kNoArchive for
  // none), or the English message of the first thing that cannot be sent.
  struct Verdict {
    std::string request;
    std::string message;
  };
  Verdict Request(int dataLogging, int dataArchive, int eventArchive, long position, const std::string& alertChoice,
                  const std::string& none) const;

 private:
  bool m_replyReceived = false;
  int m_dataLogging = 0;
  int m_dataArchive = -1;
  int m_eventArchive = -1;
  std::int32_t m_position = 1;
  std::optional<std::int32_t> m_receivedSeconds;  // the interval as received, when a clean number
  std::string m_alertSystem;
};

}  // namespace gw
