// Waiting for blocking work without freezing the windows: the work runs on a worker thread
// while the GUI thread goes on handling its events (timers, posted messages, input), as a modal
// loop does. Any handler may run meanwhile, a nested wait included.
#pragma once

#include <functional>

namespace gw {

// Runs `work` on a worker and handles this thread's events until it has returned. Without a Qt
// application (or when no thread can be started) `work` runs on this thread.
void RunWhileHandlingEvents(const std::function<void()>& work);

}  // namespace gw
