// The slots of the application's open-dialog table (OpenDialogTable.h), by the dialog that
// stands in them; the reply routes (ReplyRoutes.h) name the slot a reply goes to by them.
#pragma once

namespace gw {

enum DialogSlot : int {
  SLOT_RECIPIENT = 7,
  SLOT_NETWORK_ALERT_LOG = 8,
  SLOT_EXECUTE_COMMAND = 9,
  SLOT_EVENT_SUMMARY = 10,
  SLOT_EVENT_MANAGER = 11,
  SLOT_SCHEDULE = 12,
  SLOT_LOG_SETUP = 13,
  SLOT_SHUTDOWN_CLIENTS = 14,
  SLOT_THRESHOLD = 15,
  SLOT_ADD_SYSTEM = 16,
  SLOT_SCALE_SETTINGS = 17,
  SLOT_LOGIN_PROMPT = 18,
  SLOT_DATA_LOG = 19,
  SLOT_EVENT_CALENDAR = 20,
  SLOT_EVENT_LOG = 21,
  SLOT_GRAPH = 22,
  SLOT_MIN_MAX = 23,
  SLOT_PAGER_CODES = 24,
  SLOT_ADD_ACTION = 25,
  SLOT_SYSTEM_LIST = 26,
  SLOT_LOGIN = 27,
  SLOT_DISPLAY_OPTIONS = 28,
  SLOT_UNUSED = 29,
  SLOT_TRANSFER_JOB = 30,
};

inline constexpr int kFirstDialogSlot = 7;
inline constexpr int kLastDialogSlot = 29;

}  // namespace gw
