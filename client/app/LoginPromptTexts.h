// The messages the Log In prompt opens with, in English: each opener translates its message
// (client texts) as it opens the prompt. One list of them all, so that a check can show each
// in every language in the prompt's message line.
#pragma once

#include "client/app/DialogSlots.h"
#include "client/app/Registration.h"

#include <array>

namespace gw {

inline constexpr char kThresholdsLoginPrompt[] =
    "You must first log in before changing threshold settings.  Until you have successfully logged in, you will "
    "only be able to view the current settings";
inline constexpr char kLogSetupLoginPrompt[] =
    "You must first log in before changing the logging settings.  Until you have successfully logged in, you will "
    "only be able to view the settings";
inline constexpr char kExecuteCommandLoginPrompt[] =
    "You must first log in before executing a command.  Until you have successfully logged in, you will only be "
    "able to view the commands";
inline constexpr char kEventManagerLoginPrompt[] =
    "You must first log in before configuring actions.  Until you have successfully logged in, you will only be "
    "able to view the current configuration";
inline constexpr char kRecipientsLoginPrompt[] = "You must first log in before configuring paging recipients.";
inline constexpr char kScheduleLoginPrompt[] =
    "You must first log in before scheduling a command.  Until you have successfully logged in, you will only be "
    "able to view the current schedule";
// After the server refused a name and password.
inline constexpr char kRefusedLoginPrompt[] = "Your attempt to log in was unsuccessful, please try again";

// The message a dialog's own prompt opens with, by the dialog's slot; null for a dialog that
// needs no login.
inline const char* LoginPromptOfSlot(int slot) {
  switch (slot) {
    case SLOT_THRESHOLD: return kThresholdsLoginPrompt;
    case SLOT_LOG_SETUP: return kLogSetupLoginPrompt;
    case SLOT_EXECUTE_COMMAND: return kExecuteCommandLoginPrompt;
    case SLOT_EVENT_MANAGER: return kEventManagerLoginPrompt;
    case SLOT_RECIPIENT: return kRecipientsLoginPrompt;
    case SLOT_SCHEDULE: return kScheduleLoginPrompt;
    default: return nullptr;
  }
}

// Every message above, and the one of a server without room for another monitoring client.
inline constexpr std::array<const char*, 8> kLoginPromptMessages = {
    kThresholdsLoginPrompt, kLogSetupLoginPrompt,   kExecuteCommandLoginPrompt, kEventManagerLoginPrompt,
    kRecipientsLoginPrompt, kScheduleLoginPrompt,   kRefusedLoginPrompt,        kNoRoomLoginPrompt};

}  // namespace gw
