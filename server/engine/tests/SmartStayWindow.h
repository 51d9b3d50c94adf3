// The smart driver's self-test stay as the decision tests give it: cause "S" to G, the line from
// L inside LineMinimum and the unit's transfer points (l, u), and the frequency from F, true of a
// line only at 20 to 90 Hz.
#pragma once

#include "server/engine/PowerDecision.h"

inline CSelfTestTransfer SmartStayWindow() {
  CSelfTestTransfer transfer;
  transfer.Event = 0;
  transfer.CauseCommand = "G";
  transfer.SelfTestCause = "S";
  transfer.LineCommand = "L";
  transfer.LineMinimum = 80;
  transfer.LowTransferCommand = "l";
  transfer.HighTransferCommand = "u";
  transfer.FrequencyCommand = "F";
  transfer.FrequencyMinimum = 45;
  transfer.FrequencyMaximum = 65;
  transfer.FrequencyRangeFrom = 20;
  transfer.FrequencyRangeTo = 90;
  transfer.LongestTest = 30;
  return transfer;
}
