/*
 * Handles the user-control request. It parses an index and slot-value pairs, then checks the
 * index, the login, the local mode and the values, in that order, before anything changes.
 * Non-negative indexes store values in that control's parameter slots and queue it. Shutdown
 * indexes start or join the countdown, and the cancel index stops it. The shutdown type and delay
 * are kept in members between requests, so earlier requests shape later ones. Every outcome is
 * logged, refusals only within the asker's admitted budget.
 */
#include "UpsControlRequests.h"
#include "common/ProtocolCodes.h"

#include "AuditLine.h"
#include "server/service/RefusalLog.h"
#include "ProtocolValues.h"
#include "common/ControlParameters.h"
#include "server/model/DriverTables.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "common/TranslateText.h"
#include "server/service/ClientAsker.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/ClientServiceHost.h"

#include <algorithm>

namespace {

constexpr int kControlRequest = gw::protocol::kUserControl;
const std::string kInvalidIndex = std::to_string(gw::protocol::kUserControlError) + ",Invalid command index";

constexpr int kLowestIndex = -4;
constexpr int kShutdownIndex = -1;
constexpr int kCancelIndex = -2;
// IsShutdownIndex treats -3 exactly like -1.
constexpr int kShutdownIndexToo = -3;

constexpr int kDefaultDelayMinutes = 5;
constexpr int kMaxDelayMinutes = 60;

// Category, value and colour passed with the "executed" event line.
constexpr std::int32_t kLogCategory = 0;
constexpr float kLogValue = 1.0f;
constexpr std::int32_t kLogColour = 5;

bool IsShutdownIndex(int index) { return index == kShutdownIndex || index == kShutdownIndexToo; }

// Clamped so a negative or oversized count in the driver tables never admits an index beyond the
// UserControls array.
int UserControlCount() { return std::clamp<int>(DriverTables.UserControlCount, 0, MAX_USER_CONTROLS); }

}  // namespace

UpsControlRequests::UpsControlRequests(const Parts& parts) : m_parts(parts) {}

bool UpsControlRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  if (code != kControlRequest) return false;
  OnControlRequest(fields, context);
  return true;
}

void UpsControlRequests::OnControlRequest(std::string_view fields, RequestContext& context) {
  FieldReader reader(fields);
  bool more = false;
  const int index = LenientInt(reader.Next(more));
  Pairs pairs;
  while (more) {
    const int slot = LenientInt(reader.Next(more));
    // An odd trailing slot still becomes a pair with an empty value, which ValuesFit then checks
    // like any other.
    if (!more) {
      pairs.emplace_back(slot, std::string_view());  // a slot without its value
      break;
    }
    pairs.emplace_back(slot, reader.Next(more));
  }

  // Checked before the login, so a client that is not logged in also gets the invalid-index reply;
  // with no user controls only -4 to -1 pass.
  if (index < kLowestIndex || index >= UserControlCount()) {
    context.Reply(kInvalidIndex);
    AuditRefusal(context, "command " + std::to_string(index) + ": refused, no such command");
    return;
  }
  if (!context.LoggedIn()) {
    context.RefuseNotLoggedIn();
    AuditRefusal(context, "command " + std::to_string(index) + ": refused, not logged in");
    return;
  }
  // Negative indexes over the local link are audited but get no reply.
  if (index < 0 && context.LocalMode()) {
    AuditRefusal(context, "command " + std::to_string(index) + ": nothing done, the local client cannot shut the system down");
    return;
  }
  std::string why;
  if (!ValuesFit(index, pairs, why)) {
    context.Reply(kInvalidIndex);
    AuditRefusal(context, "command " + std::to_string(index) + ": refused, " + why);
    return;
  }

  // The kept shutdown values change with every request that has pairs.
  if (!pairs.empty()) {
    m_shutdownType.reset();
    m_shutdownDelay.reset();
    // Only shutdown indexes refill the kept values, so a user-control request with values leaves
    // the type empty, and a later shutdown request without pairs has type -1 and is refused. Slot
    // numbers are ignored here: fields "-1,0,2,1,90" give type 2 and delay 90.
    if (IsShutdownIndex(index)) {
      for (const auto& [slot, value] : pairs) {
        if (!m_shutdownType) {
          m_shutdownType = LenientInt(value);
        } else if (!m_shutdownDelay) {
          m_shutdownDelay = LenientInt(value);
        }
      }
    }
  }
  // Runs for every index; in the example above 90 exceeds 60, so the delay becomes 5 and the
  // countdown asks for 300 seconds.
  if (!m_shutdownDelay || *m_shutdownDelay < 0 || *m_shutdownDelay > kMaxDelayMinutes) {
    m_shutdownDelay = kDefaultDelayMinutes;
  }

  if (index >= 0) {
    RunUserControl(index, pairs, context);
  } else if (IsShutdownIndex(index)) {
    RequestShutdown(context);
  } else if (index == kCancelIndex) {
    CancelShutdown(context);
  } else {
    Audit(context, "command " + std::to_string(index) + ": nothing to do");
  }
}

bool UpsControlRequests::ValuesFit(int index, const Pairs& pairs, std::string& why) const {
  if (index >= 0) {
    // The index is already known to be below the clamped control count, so this element exists.
    const CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(index)];
    for (const auto& [slot, value] : pairs) {
      if (slot < 0 || slot >= MAX_CONTROL_PARAMETERS) continue;  // ignored, as it is never stored
      if (!ParameterValueFits(control, slot, value, why)) return false;
    }
    return true;
  }
  if (IsShutdownIndex(index)) {
    // The first two values are the type and the delay; further ones are ignored.
    for (std::size_t i = 0; i < pairs.size() && i < 2; ++i) {
      if (!IsDecimalInteger(pairs[i].second)) {
        why = std::string(i == 0 ? "shutdown type" : "shutdown delay") + " \"" + std::string(pairs[i].second) +
              "\" is not an integer";
        return false;
      }
    }
  }
  return true;
}

void UpsControlRequests::RunUserControl(int index, const Pairs& pairs, RequestContext& context) {
  CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(index)];
  for (const auto& [slot, value] : pairs) {
    if (slot >= 0 && slot < MAX_CONTROL_PARAMETERS) control.Data[static_cast<std::size_t>(slot)] = std::string(value);
  }
  const std::string text = TranslateText(control.Name, TRANSLATE_DRIVER) + " " + TranslateText("executed", TRANSLATE_SERVER);
  m_parts.eventLog.WriteEventAndNetworkCopy(text, kLogCategory, kLogValue, kLogColour);
  // The asker's id is stored with the request; 1 means newly queued, anything else that the
  // control was already waiting.
  const int requested = RequestUserControl(index, context.Asker().Id());
  Audit(context, "user control " + std::to_string(index) + " \"" + control.Name + "\": " +
                     (requested == 1 ? "requested" : "already waiting to run"));
}

void UpsControlRequests::RequestShutdown(RequestContext& context) {
  ShutdownCountdownControl& countdown = m_parts.countdown;
  // -1 stands for no kept type and falls through to the refusal branch.
  const int type = m_shutdownType.value_or(-1);
  const std::string what = "system shutdown of type " + (m_shutdownType ? std::to_string(type) : std::string("(none)")) +
                           " in " + std::to_string(*m_shutdownDelay) + " minutes: ";
  if (type == 0 || type == 2) {
    const ShutdownCountdownControl::ClientRequest added = countdown.AddClientRequester(*m_shutdownDelay * 60);
    Audit(context, what + (added.started ? "countdown started" : "requester added") + ", " +
                       std::to_string(added.secondsLeft) + " seconds left, " + std::to_string(added.requesters) +
                       " requesters");
  } else if (type == 1) {
    const bool start = countdown.StartCountdownWithoutRequester();
    Audit(context, what + (start ? "countdown timer started" : "countdown timer already running or ended"));
  } else {
    AuditRefusal(context, what + "nothing done, no such shutdown type");
  }
}

void UpsControlRequests::CancelShutdown(RequestContext& context) {
  bool running = false;
  // False means the operating-system shutdown has begun; then nothing kept is touched and no
  // notice goes out.
  if (!m_parts.countdown.CancelByClient(running)) {
    AuditRefusal(context, "system shutdown cancel: refused, the operating-system shutdown has begun");
    return;
  }
  // After a cancel, the next shutdown request without pairs gets type 2 and, through the default,
  // a 5-minute delay.
  m_shutdownDelay.reset();
  m_shutdownType = 2;
  m_parts.notifier.NotifyClients("0", gw::protocol::kNoticeShutdownCancelled, CLIENT_CLASS_SHUTDOWN);
  Audit(context, std::string("system shutdown cancelled: ") + (running ? "countdown stopped" : "no countdown was running"));
}

void UpsControlRequests::Audit(RequestContext& context, const std::string& what) {
  m_parts.host.LogLine(AuditWho(context) + LogQuote(what, 400));
}

// Unlike Audit, the line is dropped when AdmitRefusalLine declines it for this asker.
void UpsControlRequests::AuditRefusal(RequestContext& context, const std::string& what) {
  std::string line = AuditWho(context) + LogQuote(what, 400);
  if (AdmitRefusalLine(context.Asker(), line)) m_parts.host.LogLine(line);
}
