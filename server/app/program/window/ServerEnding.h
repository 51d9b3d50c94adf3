// What the windowed server tells its operator as it ends, once its server has stopped. The
// program ends on the operator's Exit, on a stop signal from outside (systemctl, the end of the
// session, kill), or because a server of a plain user gave its UPS up to the system's service.
// Only the last is something the operator neither did nor asked for: that this server no longer
// watches the UPS, and which service does, is said in a box (and where the program was started
// from), not only in the log window that closes. After a stop signal from outside nobody may be
// there to answer a box, and the session may be ending: none is shown.
//
// Any thread: the server's timer thread tells the giving up, the main thread the signals and then
// asks what to say. No Qt: the window code only shows what it says.
#pragma once

#include <mutex>
#include <string>

class CServerEnding {
 public:
  // The server gave its UPS up; `why` as the system service's rule says it.
  void UpsGivenUp(const std::string& why);
  // A signal arrived, as CStopSignals::Take gives it (its kStopAsked is the program's own ask).
  void Signal(int signal);

  // What to say as the program ends: "" for nothing; else the text, for a box and for where the
  // program was started from.
  std::string Notice() const;

 private:
  mutable std::mutex m_mutex;
  std::string m_givenUp;
  bool m_stoppedFromOutside = false;
};
