// The codes of the client protocol (docs/protocol.md): every message is "{code},{fields}||".
// Most replies carry the request's code plus 1; a notice is sent without being asked. The
// server, the client and its tests name a code only through these constants.
#pragma once

namespace gw::protocol {

// Hello, keep-alive, leave, login.
inline constexpr int kHello = 100;                // -> 101 (or 102)
inline constexpr int kHelloReply = 101;
inline constexpr int kHelloRefused = 102;
inline constexpr int kLeave = 103;                // request; as a notice: the server exits
inline constexpr int kLogin = 104;                // -> 108, then 105 or 106
inline constexpr int kLoginAccepted = 105;
inline constexpr int kLoginRefused = 106;
inline constexpr int kLogout = 107;
inline constexpr int kLoginChallenge = 108;
inline constexpr int kKeepAlive = 190;            // -> 191
inline constexpr int kKeepAliveReply = 191;
inline constexpr int kLoginCheck = 500;           // and 501: 904 when not logged in
inline constexpr int kLoginCheckToo = 501;

// Shutdown clients.
inline constexpr int kShutdownClients = 120;      // -> 121
inline constexpr int kShutdownClientsReply = 121;
inline constexpr int kNoticeClientShutdown = 122;  // to the shutdown clients: shut down
inline constexpr int kNoticeShutdownCancelled = 123;

// Status, settings, lists.
inline constexpr int kLoggingSettings = 150;      // -> 151
inline constexpr int kLoggingSettingsReply = 151;
inline constexpr int kSetLoggingSettings = 152;   // -> notice 152
inline constexpr int kStatusSummary = 300;        // -> 301; 301 is also the status notice
inline constexpr int kStatusSummaryReply = 301;
inline constexpr int kServerInformation = 310;    // -> 311
inline constexpr int kServerInformationReply = 311;
inline constexpr int kDisplaySettings = 320;      // -> 321
inline constexpr int kDisplaySettingsReply = 321;
inline constexpr int kUserControls = 350;         // -> 351
inline constexpr int kUserControlsReply = 351;
inline constexpr int kLogFileList = 380;          // -> 381
inline constexpr int kLogFileListReply = 381;

// Variables.
inline constexpr int kNoticeVariablesChanged = 201;
inline constexpr int kVariableDetail = 202;       // -> 203; 203 is also a notice
inline constexpr int kVariableDetailReply = 203;
inline constexpr int kVariableListReply = 204;
inline constexpr int kVariableList = 205;         // -> 204
inline constexpr int kVariableThresholds = 220;   // -> 221
inline constexpr int kSetVariableThresholds = 221;  // -> notices 221 and 203

// Events.
inline constexpr int kEventDefinitions = 400;     // -> 401
inline constexpr int kEventDefinitionsReply = 401;
inline constexpr int kNoticeEvent = 402;
inline constexpr int kNoticeThresholdCrossed = 403;
inline constexpr int kEventOverviewReply = 505;
inline constexpr int kEventOverviews = 506;       // -> 505 per event
inline constexpr int kSetEventOverview = 507;     // -> notice 507
inline constexpr int kEventActionMaskNotice = 510;
inline constexpr int kEventActionMask = 511;      // -> notice 510
inline constexpr int kSetEventActionMask = 512;   // -> notice 510
inline constexpr int kEventActionsReply = 515;
inline constexpr int kEventActions = 516;         // -> 515
inline constexpr int kSetEventActions = 517;      // -> notice 517

// Paging recipients.
inline constexpr int kRecipientNamesReply = 550;
inline constexpr int kRecipients = 551;           // -> 550, or 552 for one name
inline constexpr int kRecipientReply = 552;
inline constexpr int kAddRecipient = 553;         // -> 550
inline constexpr int kChangeRecipient = 554;      // -> 552
inline constexpr int kDeleteRecipient = 555;      // -> 550

// UPS controls and the shutdown.
inline constexpr int kUserControl = 600;
// The error reply of request 600: an invalid control index, and, when the poll reaches it, a
// control the UPS refused (told to the client that asked for it).
inline constexpr int kUserControlError = 902;

// Schedules.
inline constexpr int kScheduledActions = 700;     // -> 701 per entry
inline constexpr int kScheduledActionReply = 701;
inline constexpr int kAddScheduledAction = 702;   // -> notice 702
inline constexpr int kRemoveScheduledAction = 703;  // -> notice 703

// Log transfers.
inline constexpr int kLogFileTransfer = 801;      // -> a connect-back, then 803
inline constexpr int kLogFileTransferReport = 803;  // from the client, and the status the server sends

// Errors and the end.
inline constexpr int kUnknownRequest = 900;
inline constexpr int kInvalidRequest = 901;
inline constexpr int kNotLoggedIn = 904;
inline constexpr int kNoticeServerEnd = 999;

// The value of a reading the UPS does not give (a value field of 201 and 204, the power-source
// and battery fields of 301, a data-log field).
inline constexpr char kValueNotAvailable[] = "NA";

}  // namespace gw::protocol
