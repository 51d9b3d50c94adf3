// Where each reply or notice of the server goes on the client: a handler of the application,
// a parser of the client's tables, or the dialog (or retrieval job) that stands in a slot of
// OpenDialogTable. Every code without a route, among them 122, 123, 152, 191, 505, 507 and the
// error replies from 900 up, is ignored. Pure; any thread.
#pragma once

#include <cstdint>

#include "DialogSlots.h"

namespace gw {

enum class ReplyAction {
  Ignore,
  Register,             // 101
  RegisterFailed,       // 102
  ServerExit,           // 103
  LoginAccepted,        // 105
  LoginRefused,         // 106
  LoginChallenge,       // 108
  ToDialog,             // 121, 221, 381, 701, 702, 703: to the dialog in `slot`, if open
  LoggingSettings,      // 151
  VariableValues,       // 201
  VariableDetail,       // 203
  VariableDefinitions,  // 204
  Status,               // 301
  ServerInfo,           // 311
  DisplayConfig,        // 321
  UserControls,         // 351
  EventDefinitions,     // 401
  EventState,           // 402
  AlarmUpdate,          // 403
  EventActionMask,      // 510
  EventInfo,            // 515
  EventInfoChanged,     // 517
  RecipientReply,       // 550, 552
  TransferStatus,       // 803
};

struct ReplyRoute {
  ReplyAction action = ReplyAction::Ignore;
  int slot = 0;  // for ToDialog
};

ReplyRoute RouteOfReply(std::int32_t code);

}  // namespace gw
