// What became of the user controls the poll cycle ran, for whoever asked for them without being
// a client (the shutdown countdown, which must know whether the UPS took its shutdown and
// whether it took the cancel of it), and what the UPS's status says of its own shutdown. Every
// call comes from the poll thread under the server lock.
#pragma once

class CControlOutcomes {
 public:
  CControlOutcomes() = default;
  virtual ~CControlOutcomes() = default;
  CControlOutcomes(const CControlOutcomes&) = delete;
  CControlOutcomes& operator=(const CControlOutcomes&) = delete;

  // A step of user control `index` goes out to the UPS now.
  virtual void OnControlSending(int index) = 0;
  // User control `index` ran its last step; `answered`: the UPS accepted that step with a
  // fitting answer (false: it stayed silent, which lets a control go on).
  virtual void OnControlDone(int index, bool answered) = 0;
  // The UPS refused a step of user control `index`, or did not take it (it echoed the request
  // and nothing showed it taken); the control has ended.
  virtual void OnControlRefused(int index) = 0;
  // A step of user control `index` went out while the unit answered nothing (the request before
  // it went unanswered too): it reached no listening unit and counts as not sent. It goes out
  // again once the unit answers and its status has been read, unless the control is withdrawn
  // meanwhile.
  virtual void OnControlNotDelivered(int index) = 0;
  // A reading of the driver's shutdown-active status (its ShutdownActiveEvent) came: `active`
  // while the UPS reports a shutdown of its output pending.
  virtual void OnUpsShutdownStatus(bool active) = 0;
};
