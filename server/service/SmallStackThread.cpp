/*
 * Runs a std::function on a pthread created with the reduced stack size.
 */
#include "SmallStackThread.h"

#include <memory>

namespace {

void* RunBody(void* argument) {
  // Takes ownership of Start's heap copy, so the body is freed once it returns.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

}  // namespace

bool CSmallStackThread::Start(std::function<void()> body) {
  if (m_started) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kStackSize);
  // On the heap because the thread outlives this call; RunBody frees it, or this function does if
  // creation fails.
  auto* argument = new std::function<void()>(std::move(body));
  const int rc = pthread_create(&m_thread, &attributes, &RunBody, argument);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    delete argument;
    return false;
  }
  m_started = true;
  return true;
}

void CSmallStackThread::Join() {
  if (!m_started) return;
  pthread_join(m_thread, nullptr);
  m_started = false;
}
