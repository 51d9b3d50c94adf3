// The smart driver's self-test stay as the decision tests give it: cause "S" to G, the line from
// L with LineMinimum 80, the unit's transfer points (l, u), the frequency from F; SelfTestLength
// 30 s, a longest test of 120 s; every common nominal line.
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
  transfer.SelfTestLength = 30;
  transfer.LongestTest = 120;
  transfer.NominalVoltages = {100, 110, 115, 120, 127, 200, 208, 220, 230, 240};
  transfer.NominalFrequencies = {50, 60};
  return transfer;
}
