// Blocking work on a worker while the GUI thread keeps handling its events.
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "platform/gui/BackgroundWait.h"
#include "platform/gui/Window.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_handled{0};
std::function<void()> g_onMessage;

gw::MResult Probe(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_USER + 1) {
    if (g_onMessage) g_onMessage();
    ++g_handled;
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

TEST(BackgroundWait, EventsAreHandledWhileTheWorkRunsAndTheCallReturnsWhenItEnds) {
  gw::test::EnsureQtApplication();
  gw::RegisterWindowClass("WaitProbe", Probe);
  QWidget* window = gw::CreateWindow(nullptr, nullptr, "WaitProbe", 1, "", {0, 0, 10, 10});
  ASSERT_NE(window, nullptr);
  g_handled = 0;
  std::thread::id workerThread;
  int handledDuringWork = -1;
  gw::RunWhileHandlingEvents([&] {
    workerThread = std::this_thread::get_id();
    gw::PostMsg(window, gw::WM_USER + 1);
    // The work waits until the GUI thread has handled the message: a GUI thread that blocked
    // in the call would never get there.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (g_handled == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    handledDuringWork = g_handled;
    std::this_thread::sleep_for(50ms);
  });
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_EQ(handledDuringWork, 1);

  // Nested: a handler that runs during the wait waits for work of its own.
  std::atomic<int> order{0};
  int inner = 0;
  int outer = 0;
  g_handled = 0;
  g_onMessage = [&] { gw::RunWhileHandlingEvents([&] { inner = ++order; }); };
  gw::RunWhileHandlingEvents([&] {
    gw::PostMsg(window, gw::WM_USER + 1);
    while (g_handled == 0) std::this_thread::sleep_for(1ms);
    outer = ++order;
  });
  g_onMessage = nullptr;
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 2);
  gw::DestroyWindow(window);
}

}  // namespace
