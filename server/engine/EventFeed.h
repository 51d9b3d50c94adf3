// The event evaluation as the poll cycle drives it: after a command's answer has updated its
// variables, the events that the command feeds are evaluated; the poll cycle also sets and
// clears the communications event itself. The event machinery implements it; tests record or
// evaluate conditions themselves. Callers hold the server lock.
#pragma once

#include <cstdint>
#include <string>

class CEventFeed {
 public:
  virtual ~CEventFeed() = default;
  // Evaluates the events fed by the command `recordIndex` of command type `commandType`
  // (1..4: that command's EventList; 6: event 0; 7: event 1; any other type: none), with
  // `response` standing for the answer. The event `passedOver` (a power-failure event held
  // while the UPS runs its self-test) keeps its state.
  virtual void EvaluateEvents(const std::string& response, int recordIndex, int commandType,
                              int passedOver = -1) = 0;
  // Acts on the event's State, which the caller has already set to its new value.
  virtual void SetEventState(int eventIndex, std::int32_t previousState) = 0;
};
