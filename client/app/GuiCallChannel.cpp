/*
 * Lets a worker run a call on the GUI thread and block until it ends, cancellable by Close. Run
 * queues a lambda holding the shared State. The lambda and Close both set flags under State's
 * mutex and wake the waiter through its condition variable.
 */
#include "GuiCallChannel.h"

#include <QCoreApplication>
#include <QThread>

namespace gw {

GuiCallChannel::GuiCallChannel() : m_state(std::make_shared<State>()) {}

GuiCallChannel::~GuiCallChannel() { Close(); }

bool GuiCallChannel::Run(std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // On the GUI thread the call runs directly, since queuing it and waiting would block the very
  // thread that must run it.
  if (QThread::currentThread() == app->thread()) {
    if (Closed()) return false;
    call();
    return true;
  }
  struct Request {
    bool finished = false;
  };
  auto request = std::make_shared<Request>();
  const std::shared_ptr<State> state = m_state;
  {
    std::lock_guard lock(state->mutex);
    if (state->closed) return false;
  }
  QMetaObject::invokeMethod(
      app,
      [state, request, call = std::move(call)] {
        {
          std::lock_guard lock(state->mutex);
          if (state->closed) {
            request->finished = true;
            state->changed.notify_all();
            return;
          }
        }
        call();
        std::lock_guard lock(state->mutex);
        request->finished = true;
        state->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return request->finished || state->closed; });
  return request->finished && !state->closed;
}

void GuiCallChannel::Close() {
  std::lock_guard lock(m_state->mutex);
  m_state->closed = true;
  m_state->changed.notify_all();
}

void GuiCallChannel::Reopen() {
  Close();
  // A fresh State leaves calls queued under the old one seeing it closed, so they never run.
  m_state = std::make_shared<State>();
}

bool GuiCallChannel::Closed() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->closed;
}

}  // namespace gw
