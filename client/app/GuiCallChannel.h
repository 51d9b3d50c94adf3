// GuiCallChannel: how a worker thread has a piece of work run on the GUI thread and waits for
// it, in a way its owner can call off. Once the channel is closed, a call that has not started
// never starts and a worker waiting for one is released at once; so the GUI thread may close
// the channel and then wait for the worker to end, even while the worker is waiting for it.
//
// Threads: Run from any thread but the GUI thread (on the GUI thread it runs the call at once);
// Close on the GUI thread (a call that closes the channel while it runs is allowed: it runs to
// its end, its worker is released at once). The channel may be destroyed while a call is still
// queued: the queued call holds the shared state, never the channel.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace gw {

class GuiCallChannel {
 public:
  GuiCallChannel();
  ~GuiCallChannel();
  GuiCallChannel(const GuiCallChannel&) = delete;
  GuiCallChannel& operator=(const GuiCallChannel&) = delete;

  // Runs `call` on the GUI thread and waits until it has returned. False when the channel was
  // closed before the call began (it then never runs) or while the worker waited for it (it may
  // still be running then: the caller must not count on anything it does).
  bool Run(std::function<void()> call);
  // No call starts any more; workers waiting for one return false.
  void Close();
  bool Closed() const;
  // Opens the channel again for a new worker (the calls of an earlier one stay called off).
  void Reopen();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
  };
  std::shared_ptr<State> m_state;
};

}  // namespace gw
