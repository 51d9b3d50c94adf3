/*
 * Maps each numeric reply code of the server to a ReplyRoute with one switch. Most codes name
 * their own action. Four groups go to ToDialog with a slot of OpenDialogTable. Every other code
 * falls to Ignore with slot 0.
 */
#include "client/app/ReplyRoutes.h"

namespace gw {

ReplyRoute RouteOfReply(std::int32_t code) {
  using A = ReplyAction;
  switch (code) {
    case 101: return {A::Register};
    case 102: return {A::RegisterFailed};
    case 103: return {A::ServerExit};
    case 105: return {A::LoginAccepted};
    case 106: return {A::LoginRefused};
    case 108: return {A::LoginChallenge};
    case 121: return {A::ToDialog, SLOT_SHUTDOWN_CLIENTS};
    case 151: return {A::LoggingSettings};
    case 201: return {A::VariableValues};
    case 203: return {A::VariableDetail};
    case 204: return {A::VariableDefinitions};
    case 221: return {A::ToDialog, SLOT_THRESHOLD};
    case 301: return {A::Status};
    case 311: return {A::ServerInfo};
    case 321: return {A::DisplayConfig};
    case 351: return {A::UserControls};
    case 381: return {A::ToDialog, SLOT_TRANSFER_JOB};
    case 401: return {A::EventDefinitions};
    case 402: return {A::EventState};
    case 403: return {A::AlarmUpdate};
    case 510: return {A::EventActionMask};
    case 515: return {A::EventInfo};
    case 517: return {A::EventInfoChanged};
    case 550:
    // Both recipient codes share one action, so its handler gets no code from the route to tell
    // them apart.
    case 552: return {A::RecipientReply};
    case 701:
    case 702:
    // The three schedule codes all reach the same dialog slot.
    case 703: return {A::ToDialog, SLOT_SCHEDULE};
    case 803: return {A::TransferStatus};
    // Slot 0 here is only the struct's default; the caller does not read it for Ignore.
    default: return {A::Ignore};
  }
}

}  // namespace gw
