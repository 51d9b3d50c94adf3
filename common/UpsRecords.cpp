/*
 * Gives the shared UPS records their start values. Each SetStartValues first assigns a
 * default-constructed record over the whole object, so every field it does not then set takes the
 * default from the class definition: zero, empty or null. CUpsEvent saves its five action timer
 * pointers before that reset and writes them back after it, so a pending timer is not cleared and
 * lost.
 */
#include "common/UpsRecords.h"

void CUpsVariable::SetStartValues(const std::string& name, const std::string& displayName,
                                  std::int32_t listIndex) {
  *this = CUpsVariable{};
  Name = name;
  DisplayName = displayName;
  CommandType = COMMAND_TYPE_DATA;
  DisplayMask = "11100000";
  Formula = "[X]";
  Type = VALUE_TYPE_TEXT;
  Digits = 1;
  ListIndex = listIndex;
  ScaleMin = 0;
  ScaleMax = 100;
  // -1 because no value has been read yet, so no band is known.
  Band = -1;
  Thresholds = {-1.0f, 0.0f, 0.0f, 0.0f};
  Color = 0;
  Status = 0;
}

void CUpsEvent::SetStartValues(const std::string& nameSet) {
  // The timers are the action machinery's; keep whatever it holds.
  CThreadTimer* timers[] = {BroadcastTimer, PageTimer, CommandFileTimer, UpsShutdownTimer,
                            ClientShutdownTimer};
  *this = CUpsEvent{};
  BroadcastTimer = timers[0];
  PageTimer = timers[1];
  CommandFileTimer = timers[2];
  UpsShutdownTimer = timers[3];
  ClientShutdownTimer = timers[4];

  NameSet = nameSet;
  Category = 0;
  ColorSet = 1;
  ColorClear = 3;
  CommandType = COMMAND_TYPE_DATA;
  State = 0;
  ActionMask = "10000000";
  BroadcastDelay = 30;
  BroadcastSent = 0;
  BroadcastInt = 60;
  PageDelay = 60;
  CommandDelay = 60;
  SetFileRun = 0;
  OSDelay = 300;
  UPSDelay = 360;
  RSCDelay = 60;
  Type = 0;
}

void CUserControl::SetStartValues(const std::string& name) {
  *this = CUserControl{};
  Name = name;
  Requested = 0;
  Schedule = 1;
  CommandCount = 1;
  Step = 0;
}
