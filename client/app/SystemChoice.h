// Ties what the client asks about its server to the connection it asks for, without a window.
//
// - Each connection is given up once, by the first path that tells its loss (the end of its
//   data, the server's goodbye, the keep-alive, text that is no protocol, a login abandoned).
//   Another path that comes later (the keep-alive running on while "The server has exited"
//   waits for its OK) finds it given up and does nothing.
// - The box that tells a loss leads on to a choice of system only while no other connection was
//   tried meanwhile and the client is not ending.
// - There is at most one Select System: a request to open it while one is open brings that one
//   forward, and from then on it answers for the connection current at the request.
// - A Select System answers only for the connection it was opened (or last brought forward or
//   last connected) for: when a later connection works, its answer neither drops nor replaces
//   that connection, nor ends the client.
//
// - A lost link is the client's state, not the user's: the open dialogs, and what was typed in
//   them, stay across a loss and across a connection made again to the same system (their
//   replies and requests then go to it). They are closed only when the user picks another
//   system, and when something typed in them would go, the user is asked first.
//
// CApplication owns one and tells it of each connection attempt and of the end; the Select
// System dialog and the program's hooks ask it. No Qt; GUI thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace gw {

class SystemChoice {
 public:
  using Connection = std::uint32_t;

  // A connection attempt became the current connection (whether it reached its server or not).
  Connection Connecting();
  Connection Current() const { return m_current; }

  // The current connection is lost: true for the first path that says so (it drops the link,
  // tells and offers another system); false when it was given up already.
  bool GiveUp();
  bool GivenUp() const { return m_givenUp; }

  // After the box that told the loss of `lost` was answered: whether another system is still to
  // be chosen for it.
  bool ChooseAfterLossTold(Connection lost) const { return !m_ending && lost == m_current; }

  // The client is ending (Exit): nothing more is asked.
  void Ending() { m_ending = true; }
  bool IsEnding() const { return m_ending; }

  // --- Select System ---------------------------------------------------------------------
  enum class Request {
    Open,          // none is open: open one (SelectSystemOpened once it is made)
    BringForward,  // one is open: bring it forward; it now answers for the current connection
    Nothing,       // the client is ending
  };
  Request RequestSelectSystem();
  // The dialog is open now (Open allowed it, or it was made directly): it answers for the
  // current connection.
  void SelectSystemOpened() {
    m_selectOpen = true;
    m_selectFor = m_current;
  }
  // The open dialog has gone.
  void SelectSystemClosed() { m_selectOpen = false; }
  bool SelectSystemOpen() const { return m_selectOpen; }
  // The open dialog made its own connection attempt: it answers for that one now.
  void SelectSystemConnected() { m_selectFor = m_current; }
  // Whether an answer (OK, Cancel, Escape) of the open dialog may act on the link and the
  // client; `currentWorks`: the current connection reached its server.
  bool SelectSystemAnswerActs(bool currentWorks) const { return m_selectFor == m_current || !currentWorks; }

  // How the Select System offered after a loss ended.
  enum class Offered {
    Connected,      // it connected (1)
    Left,           // Cancel, Escape or Close without connecting
    BroughtForward, // one was open already and answers instead
    NotOpened,      // the client is ending
  };
  // Whether the client ends after the Select System offered for a loss: only when it was left
  // without a connection and no connection works now.
  static bool EndsClientAfterOffer(Offered how, bool currentWorks) {
    return how == Offered::Left && !currentWorks;
  }

  // --- The open dialogs when a system is picked --------------------------------------------
  // A system as Select System names it: the name (a host name or an address) and its port.
  struct System {
    std::string_view name;
    std::int32_t port = 0;
  };
  // The same server: the names equal regardless of letter case (host names are), the same port.
  static bool SameSystem(System a, System b);
  enum class Dialogs {
    Keep,   // the same system: they stay and go on with the new connection
    Close,  // another system, and nothing typed would be lost: closed once it is connected
    Ask,    // another system, and something typed would be lost: asked first
  };
  // What becomes of the open dialogs when the user picks `picked` while they belong to
  // `openFor` (the system last connected); `typed`: one of them holds what the user typed and
  // has not sent.
  static Dialogs DialogsOnPick(System openFor, System picked, bool anyOpen, bool typed);

 private:
  Connection m_current = 0;
  bool m_givenUp = false;
  bool m_ending = false;
  bool m_selectOpen = false;
  Connection m_selectFor = 0;
};

}  // namespace gw
