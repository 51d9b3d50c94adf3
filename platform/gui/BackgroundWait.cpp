#include "platform/gui/BackgroundWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <system_error>
#include <thread>

namespace gw {

void RunWhileHandlingEvents(const std::function<void()>& work) {
  if (!QCoreApplication::instance()) {
    work();
    return;
  }
  QEventLoop loop;
  std::thread worker;
  try {
    worker = std::thread([&] {
      work();
      // Queued, so that it reaches the loop even when the work ends before the loop runs.
      QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    work();
    return;
  }
  loop.exec();
  worker.join();
}

}  // namespace gw
